#pragma once

#include <juce_core/juce_core.h>

enum class FileTransfer
{
    move,
    copy
};

/**
    Moves or copies a regular file to the target, replacing a file already there. The target only
    ever changes by a rename inside its own folder, once the new content is complete, so a failure
    at any point leaves the source, and the file the target would have replaced, as they were. A
    move removes the source only once the target is in place. Source and target being one file is
    success with nothing done. A target that is a folder is never replaced. [message thread]
*/
bool transferFile (const juce::File& source, const juce::File& target, FileTransfer how);

/**
    A folder of its own below the system's temporary folder, made with a name that no other
    process can have taken (readable by this user alone), and removed with the regular files it
    holds when the object goes. Files outside it are never deleted. [message thread]
*/
class PrivateTemporaryFolder
{
public:
    PrivateTemporaryFolder() = default;
    ~PrivateTemporaryFolder();

    /** The folder, made on first use; a non-existent file when it could not be made. */
    juce::File get();

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (PrivateTemporaryFolder)
};

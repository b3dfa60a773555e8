#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace filesystem
{
/** Turns library URLs into paths inside the per-user data folders. Called from the message thread
    and from the preset finder's thread at the same time; implementations keep no mutable state. */
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    /** The data folder for a sub-folder name such as "Presets" or "Partsets/Grain", created when
        missing; empty when it cannot be created. Throws std::runtime_error for a sub-folder name
        that would leave the data folder. */
    virtual juce::String getDataFolder (const juce::String& subFolder) const = 0;

    virtual bool isDirectory (const juce::String& path) const = 0;

    /** The file path a user preset, bank, VST file or user partset URL names; empty for URLs that
        name no file. Throws std::runtime_error when the URL would lead outside its data folder. */
    virtual juce::String resolve (const juce::String& url) const = 0;

    /** For a URL ending in ".xml", the resolved path without its extension; else empty. */
    virtual juce::String getPathWithoutExtension (const juce::String& url) const = 0;
};

/** A new file system whose data folders lie below the override when it is not empty. */
std::unique_ptr<FileSystem> createFileSystem (const juce::String& libraryRootOverride);

/** A path as the data folder functions build it ("~/" for the home folder, relative paths below
    the current working directory) as a juce::File. */
juce::File toFile (const juce::String& path);
} // namespace filesystem

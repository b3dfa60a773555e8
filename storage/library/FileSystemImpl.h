/*
 * Declares the concrete FileSystem. It answers data-folder, directory and URL-resolution queries
 * through its overrides and holds a root-override string that is fixed at construction. It cannot
 * be copied, and a private helper resolves a URL below a given subfolder.
 */
#pragma once

#include "storage/library/FileSystem.h"

namespace filesystem
{
class FileSystemImpl final : public FileSystem
{
public:
    explicit FileSystemImpl (juce::String libraryRootOverride);

    FileSystemImpl (const FileSystemImpl&) = delete;
    FileSystemImpl& operator= (const FileSystemImpl&) = delete;

    juce::String getDataFolder (const juce::String& subFolder) const override;
    bool isDirectory (const juce::String& path) const override;
    juce::String resolve (const juce::String& url) const override;
    juce::String getPathWithoutExtension (const juce::String& url) const override;

private:
    juce::String resolveBelow (const juce::String& subFolder, const juce::String& url) const;

    const juce::String rootOverride;
};
} // namespace filesystem

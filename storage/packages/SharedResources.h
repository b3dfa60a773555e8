#pragma once

#include "resources/EmbeddedPackages.h"
#include "storage/packages/BundleRegistry.h"

#include <juce_events/juce_events.h>

/** The three resource packages, copied into memory on first use and kept until JUCE shuts its GUI
    layer down. Construction never throws: a package that fails its check is logged and it and the
    packages after it stay missing. Lookups take no lock; the registry is only read once built. */
class SharedResources : public juce::DeletedAtShutdown
{
public:
    /** Loads the packages linked into this binary. */
    SharedResources();

    /** Loads the packages of the given table instead, in the same order of file names. */
    explicit SharedResources (const std::vector<EmbeddedPackage>& table);

    ~SharedResources() override;

    SharedResources (const SharedResources&) = delete;
    SharedResources& operator= (const SharedResources&) = delete;

    /** The singleton, created when needed; null only for a request made while it is being created. */
    static SharedResources* create();

    /** The bytes of "package/path"; valid while this object lives. Throws std::runtime_error
        "Could not find file " + the whole path (no such package) or + the file name (no such file). */
    ResourceData getResource (const juce::String& path) const;

    bool exists (const juce::String& path) const;
    juce::StringArray getDirectoryNames (const juce::String& path) const;
    juce::StringArray getFileNames (const juce::String& path) const;

    static juce::String getPlatformBundleName();

    JUCE_DECLARE_SINGLETON (SharedResources, false)

private:
    void load (const std::vector<EmbeddedPackage>& table);

    juce::OwnedArray<juce::MemoryBlock> packages;
    BundleRegistry registry;
};

#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace filesystem
{
class FileSystem;
}

/** What one kind of partset holds: the parameters of one voice, of the grain or of the tracking
    settings. */
struct PartsetDescriptor
{
    int id = 0;
    /** Names the kind in settings keys and folder names ("Voice", "Grain", ...). */
    juce::String kindName;
    /** The parameters a partset of this kind sets, in load order. */
    std::vector<int> parameterIndices;
};

/** The partset kinds of a processor, registered by the product while it is constructed. */
class PartsetRegistry
{
public:
    /** Neither is owned; both must outlive the registry. Settings may be null. */
    PartsetRegistry (juce::PropertySet* settings, const filesystem::FileSystem& fileSystem);
    /** Writes each kind's list of deleted factory partsets into the settings. */
    ~PartsetRegistry();

    PartsetRegistry (const PartsetRegistry&) = delete;
    PartsetRegistry& operator= (const PartsetRegistry&) = delete;

    /** A descriptor with an id already registered replaces it. */
    void add (PartsetDescriptor descriptor);
    /** Throws std::runtime_error "Invalid partsetId" for an id that was not registered. */
    const PartsetDescriptor& getDescriptor (int partsetId) const;
    int size() const noexcept { return static_cast<int> (descriptors.size()); }

    juce::StringArray getDeletedFactoryPartsets (int partsetId) const;
    void setDeletedFactoryPartsets (int partsetId, const juce::StringArray& urls);

    const filesystem::FileSystem& getFileSystem() const noexcept { return fileSystem; }

private:
    juce::PropertySet* settings;
    const filesystem::FileSystem& fileSystem;
    std::map<int, PartsetDescriptor> descriptors;
    std::map<int, juce::StringArray> deletedFactory;
};

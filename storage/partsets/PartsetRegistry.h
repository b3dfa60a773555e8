#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

namespace filesystem
{
class FileSystem;
}

/**
    One partset as the editor offers it: the parameters of one voice, of the grain or of the
    tracking settings. Several ids may share a kind name (the five voices share "Voice"), so that a
    partset saved from one voice applies to any other.
*/
struct PartsetDescriptor
{
    /** One parameter of the kind as something that can be written into and applied from a
        partset's "Parameters" (partset::makeParameterElement makes the one kind there is). */
    class Element;

    PartsetDescriptor() = default;
    PartsetDescriptor (int partsetId, juce::String kind, std::vector<int> indices,
                       std::vector<juce::String> attributes = {}, juce::String titleText = {}, int x = 0, int y = 0)
        : id (partsetId),
          kindName (std::move (kind)),
          parameterIndices (std::move (indices)),
          attributeNames (std::move (attributes)),
          title (std::move (titleText)),
          anchorX (x),
          anchorY (y)
    {}

    int id = 0;
    /** Names the kind in settings keys and folder names ("Voice", "Grain", ...). */
    juce::String kindName;
    /** The parameters a partset of this kind sets, in element order. */
    std::vector<int> parameterIndices;
    /** The attribute each parameter is stored under in a partset's "Parameters", parallel to
        parameterIndices; where a name is missing the parameter's id serves. */
    std::vector<juce::String> attributeNames;
    /** Shown by the partset browser. */
    juce::String title;
    /** Where the editor opens the partset browser for this partset. */
    int anchorX = 0;
    int anchorY = 0;

    const juce::String& getName() const noexcept { return kindName; }
    const juce::String& getTitle() const noexcept { return title; }
    int getAnchorX() const noexcept { return anchorX; }
    int getAnchorY() const noexcept { return anchorY; }
    int getNumElements() const noexcept { return static_cast<int> (parameterIndices.size()); }
    /** The attribute name of element i, or empty when the descriptor names none. */
    juce::String getAttributeName (int element) const;
};

/**
    The partsets of a processor, registered by the product while it is constructed: descriptors
    by id, and per kind name the factory partsets (a parsed "Partsets" list) and the factory
    partsets the user deleted, which are read from the settings when a kind first appears and
    written back when the registry is destroyed. Message thread; no lock.
*/
class PartsetRegistry
{
public:
    /** Neither is owned; both must outlive the registry. Settings may be null. */
    PartsetRegistry (juce::PropertySet* settings, const filesystem::FileSystem& fileSystem);
    /** Writes each kind's list of deleted factory partsets into the settings (an empty list
        removes the key). */
    ~PartsetRegistry();

    PartsetRegistry (const PartsetRegistry&) = delete;
    PartsetRegistry& operator= (const PartsetRegistry&) = delete;

    /** Stores the descriptor under the id, replacing one registered there. The kind's deleted list
        is read from the settings only when the id is new, and its partset folder is created. */
    void registerPartset (int id, PartsetDescriptor descriptor);
    /** registerPartset under the descriptor's own id. */
    void add (PartsetDescriptor descriptor);

    /** Parses a "Partsets" list as the kind's factory partsets (null when it does not parse). */
    void setFactoryPartsets (const juce::String& kindName, const juce::String& xmlText);
    /** The kind's parsed factory list, or null. */
    std::shared_ptr<const juce::XmlElement> getFactoryPartsets (const juce::String& kindName) const;

    /** Throw std::runtime_error "Invalid partsetId" for an id that was not registered, or a
        position beyond the last. */
    const PartsetDescriptor& getDescriptor (int partsetId) const;
    const PartsetDescriptor& getDescriptorAt (int position) const;
    int getCount() const noexcept { return static_cast<int> (descriptors.size()); }
    int size() const noexcept { return getCount(); }

    /** A copy of the kind's deleted list ("[FPrt]/n" URLs), empty when the kind has none. */
    juce::StringArray getDeletedFactoryPartsets (const juce::String& kindName) const;
    void setDeletedFactoryPartsets (const juce::String& kindName, const juce::StringArray& urls);

    const filesystem::FileSystem& getFileSystem() const noexcept { return fileSystem; }

private:
    struct Kind
    {
        std::shared_ptr<const juce::XmlElement> factory;
        juce::StringArray deleted;
    };

    juce::PropertySet* settings;
    const filesystem::FileSystem& fileSystem;
    std::map<int, PartsetDescriptor> descriptors;
    std::map<juce::String, Kind> kinds;
};

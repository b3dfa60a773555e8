#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <utility>
#include <vector>

class Section;

/**
    The sections of a processor in the order they were added, written to and read from each preset
    as child elements named after them. Owns no section; sections must outlive the registry.
*/
class SectionRegistry
{
public:
    /** Appends the section; names are not tested for duplicates. */
    void add (const juce::String& name, Section* section);

    /** Appends one child per section that had something to save. */
    void writeTo (juce::XmlElement& preset) const;
    /** Unloads what earlier loads installed, then loads each section from its child, or its
        defaults when the preset has none. False when a section fails or throws; later sections are
        then not loaded. */
    bool readFrom (const juce::XmlElement& preset);
    /** Unloads what earlier loads installed, then resets every section to its defaults. */
    void resetAll();

    int size() const noexcept { return static_cast<int> (sections.size()); }
    Section* getSection (int position) const { return sections[static_cast<size_t> (position)].second; }
    juce::String getName (int position) const { return sections[static_cast<size_t> (position)].first; }
    /** The first section added under name, or null. */
    Section* find (const juce::String& name) const;

private:
    void unloadLoaded();

    std::vector<std::pair<juce::String, Section*>> sections;
    std::set<Section*> loaded; // loaded or reset since they were last unloaded
};

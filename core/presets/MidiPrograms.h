#pragma once

#include "core/util/Broadcaster.h"

#include <juce_core/juce_core.h>

#include <map>

namespace presets
{
/** The MIDI program change list: programs 0 to 127 linked to a preset. Listeners are told
    synchronously after clear and readXml; whoever calls setLink or removeLink sends the change. */
class MidiPrograms : public Broadcaster
{
public:
    static constexpr int numPrograms = 128;

    struct Link
    {
        juce::String name;
        juce::String url;
    };

    bool isEmpty() const noexcept { return links.empty(); }
    bool hasLink (int program) const { return links.count (program) != 0; }
    /** Empty when the program is not linked. */
    juce::String getUrl (int program) const;
    juce::String getName (int program) const;
    /** Programs outside 0 to 127 are ignored. */
    void setLink (int program, const juce::String& name, const juce::String& url);
    void removeLink (int program);
    /** Removes every link and notifies. */
    void clear();
    /** Appends a "MIDIProgramChangeList" child when the list is not empty. */
    void writeXml (juce::XmlElement& parent) const;

private:
    friend bool readXml (MidiPrograms&, const juce::XmlElement&);
    std::map<int, Link> links;
};

/** Reads the element's "MIDIProgramChangeList" child into the programs and notifies; an absent
    child changes nothing. Always true. */
bool readXml (MidiPrograms& programs, const juce::XmlElement& parent);
} // namespace presets

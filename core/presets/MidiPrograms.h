#pragma once

#include "core/util/Broadcaster.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>

namespace presets
{
/**
    The MIDI program change list: programs 0 to 127, each linked to a preset name and library URL.
    Listeners are told synchronously after clear and readXml; whoever calls setLink or removeLink
    sends the change. Changed on the message thread; the program loader reads it while holding the
    message manager lock, and the host's state writer reads it from any thread, so every call sees
    the links whole: a mutex guards them, readXml parses before it replaces them, and writeXml
    writes a copy taken at one moment.

    Its element, a child of a "Program": "MIDIProgramChangeList" with "Version" 2 and one "Link"
    ("Index", then children "Name" and "Url" with text) per linked program in program order. The
    first form ("Version" 1: a "Links" element whose children stand for programs 0, 1, 2... and
    carry "Name" and "Url" attributes) is still read.
*/
class MidiPrograms : public Broadcaster
{
public:
    static constexpr int numPrograms = 128;
    static constexpr int currentVersion = 2;

    struct Link
    {
        juce::String name;
        juce::String url;
    };

    bool isEmpty() const;
    bool hasLink (int program) const;
    int getNumLinks() const;
    /** Empty when the program is not linked. */
    juce::String getUrl (int program) const;
    juce::String getName (int program) const;
    /** Replaces the program's link; programs outside 0 to 127 are ignored. */
    void setLink (int program, const juce::String& name, const juce::String& url);
    void removeLink (int program);
    /** Removes every link and notifies. */
    void clear();

    /** Appends the list's element to the parent when the list is not empty. */
    void writeXml (juce::XmlElement& parent) const;
    /** Replaces the links by those of the parent's "MIDIProgramChangeList" child. An absent child
        changes nothing and gives true; an unknown version, a version-1 list without "Links", or a
        version-2 "Index" outside 0 to 127 gives false (in the last case the links read before it
        stay). */
    bool readXml (const juce::XmlElement& parent);

private:
    using Links = std::map<int, Link>;

    /** Replaces every link at once. */
    void replaceLinks (Links next);
    Links copyLinks() const;

    mutable std::mutex mutex;
    Links links;
};

/** programs.readXml (parent). */
bool readXml (MidiPrograms& programs, const juce::XmlElement& parent);
} // namespace presets

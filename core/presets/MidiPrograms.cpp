/*
 * Keeps the map from MIDI program to preset link behind one mutex and converts it to and from XML.
 * Each accessor takes the lock for its own lookup or change. writeXml serialises a copy taken
 * under the lock, and readXml builds a complete new map without the lock before swapping it in
 * through replaceLinks. Only clear and readXml notify listeners, through sendChange.
 */
#include "core/presets/MidiPrograms.h"

#include "storage/presets/PresetXml.h"
#include "storage/presets/XmlChildren.h"

namespace presets
{
namespace
{
// The list and the version-1 "Links" element are looked up ignoring case, but version-2 "Link"
// entries are compared with their exact tag name.
constexpr const char* listTag = "MIDIProgramChangeList";
constexpr const char* linkTag = "Link";
constexpr const char* oldLinksTag = "Links";
} // namespace

bool MidiPrograms::isEmpty() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return links.empty();
}

bool MidiPrograms::hasLink (int program) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return links.count (program) != 0;
}

int MidiPrograms::getNumLinks() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return static_cast<int> (links.size());
}

juce::String MidiPrograms::getUrl (int program) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = links.find (program);
    return found != links.end() ? found->second.url : juce::String();
}

juce::String MidiPrograms::getName (int program) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = links.find (program);
    return found != links.end() ? found->second.name : juce::String();
}

void MidiPrograms::setLink (int program, const juce::String& name, const juce::String& url)
{
    // Checked before locking, so a rejected program leaves the map untouched and nothing is
    // reported: 128 is ignored, 127 is stored.
    if (program < 0 || program >= numPrograms)
        return;

    const std::lock_guard<std::mutex> lock (mutex);
    links[program] = Link { name, url };
}

void MidiPrograms::removeLink (int program)
{
    const std::lock_guard<std::mutex> lock (mutex);
    links.erase (program);
}

void MidiPrograms::replaceLinks (Links next)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        links.swap (next);
    }
    // The old links are freed here, outside the lock.
}

MidiPrograms::Links MidiPrograms::copyLinks() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return links;
}

void MidiPrograms::clear()
{
    replaceLinks ({});
    sendChange();
}

void MidiPrograms::writeXml (juce::XmlElement& parent) const
{
    // The copy lets the XML be built without holding the mutex, and std::map iteration gives the
    // entries in ascending program order.
    const auto snapshot = copyLinks();
    // An empty list writes no element, so reading that preset back finds no child and keeps the
    // links already present.
    if (snapshot.empty())
        return;

    auto* list = parent.createNewChildElement (listTag);
    list->setAttribute ("Version", currentVersion);

    for (const auto& [program, link] : snapshot)
    {
        auto* entry = list->createNewChildElement (linkTag);
        entry->setAttribute ("Index", program);
        xmlAddTextChild (*entry, "Name", link.name);
        xmlAddTextChild (*entry, "Url", link.url);
    }
}

bool MidiPrograms::readXml (const juce::XmlElement& parent)
{
    const auto* list = findChildIgnoringCase (parent, listTag);
    if (list == nullptr)
        return true;

    const int version = list->getIntAttribute ("Version", 0);
    Links read;
    bool valid = true;

    if (version == 1)
    {
        const auto* old = findChildIgnoringCase (*list, oldLinksTag);
        if (old == nullptr)
            return false;

        // In version 1 a child's position is its program, so the count also advances over entries
        // skipped for an empty name or URL: the third child lands on program 2 even when the
        // second was skipped.
        int program = 0;
        for (const auto* entry : old->getChildIterator())
        {
            if (program >= numPrograms)
                break;

            const auto name = entry->getStringAttribute ("Name");
            const auto url = entry->getStringAttribute ("Url");
            if (name.isNotEmpty() && url.isNotEmpty())
                read[program] = Link { name, url };
            ++program;
        }
    }
    else if (version == currentVersion)
    {
        for (const auto* entry : list->getChildIterator())
        {
            if (entry->getTagName() != linkTag)
                continue;

            // A missing "Index" defaults to -1 and so stops the read like an out-of-range one; a
            // repeated index lets the later entry win.
            const int index = entry->getIntAttribute ("Index", -1);
            if (index < 0 || index >= numPrograms)
            {
                valid = false;
                break;
            }

            read[index] = Link { xmlGetChildText (*entry, "Name", {}), xmlGetChildText (*entry, "Url", {}) };
        }
    }
    else
    {
        return false;
    }

    // Emptied first, as clear() does, then filled in one step: nobody sees half a list. Told
    // even after a bad "Index", so that the program cache matches the links kept.
    clear();
    replaceLinks (std::move (read));
    sendChange();
    return valid;
}

// Free-function form that forwards to the member.
bool readXml (MidiPrograms& programs, const juce::XmlElement& parent) { return programs.readXml (parent); }
} // namespace presets

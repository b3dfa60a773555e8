#include "core/presets/MidiPrograms.h"

#include "storage/presets/PresetXml.h"
#include "storage/presets/XmlChildren.h"

namespace presets
{
namespace
{
constexpr const char* listTag = "MIDIProgramChangeList";
constexpr const char* linkTag = "Link";
constexpr const char* oldLinksTag = "Links";
} // namespace

juce::String MidiPrograms::getUrl (int program) const
{
    const auto found = links.find (program);
    return found != links.end() ? found->second.url : juce::String();
}

juce::String MidiPrograms::getName (int program) const
{
    const auto found = links.find (program);
    return found != links.end() ? found->second.name : juce::String();
}

void MidiPrograms::setLink (int program, const juce::String& name, const juce::String& url)
{
    if (program >= 0 && program < numPrograms)
        links[program] = Link { name, url };
}

void MidiPrograms::removeLink (int program) { links.erase (program); }

void MidiPrograms::clear()
{
    links.clear();
    sendChange();
}

void MidiPrograms::writeXml (juce::XmlElement& parent) const
{
    if (links.empty())
        return;

    auto* list = parent.createNewChildElement (listTag);
    list->setAttribute ("Version", currentVersion);

    for (const auto& [program, link] : links)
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

    if (version == 1)
    {
        const auto* old = findChildIgnoringCase (*list, oldLinksTag);
        if (old == nullptr)
            return false;

        clear();
        int program = 0;
        for (const auto* entry : old->getChildIterator())
        {
            if (program >= numPrograms)
                break;

            const auto name = entry->getStringAttribute ("Name");
            const auto url = entry->getStringAttribute ("Url");
            if (name.isNotEmpty() && url.isNotEmpty())
                setLink (program, name, url);
            ++program;
        }
        sendChange();
        return true;
    }

    if (version == currentVersion)
    {
        clear();
        bool valid = true;

        for (const auto* entry : list->getChildIterator())
        {
            if (entry->getTagName() != linkTag)
                continue;

            const int index = entry->getIntAttribute ("Index", -1);
            if (index < 0 || index >= numPrograms)
            {
                valid = false;
                break;
            }

            setLink (index, xmlGetChildText (*entry, "Name", {}), xmlGetChildText (*entry, "Url", {}));
        }

        // Told even after a bad "Index", so that the program cache matches the links kept.
        sendChange();
        return valid;
    }

    return false;
}

bool readXml (MidiPrograms& programs, const juce::XmlElement& parent) { return programs.readXml (parent); }
} // namespace presets

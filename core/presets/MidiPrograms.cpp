#include "core/presets/MidiPrograms.h"

namespace presets
{
namespace
{
constexpr const char* listTag = "MIDIProgramChangeList";
constexpr const char* entryTag = "Program";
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
    for (const auto& [program, link] : links)
    {
        auto* entry = list->createNewChildElement (entryTag);
        entry->setAttribute ("Number", program);
        entry->setAttribute ("Name", link.name);
        entry->setAttribute ("Url", link.url);
    }
}

bool readXml (MidiPrograms& programs, const juce::XmlElement& parent)
{
    const auto* list = parent.getChildByName (listTag);
    if (list == nullptr)
        return true;

    for (const auto* entry : list->getChildWithTagNameIterator (entryTag))
        programs.setLink (entry->getIntAttribute ("Number", -1), entry->getStringAttribute ("Name"),
                          entry->getStringAttribute ("Url"));

    programs.sendChange();
    return true;
}
} // namespace presets

/*
 * Parses the packaged bank text once, under a lock, and serves program counts, copies and names
 * with 1-based indices, all through getBank.
 */
#include "storage/presets/FactoryPresets.h"

#include "storage/presets/PresetXml.h"

FactoryPresets::FactoryPresets (juce::String bankText) : text (std::move (bankText)) {}

const juce::XmlElement* FactoryPresets::getBank()
{
    // Serializes the first parse between the threads that share the bank.
    const juce::ScopedLock scope (lock);

    // An empty text is never parsed. A failed parse leaves bank null, so the next call tries
    // again.
    if (bank == nullptr && text.isNotEmpty())
    {
        document = std::make_unique<juce::XmlDocument> (text);
        bank = document->getDocumentElement();
    }

    return bank.get();
}

int FactoryPresets::getNumPresets()
{
    const auto* element = getBank();
    return element != nullptr ? element->getNumChildElements() : 0;
}

std::unique_ptr<juce::XmlElement> FactoryPresets::getPreset (int index)
{
    return presets::getBankProgram (getBank(), index);
}

juce::String FactoryPresets::getName (int index)
{
    const auto* element = getBank();
    if (element == nullptr || index < 1 || index > element->getNumChildElements())
        return {};

    // Index 1 is child 0, so "[Fact]/41" names child 40.
    return element->getChildElement (index - 1)->getStringAttribute ("Name");
}

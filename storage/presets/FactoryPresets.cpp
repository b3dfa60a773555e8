#include "storage/presets/FactoryPresets.h"

FactoryPresets::FactoryPresets (juce::String bankText) : text (std::move (bankText)) {}

void FactoryPresets::parse()
{
    std::call_once (parsed, [this] { bank = juce::parseXML (text); });
}

const juce::XmlElement* FactoryPresets::getProgram (int index)
{
    parse();

    if (bank == nullptr || index < 1)
        return nullptr;

    int n = 0;
    for (auto* program : bank->getChildWithTagNameIterator ("Program"))
        if (++n == index)
            return program;

    return nullptr;
}

int FactoryPresets::getNumPresets()
{
    parse();

    if (bank == nullptr)
        return 0;

    int n = 0;
    for (auto* program : bank->getChildWithTagNameIterator ("Program"))
    {
        juce::ignoreUnused (program);
        ++n;
    }
    return n;
}

std::unique_ptr<juce::XmlElement> FactoryPresets::getPreset (int index)
{
    if (const auto* program = getProgram (index))
        return std::make_unique<juce::XmlElement> (*program);

    return nullptr;
}

juce::String FactoryPresets::getName (int index)
{
    if (const auto* program = getProgram (index))
        return program->getStringAttribute ("Name", program->getStringAttribute ("name"));

    return {};
}

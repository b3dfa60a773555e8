#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

/** The factory bank: the packaged bank text, parsed when first needed. Its programs are numbered
    from 1 in library URLs ("[Fact]/41"). */
class FactoryPresets
{
public:
    explicit FactoryPresets (juce::String bankText);

    FactoryPresets (const FactoryPresets&) = delete;
    FactoryPresets& operator= (const FactoryPresets&) = delete;

    int getNumPresets();
    /** A copy of the "Program" element with the 1-based index; null when there is none. */
    std::unique_ptr<juce::XmlElement> getPreset (int index);
    /** The name of the program with the 1-based index; empty when there is none. */
    juce::String getName (int index);

private:
    const juce::XmlElement* getProgram (int index);
    void parse();

    const juce::String text;
    std::once_flag parsed;
    std::unique_ptr<juce::XmlElement> bank;
};

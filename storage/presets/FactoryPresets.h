#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    The factory bank: the packaged "Bank" text, parsed once when first needed. Programs are the
    bank's child elements, numbered from 1 in library URLs ("[Fact]/41"). Callers on the message
    thread, the MIDI program loader and the preset finder share the parsed bank; nothing changes it
    once parsed.
*/
class FactoryPresets
{
public:
    explicit FactoryPresets (juce::String bankText);

    FactoryPresets (const FactoryPresets&) = delete;
    FactoryPresets& operator= (const FactoryPresets&) = delete;

    /** The parsed bank element, valid as long as this object lives; null when the text is empty
        or not well-formed (a text that failed is parsed again on the next call). */
    const juce::XmlElement* getBank();

    /** The number of programs (child elements of the bank). */
    int getNumPresets();
    /** A copy of the program with the 1-based index; null when there is none. */
    std::unique_ptr<juce::XmlElement> getPreset (int index);
    /** The "Name" of the program with the 1-based index; empty when there is none. */
    juce::String getName (int index);

private:
    const juce::String text;
    juce::CriticalSection lock;
    std::unique_ptr<juce::XmlDocument> document;
    std::unique_ptr<juce::XmlElement> bank;
};

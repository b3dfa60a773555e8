#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ParameterManager;
class ParameterReader;

/**
    One parameter as the host sees it, forwarding to the parameter model.

    JUCE 7 deprecates the processor's index-based parameter calls; its wrappers build parameter
    objects either from getParameters() or, when there are none, by calling those legacy
    functions. These objects reproduce exactly what the legacy calls answered (name, text cut to
    16 characters, steps, defaults, meta flag, label, text parsing), so hosts see the same
    parameters either way, without overriding deprecated functions. Typed texts are read by the
    reader, the same way the editor reads them.
*/
class HostParameter final : public juce::AudioProcessorParameter
{
public:
    /** Neither is owned; both must outlive the parameter. */
    HostParameter (ParameterManager& parameters, ParameterReader& reader, int index);

    float getValue() const override;
    /** Non-finite values are ignored; the parameter keeps its value. */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    /** The text of the current value, longer texts cut to 16 characters. */
    juce::String getText (float value, int maximumStringLength) const override;
    /** The value the editor gives the typed text; exactly the current value when the text reads
        as nothing, so that the VST 2 wrapper, which sets only a changed value, leaves it alone. */
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override;
    bool isMetaParameter() const override;

    /** A value text as hosts get it: more than 15 characters are cut to the first 16. */
    static juce::String cutForHost (const juce::String& text);
    /** The step count hosts get: the model's, or 2147483647 when that is 1 or less. */
    static int stepsForHost (int modelSteps) noexcept;

private:
    ParameterManager& parameters;
    ParameterReader& reader;
    const int index;
};

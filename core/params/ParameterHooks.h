#pragma once

#include <juce_core/juce_core.h>

/**
    What the parameter model calls back into the processor: the change hook that turns a value
    into engine events, and the texts of choices and values. The processor core implements it.
*/
class ParameterHooks
{
public:
    virtual ~ParameterHooks() = default;

    /** Called on the thread that set the value (message, host or audio thread) with the value
        mapped through the parameter's DSP curve. When threads set one parameter at once, a call
        may be repeated with the newer value, so that the value delivered last is the one stored. */
    virtual void parameterChanged (int samplePosition, int index, float dspValue) = 0;
    /** The text of choice `choice` of parameter index. */
    virtual juce::String getChoiceText (int index, int choice) = 0;
    /** The product's own text for a display value of parameter index. */
    virtual juce::String getValueText (int index, float displayValue) = 0;
};

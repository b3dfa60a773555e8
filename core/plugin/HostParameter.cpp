/*
 * Adapts one model index to JUCE's parameter interface. Reads and writes go to the manager, typed
 * text goes through the reader, and the static helpers shape texts and step counts for hosts.
 */
#include "core/plugin/HostParameter.h"

#include "core/params/ParameterManager.h"
#include "core/params/ParameterReader.h"

#include <cmath>
#include <limits>

HostParameter::HostParameter (ParameterManager& manager, ParameterReader& textReader, int indexInModel)
    : parameters (manager), reader (textReader), index (indexInModel)
{}

float HostParameter::getValue() const { return parameters.getValue (index); }

void HostParameter::setValue (float newValue)
{
    // NaN or infinity from a host never reaches the model, and the change is given sample position
    // 0.
    if (std::isfinite (newValue))
        parameters.setValue (0, index, newValue);
}

float HostParameter::getDefaultValue() const { return parameters.getDefaultValue (index); }

juce::String HostParameter::getName (int maximumStringLength) const
{
    return parameters.getName (index).substring (0, maximumStringLength);
}

juce::String HostParameter::getLabel() const { return {}; }

juce::String HostParameter::getText (float, int maximumStringLength) const
{
    // The value argument is ignored, so the text always describes the current value.
    return cutForHost (parameters.getValueText (index)).substring (0, maximumStringLength);
}

float HostParameter::getValueForText (const juce::String& text) const
{
    // The reader answers in the display's units through the product's parsing and the parameter
    // model; the model gives back the current value for a text it cannot read.
    const float value = reader.getValueForText (index, text);
    if (! std::isfinite (value))
        return getValue();
    // A parsed 1.3 becomes 1.0, and -0.2 becomes 0.0.
    return juce::jlimit (0.0f, 1.0f, value);
}

int HostParameter::getNumSteps() const { return stepsForHost (parameters.getNumSteps (index)); }

bool HostParameter::isMetaParameter() const { return parameters.getParameterClass (index) == 1; }

juce::String HostParameter::cutForHost (const juce::String& text)
{
    // A 20-character text keeps its first 16 characters, and texts of up to 16 characters pass
    // unchanged.
    return text.length() > 15 ? text.substring (0, 16) : text;
}

int HostParameter::stepsForHost (int modelSteps) noexcept
{
    return modelSteps <= 1 ? std::numeric_limits<int>::max() : modelSteps;
}

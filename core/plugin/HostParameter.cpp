#include "core/plugin/HostParameter.h"

#include "core/params/ParameterManager.h"

#include <cmath>
#include <limits>

HostParameter::HostParameter (ParameterManager& manager, int indexInModel) : parameters (manager), index (indexInModel)
{}

float HostParameter::getValue() const { return parameters.getValue (index); }

void HostParameter::setValue (float newValue)
{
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
    return cutForHost (parameters.getValueText (index)).substring (0, maximumStringLength);
}

float HostParameter::getValueForText (const juce::String& text) const { return text.getFloatValue(); }

int HostParameter::getNumSteps() const { return stepsForHost (parameters.getNumSteps (index)); }

bool HostParameter::isMetaParameter() const { return parameters.getParameterClass (index) == 1; }

juce::String HostParameter::cutForHost (const juce::String& text)
{
    return text.length() > 15 ? text.substring (0, 16) : text;
}

int HostParameter::stepsForHost (int modelSteps) noexcept
{
    return modelSteps <= 1 ? std::numeric_limits<int>::max() : modelSteps;
}

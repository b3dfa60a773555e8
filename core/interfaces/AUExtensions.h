#pragma once

#include <juce_core/juce_core.h>

/** A view of the parameters in real units, for hosts that ask for one. */
class AUExtensions
{
public:
    virtual ~AUExtensions() = default;

    virtual float getDisplayMinimum (int index) = 0;
    virtual float getDisplayMaximum (int index) = 0;
    virtual float getDisplayDefault (int index) = 0;
    virtual juce::String getUnits (int index) = 0;
    virtual juce::String getCurveName (int index) = 0;
    virtual juce::String getChoiceText (int index, int choice) = 0;
    virtual float getDisplayValue (int index) = 0;
    virtual void setDisplayValue (int index, float displayValue) = 0;
};

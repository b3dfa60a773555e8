/*
 * A pure interface addressed by model index, and none of its calls is const. ParameterMonitor
 * reads the count once and calls getValue on every update. HostParameter uses it only to parse
 * typed text.
 */
#pragma once

#include "core/params/ParameterAddress.h"

#include <juce_core/juce_core.h>

/** How the editor, its widgets, partsets and the parameter monitor read parameters. */
class ParameterReader
{
public:
    virtual ~ParameterReader() = default;

    virtual int getNumParameters() = 0;
    virtual juce::String getName (int index) = 0;
    virtual float getValueForText (int index, const juce::String& text) = 0;
    virtual int findParameter (ParameterAddress address) = 0;
    virtual ParameterAddress getParameterAddress (int index) = 0;
    /** The normalised value. */
    virtual float getValue (int index) = 0;
    virtual float getDefaultValue (int index) = 0;
    virtual juce::String getDisplayText (int index) = 0;
    /* HostParameter takes its step count from the manager, not from here. */
    virtual int getNumSteps (int index) = 0;
    virtual juce::String getChoiceText (int index, int choice) = 0;
    virtual juce::String getTextForValue (int index, float value) = 0;
    virtual juce::String getShortChoiceText (int index, int choice) = 0;
    virtual bool isLocked (int index) = 0;
};

#pragma once

#include "core/params/ParameterAddress.h"
#include "core/params/ParameterCurves.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    The table of the processor's automatable parameters and the only place their values live.
    Every parameter holds one normalised value in [0, 1], a DSP curve (what the change hook gets)
    and a display curve (what users and hosts see). Every index passed must be in
    [0, getNumParameters()).

    The table is filled once during construction; afterwards only values, set flags and lock flags
    change, and the other fields are read without synchronisation from any thread.
*/
class ParameterManager
{
public:
    /** How getValueText turns a non-choice value into text. */
    enum TextMode : int
    {
        numberWithUnits = 0, ///< the display value with its decimals, followed directly by the units
        choiceOfValue = 1,   ///< the choice text of the display value truncated to an integer
        productText = 2      ///< the product's own value text
    };

    virtual ~ParameterManager() = default;

    /** Replaces the whole table by count fresh records. */
    virtual void setNumParameters (int count) = 0;
    virtual int getNumParameters() const = 0;
    /** name = base, or base followed by the decimal number when number >= 0 ("On", 1 -> "On1"). */
    virtual void setName (int index, const juce::String& base, int number) = 0;
    virtual void setAlternateName (int index, const juce::String& name) = 0;
    virtual void setDspCurve (int index, ParameterCurve curve, float min, float max) = 0;
    virtual void setDisplayCurve (int index, ParameterCurve curve, float min, float max, int decimals,
                                  const juce::String& units) = 0;
    virtual void setTextMode (int index, int mode) = 0;
    virtual bool exists (int index) const = 0;
    /** Load pass: class-0 parameters are applied before class-1 parameters. */
    virtual int getParameterClass (int index) const = 0;
    virtual void setParameterClass (int index, int parameterClass) = 0;
    /** Characters removed from typed texts before they are matched against choices. */
    virtual void setIgnoredCharacters (int index, const juce::String& characters) = 0;
    /** Appends a link group; members follow each other's values while linked. */
    virtual void addGroup (bool syncOnLink, const std::vector<int>& members) = 0;
    virtual juce::String getName (int index) const = 0;
    virtual juce::String getAlternateName (int index) const = 0;
    virtual juce::String getValueText (int index) const = 0;
    /** Number of choices for a choice display curve, else 2147483647. */
    virtual int getNumSteps (int index) const = 0;
    virtual float getValue (int index) const = 0;
    virtual float getDefaultValue (int index) const = 0;
    /** The index registered for address, or -1. */
    virtual int findParameter (ParameterAddress address) const = 0;
    /** The first address in address order that maps to index, or {0, 0}. */
    virtual ParameterAddress getParameterAddress (int index) const = 0;
    virtual float getDisplayMinimum (int index) const = 0;
    virtual float getDisplayMaximum (int index) const = 0;
    virtual float getDisplayDefault (int index) const = 0;
    virtual juce::String getUnits (int index) const = 0;
    /** Name of the display curve, or an empty string. */
    virtual juce::String getCurveName (int index) const = 0;
    virtual float getDisplayValue (int index) const = 0;
    /** Sets the value from a real value in display units. A non-finite value is ignored. */
    virtual void setDisplayValue (int samplePosition, int index, float realValue) = 0;
    virtual void setDefaultValue (int index, float normalised) = 0;
    virtual void setDefaultChoice (int index, int choice) = 0;
    virtual bool isAtDefault (int index) const = 0;
    /** The normalised value a typed text stands for, in [0, 1]; the current value when the text
        cannot be read. Nothing is stored. */
    virtual float getValueForText (int index, const juce::String& text) = 0;
    /** An address that is already mapped keeps its first index. */
    virtual void addParameterAddress (int index, ParameterAddress address) = 0;
    virtual bool checkNames() const = 0;
    virtual void linkGroup (int group) = 0;
    virtual void unlinkGroup (int group) = 0;
    /** setDspCurve, then the change notification at sample position 0. */
    virtual void setDspCurveAndUpdate (int index, ParameterCurve curve, float min, float max) = 0;
    /**
        Stores a new normalised value and notifies. Ignored when the parameter is locked or the
        value is not finite; clamped to [0, 1]. Any thread, the audio thread included: allocates
        nothing and takes no lock (the change hook's own work aside).
    */
    virtual void setValue (int samplePosition, int index, float normalised) = 0;
    /** A changed lock flag sends the current value again and marks the document modified. */
    virtual void setLocked (int index, bool locked) = 0;
    virtual bool isLocked (int index) const = 0;
};

/** The names of all parameters in index order. */
std::vector<juce::String> getParameterNames (const ParameterManager& manager);

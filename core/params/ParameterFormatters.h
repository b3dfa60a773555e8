#pragma once

#include "core/params/IndexList.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

/** The processor's text functions for values and choices, per parameter index. Filled during
    construction and only read afterwards. */
class ParameterFormatters
{
public:
    using ValueFormatter = std::function<juce::String (int index, float value)>;
    using ChoiceFormatter = std::function<juce::String (int index, int choice)>;

    /** Registers the function for every index of the list; an index that already has a value
        formatter keeps its first one. */
    void addValueFormatter (const IndexList& indices, const ValueFormatter& formatter);
    /** Registers the function for every index of the list; an index that already has a choice
        formatter keeps its first one. */
    void addChoiceFormatter (const IndexList& indices, const ChoiceFormatter& formatter);

    /** The registered text, or an empty string. */
    juce::String getValueText (int index, float value) const;
    /** The registered text, or an empty string. */
    juce::String getChoiceText (int index, int choice) const;

private:
    std::map<int, ValueFormatter> valueFormatters;
    std::map<int, ChoiceFormatter> choiceFormatters;
};

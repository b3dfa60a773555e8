/*
 * Keeps two maps from parameter index to text function, filled from index lists. Because emplace
 * leaves an existing entry untouched, the first registration wins. Lookups give an empty string
 * for an index with no function.
 */
#include "core/params/ParameterFormatters.h"

void ParameterFormatters::addValueFormatter (const IndexList& indices, const ValueFormatter& formatter)
{
    for (auto i : indices)
        valueFormatters.emplace (i, formatter);
}

void ParameterFormatters::addChoiceFormatter (const IndexList& indices, const ChoiceFormatter& formatter)
{
    for (auto i : indices)
        choiceFormatters.emplace (i, formatter);
}

juce::String ParameterFormatters::getValueText (int index, float value) const
{
    const auto it = valueFormatters.find (index);
    // The formatter receives the index, so one function registered for a whole list can tell its
    // parameters apart.
    return it == valueFormatters.end() ? juce::String() : it->second (index, value);
}

juce::String ParameterFormatters::getChoiceText (int index, int choice) const
{
    const auto it = choiceFormatters.find (index);
    return it == choiceFormatters.end() ? juce::String() : it->second (index, choice);
}

/*
 * Checks that value and choice formatters are registered for lists of indices, that an index keeps
 * the first value formatter given for it, and that an index with no formatter of the requested
 * kind yields an empty string.
 */
#include "core/params/ParameterFormatters.h"

#include <gtest/gtest.h>

TEST (ParameterFormatters, EachIndexOfTheListKeepsItsFirstFunction)
{
    ParameterFormatters f;
    // The chained calls build one list of indices 1, 27 and 53 that all share this formatter.
    f.addValueFormatter (IndexList (1) (27) (53),
                         [] (int i, float v) { return juce::String (i) + ":" + juce::String (v); });
    f.addValueFormatter (IndexList (27), [] (int, float) { return juce::String ("second"); });
    f.addChoiceFormatter (IndexList (2), [] (int, int c) { return juce::String (c == 0 ? "Off" : "On"); });

    EXPECT_EQ (f.getValueText (1, 0.5f), "1:0.5");
    EXPECT_EQ (f.getValueText (27, 2.0f), "27:2");
    EXPECT_EQ (f.getValueText (53, 1.0f), "53:1");
    EXPECT_EQ (f.getValueText (2, 1.0f), ""); // only a choice formatter
    EXPECT_EQ (f.getChoiceText (2, 1), "On");
    EXPECT_EQ (f.getChoiceText (1, 1), "");
}

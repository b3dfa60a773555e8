#pragma once

#include <juce_core/juce_core.h>

/** x with exactly `decimals` decimals, halves rounded away from zero and never "-0". Any thread. */
juce::String formatNumber (float x, int decimals);

/** x rounded to 5 decimals as formatNumber does, without trailing zeros or a trailing point. */
juce::String formatFiveDecimals (float x);

/** x in fixed-point notation with `decimals` decimals, without trailing zeros or a trailing point. */
juce::String formatFixed (double x, int decimals);

#pragma once

#include <juce_graphics/juce_graphics.h>

class ParameterReader;

/** The product's five colours: voice i has colour i, LFO j has colour 4 - j. Throws
    std::out_of_range for an index outside 0 to 4. */
juce::Colour productColour (int index);

/** The colour of a modulation source choice: grey for "None" (0), else the colour of the LFO
    (1 to 4) that modulates, so a depth knob shows the colour of its source. */
juce::Colour modulationSourceColour (int sourceChoice);

/** The product's three fonts, made once from the packaged typefaces; each call returns a copy. */
juce::Font bigLabelFont();
juce::Font regularFont();
juce::Font semiboldFont();

/** Draws a knob's track and its value arc inside the rectangle. A bipolar knob leaves a small gap
    at the top of the track and draws its value from the top; value 0.5 then shows no arc. */
void drawValueArc (juce::Graphics& g, float x, float y, float width, float height, float normalisedValue,
                   juce::Colour colour, bool bipolar);

/** The choice a choice parameter stands at: min (steps - 1, trunc (value x steps)), the product
    taken in single precision. */
int choiceIndexOf (ParameterReader& reader, int parameterIndex);
/** The choice of the parameter is not the first. */
bool isChoiceOn (ParameterReader& reader, int parameterIndex);
/** As isChoiceOn, for a normalised value that is not stored yet. */
bool isChoiceOnForValue (ParameterReader& reader, int parameterIndex, float normalisedValue);

/** What a grid axis edits. */
enum class GridAxisKind : int
{
    time = 0,
    cutoff = 1,
    pan = 2
};

/** The voice parameter a grid axis edits: the delay time (or the synced time while tempo sync is
    on), the filter cutoff or the pan of the voice (0 to 4). Any other axis kind gives 0. */
int gridAxisParameter (int axisKind, bool tempoSync, int voice) noexcept;

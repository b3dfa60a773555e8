/*
 * Holds the product's shared look: the five-colour palette and how modulation sources map onto it,
 * three fonts, the knob arc painter, and helpers. The helpers turn a normalised choice value into
 * a choice index and a grid axis into the voice parameter it edits. The fonts are function-local
 * statics, so the packaged typefaces are fetched from FontHolder only on each font's first call.
 */
#include "editor/product/ProductLook.h"

#include "core/params/ParameterReader.h"
#include "processor/params/ParameterIndex.h"
#include "storage/packages/FontHolder.h"

#include <algorithm>
#include <array>

namespace
{
// Applies extra kerning only for a non-zero factor; regularFont passes 0 and keeps the typeface's
// spacing as loaded.
juce::Font makeFont (const char* family, float height, float extraKerning)
{
    auto font = FontHolder::getInstance()->getTypeface (family).withHeight (height);

    if (extraKerning != 0.0f)
        font.setExtraKerningFactor (extraKerning);

    return font;
}

// The track spans 150 degrees either side of the top.
constexpr float arcStart = -2.618f;
// Angles are in radians clockwise from 12 o'clock, as addCentredArc takes them. 2.618 is about
// 5π/6, so arcSpan (5.236) covers the whole 300 degrees from start to end.
constexpr float arcEnd = 2.618f;
constexpr float arcSpan = 5.236f;
// This is the half-width of the gap a bipolar track leaves at the top, about 2.9 degrees on each
// side.
constexpr float topGap = 0.05f;

// The arc's radii follow the rectangle, so a non-square area gives an elliptical arc. The final
// true starts a new sub-path, letting two calls on one path make the two pieces of a bipolar
// track.
void addArc (juce::Path& path, const juce::Rectangle<float>& area, float from, float to)
{
    path.addCentredArc (area.getCentreX(), area.getCentreY(), area.getWidth() * 0.5f, area.getHeight() * 0.5f, 0.0f,
                        from, to, true);
}
} // namespace

juce::Colour productColour (int index)
{
    static const std::array<juce::Colour, 5> colours { juce::Colour (0xfff1c40f), juce::Colour (0xff269d5c),
                                                       juce::Colour (0xffab4bc3), juce::Colour (0xffe94441),
                                                       juce::Colour (0xfffa7611) };
    return colours.at (static_cast<size_t> (index));
}

juce::Colour modulationSourceColour (int sourceChoice)
{
    // Only choices 1 to 4 name an LFO; any other value, negatives included, falls back to grey.
    if (sourceChoice <= 0 || sourceChoice > 4)
        return juce::Colour (0xffa0a0a0);

    // Reverses the order: choice 1 (LFO 0) takes colour 4, and choice 4 (LFO 3) takes colour 1,
    // matching colour 4 − j for LFO j.
    return productColour (5 - sourceChoice);
}

juce::Font bigLabelFont()
{
    static const juce::Font font = makeFont ("Oswald", 20.0f, 0.015f);
    return font;
}

juce::Font regularFont()
{
    static const juce::Font font = makeFont ("SourceSansPro-Regular", 16.0f, 0.0f);
    return font;
}

juce::Font semiboldFont()
{
    static const juce::Font font = makeFont ("SourceSansPro-Semibold", 14.0f, 0.01f);
    return font;
}

void drawValueArc (juce::Graphics& g, float x, float y, float width, float height, float normalisedValue,
                   juce::Colour colour, bool bipolar)
{
    // Insets 3 units on each side so the 3-unit value stroke stays within the bounds. std::max
    // keeps an area under 6 units from going negative.
    const juce::Rectangle<float> area (x + 3.0f, y + 3.0f, std::max (width - 6.0f, 0.0f),
                                       std::max (height - 6.0f, 0.0f));

    juce::Path track;

    if (bipolar)
    {
        addArc (track, area, arcStart, -topGap);
        addArc (track, area, topGap, arcEnd);
    }
    else
    {
        addArc (track, area, arcStart, arcEnd);
    }

    g.setColour (juce::Colour (0xff404040));
    g.strokePath (track, juce::PathStrokeType (2.0f));

    // Maps 0 to arcStart and 1 to arcEnd; for example, 0.25 gives 0.25 × 5.236 − 2.618 = −1.309.
    const float angle = normalisedValue * arcSpan + arcStart;
    juce::Path value;

    if (bipolar)
    {
        // A bipolar value is drawn between the top (angle 0) and the value, so 0.25 draws from
        // −1.309 up to 0. Exactly 0.5 adds nothing and leaves the path empty.
        if (normalisedValue < 0.5f)
            addArc (value, area, angle, 0.0f);
        else if (normalisedValue > 0.5f)
            addArc (value, area, 0.0f, angle);
    }
    else
    {
        addArc (value, area, arcStart, angle);
    }

    if (! value.isEmpty())
    {
        g.setColour (colour);
        g.strokePath (value, juce::PathStrokeType (3.0f));
    }
}

int choiceIndexOf (ParameterReader& reader, int parameterIndex)
{
    const int steps = reader.getNumSteps (parameterIndex);
    // With 4 steps, a value of 0.74 gives 2.96, which truncates to choice 2.
    const float product = reader.getValue (parameterIndex) * static_cast<float> (steps);
    // Clamps the top end: 1.0 × 4 = 4 becomes choice 3, the last.
    return std::min (steps - 1, static_cast<int> (product));
}

bool isChoiceOn (ParameterReader& reader, int parameterIndex) { return choiceIndexOf (reader, parameterIndex) != 0; }

bool isChoiceOnForValue (ParameterReader& reader, int parameterIndex, float normalisedValue)
{
    const int steps = reader.getNumSteps (parameterIndex);
    const float product = normalisedValue * static_cast<float> (steps);
    // Uses the same arithmetic as choiceIndexOf, so a value counts as on exactly when it would
    // stand at a choice other than the first.
    return std::min (steps - 1, static_cast<int> (product)) != 0;
}

int gridAxisParameter (int axisKind, bool tempoSync, int voice) noexcept
{
    // Each voice's parameters form a block of perVoice indices, so voice 2 starts at 2 × perVoice.
    const int base = ParameterIndex::perVoice * voice;

    switch (axisKind)
    {
        case static_cast<int> (GridAxisKind::time):
            return base + static_cast<int> (tempoSync ? VoiceParameter::syncTime : VoiceParameter::delayTime);
        case static_cast<int> (GridAxisKind::cutoff):
            return base + static_cast<int> (VoiceParameter::fltrCutoff);
        case static_cast<int> (GridAxisKind::pan):
            return base + static_cast<int> (VoiceParameter::pan);
        default:
            return 0;
    }
}

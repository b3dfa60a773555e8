/*
 * Drives a MIDI activity lamp. Triggers set a countdown for each direction, each frame steps the
 * countdowns down and derives the lit flags, and paint picks one of four preloaded drawables for
 * the idle, input, output or combined look. The constructor builds the drawables once from one
 * icon, with outer and inner colours taken from a table in Look order, in either the dark or the
 * light scheme. The lamp repaints only when a lit flag changes.
 */
#include "editor/meters/MidiIndicator.h"

#include "toolkit/svg/IconLoader.h"

#include <algorithm>

namespace
{
struct LookColours
{
    juce::uint32 darkOuter, darkInner, lightOuter, lightInner;
};

// In the order of MidiIndicator::Look.
constexpr LookColours lookColours[] = {
    { 0xffa0a0a0, 0xffa0a0a0, 0xff202020, 0xff202020 },
    { 0xffa0a0a0, 0xff007ac8, 0xff202020, 0xff007ac8 },
    { 0xffa0a0a0, 0xff007314, 0xff202020, 0xff1565c0 },
    { 0xffa0a0a0, 0xfff27000, 0xff202020, 0xfff27000 },
};

// Indexes the table by the enum value, so the table must keep the enum's order and size.
const LookColours& coloursOf (MidiIndicator::Look look) noexcept { return lookColours[static_cast<int> (look)]; }

/** One frame of a countdown; returns whether the lamp stays lit for it. */
bool countDown (int& countdown, bool lit) noexcept
{
    // After a trigger sets 7, frames 1 to 6 leave counts of 6 down to 1 and keep the lamp lit;
    // frame 7 reaches 0 and turns it off.
    if (countdown > 0)
    {
        --countdown;
        return countdown > 0;
    }

    // With no count running, the previous state stands, and that state is unlit once a count has
    // run out.
    return lit;
}
} // namespace

MidiIndicator::MidiIndicator (bool darkFooter, PerFrame& perFrameToUse) : perFrame (perFrameToUse)
{
    for (auto look : { Look::idle, Look::input, Look::output, Look::inputAndOutput })
        drawables[static_cast<int> (look)] =
            gfx::loadSvg ("framework/midi.svg",
                          { { "outer", outerColour (darkFooter, look) }, { "inner", innerColour (darkFooter, look) } });

    setSize (22, 22);
    perFrame.addListener (this);
}

MidiIndicator::~MidiIndicator() { perFrame.removeListener (this); }

void MidiIndicator::takeActivity (bool input, bool output) noexcept
{
    if (input)
        triggerInput();

    if (output)
        triggerOutput();
}

MidiIndicator::Look MidiIndicator::getLook() const noexcept
{
    if (inputLit && outputLit)
        return Look::inputAndOutput;

    if (inputLit)
        return Look::input;

    return outputLit ? Look::output : Look::idle;
}

juce::Colour MidiIndicator::outerColour (bool darkFooter, Look look) noexcept
{
    const auto& c = coloursOf (look);
    return juce::Colour (darkFooter ? c.darkOuter : c.lightOuter);
}

juce::Colour MidiIndicator::innerColour (bool darkFooter, Look look) noexcept
{
    const auto& c = coloursOf (look);
    return juce::Colour (darkFooter ? c.darkInner : c.lightInner);
}

void MidiIndicator::onFrame()
{
    const bool wasInputLit = inputLit, wasOutputLit = outputLit;

    inputLit = countDown (inputCountdown, inputLit);
    outputLit = countDown (outputCountdown, outputLit);

    if (inputLit != wasInputLit || outputLit != wasOutputLit)
        repaint();
}

void MidiIndicator::paint (juce::Graphics& g)
{
    const auto* drawable = drawables[static_cast<int> (getLook())].get();

    if (drawable == nullptr)
        return;

    // Inset by 3 pixels; std::max keeps the size non-negative in a tiny lamp, and an empty area
    // skips drawing.
    const auto area = juce::Rectangle<int> (3, 3, std::max (0, getWidth() - 6), std::max (0, getHeight() - 6));

    if (! area.isEmpty())
        drawable->drawWithin (g, area.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}

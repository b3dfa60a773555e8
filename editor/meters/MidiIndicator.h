#pragma once

#include "toolkit/perframe/PerFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A lamp that lights for a moment after the processor reports MIDI input, and in a second
    colour after MIDI output (a third when both). A trigger lights it from the next frame on for
    six frames; a trigger while lit starts the count again. Not a widget: the editor frame owns it
    in its footer. Message thread only.
*/
class MidiIndicator : public juce::Component, public PerFrame::Listener
{
public:
    /** Which of the four drawables the lamp shows. */
    enum class Look
    {
        idle,
        input,
        output,
        inputAndOutput
    };

    /** Frames counted down by a trigger; the lamp is lit while the count is above 0 after a frame. */
    static constexpr int triggerFrames = 7;

    /** darkFooter picks the colours for a dark background. Registers with the frame list until
        destroyed; the list must outlive the lamp. */
    MidiIndicator (bool darkFooter, PerFrame& perFrame);
    ~MidiIndicator() override;

    /** Neither repaints; the next frame does. */
    void triggerInput() noexcept { inputCountdown = triggerFrames; }
    void triggerOutput() noexcept { outputCountdown = triggerFrames; }

    /** Triggers the lamp for each kind of MIDI activity that was seen. */
    void takeActivity (bool input, bool output) noexcept;

    /** Takes the MIDI activity flags of a source that hands each out once (takeMidiInActivity,
        then takeMidiOutActivity, as the processor core does) and triggers the lamp for each one
        that was set. */
    template <typename ActivitySource>
    void takeActivityFrom (ActivitySource& source)
    {
        const bool input = source.takeMidiInActivity();
        const bool output = source.takeMidiOutActivity();
        takeActivity (input, output);
    }

    bool isInputLit() const noexcept { return inputLit; }
    bool isOutputLit() const noexcept { return outputLit; }
    Look getLook() const noexcept;

    /** The outer and inner colours of a look in one of the two schemes. */
    static juce::Colour outerColour (bool darkFooter, Look look) noexcept;
    static juce::Colour innerColour (bool darkFooter, Look look) noexcept;

    void onFrame() override;
    void paint (juce::Graphics& g) override;

private:
    PerFrame& perFrame;
    std::unique_ptr<juce::Drawable> drawables[4];
    int inputCountdown = 0;
    int outputCountdown = 0;
    bool inputLit = false;
    bool outputLit = false;
};

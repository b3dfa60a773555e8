#include "editor/meters/MidiIndicator.h"
#include "tests/editor/meters/MeterTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/svg/IconLoader.h"

#include <gtest/gtest.h>

#include <string>

using namespace metertest;
using Look = MidiIndicator::Look;

namespace
{
/** One letter per look, for readable tables: '-' idle, 'i' input, 'o' output, 'b' both. */
char letterOf (Look look)
{
    switch (look)
    {
        case Look::input:
            return 'i';
        case Look::output:
            return 'o';
        case Look::inputAndOutput:
            return 'b';
        case Look::idle:
            break;
    }

    return '-';
}

/** Plays a script on a lamp: 'I' triggers input, 'O' output, 'F' runs one frame. Returns the
    look after each frame, and counts the frames that repainted. */
std::string play (const std::string& script, int& repaintedFrames)
{
    PerFrame perFrame;
    MidiIndicator lamp (false, perFrame);
    auto& repaints = RepaintCounter::installOn (lamp);
    std::string looks;
    repaintedFrames = 0;

    for (char step : script)
    {
        if (step == 'I')
            lamp.triggerInput();
        else if (step == 'O')
            lamp.triggerOutput();
        else
        {
            perFrame.callListeners();
            looks += letterOf (lamp.getLook());
            repaintedFrames += repaints.take();
        }

        // A trigger alone changes nothing visible.
        if (step != 'F')
        {
            EXPECT_EQ (repaints.take(), 0);
        }
    }

    return looks;
}

/** How many times the look changes along a sequence that starts idle. */
int changesIn (const std::string& looks)
{
    int changes = 0;
    char previous = '-';

    for (char c : looks)
    {
        changes += c != previous ? 1 : 0;
        previous = c;
    }

    return changes;
}
} // namespace

TEST (MidiIndicator, LightsFromTheNextFrameForSixFramesAndRestartsOnTrigger)
{
    struct Case
    {
        const char* what;
        std::string script;
        std::string looks;
    };
    const Case cases[] = {
        { "one input trigger", "IFFFFFFFF", "iiiiii--" },
        { "one output trigger", "OFFFFFFFF", "oooooo--" },
        { "no trigger", "FFF", "---" },
        // 33 ms frames: a second trigger 100 ms later keeps the lamp lit about 200 ms beyond it.
        { "two triggers 100 ms apart", "IFFFIFFFFFFFF", "iiiiiiiii--" },
        { "triggers in one frame count once", "IIIFFFFFFF", "iiiiii-" },
        { "input while output lit", "OFFIFFFFFFFF", "oobbbbii--" },
        { "output while input lit", "IFOFFFFFFFF", "ibbbbbo--" },
        { "both at once", "IOFFFFFFFF", "bbbbbb--" },
        { "a trigger just as it goes out", "IFFFFFFIFFFFFFFF", "iiiiiiiiiiii--" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        int repainted = 0;
        EXPECT_EQ (play (c.script, repainted), c.looks);
        // A frame repaints exactly when the look changes.
        EXPECT_EQ (repainted, changesIn (c.looks));
    }
}

TEST (MidiIndicator, LeavesTheFrameListWhenDestroyed)
{
    PerFrame perFrame;

    {
        MidiIndicator lamp (true, perFrame);
        EXPECT_EQ (perFrame.getListeners().size(), 1u);
        EXPECT_EQ (lamp.getBounds(), juce::Rectangle<int> (0, 0, 22, 22));
    }

    EXPECT_TRUE (perFrame.getListeners().empty());
    perFrame.callListeners();
}

TEST (MidiIndicator, DrawsEachLookInTheColoursOfItsScheme)
{
    struct Case
    {
        bool dark;
        Look look;
        const char* triggers;
        juce::uint32 outer, inner;
    };
    const Case cases[] = {
        { true, Look::idle, "", 0xffa0a0a0, 0xffa0a0a0 },
        { true, Look::input, "I", 0xffa0a0a0, 0xff007ac8 },
        { true, Look::output, "O", 0xffa0a0a0, 0xff007314 },
        { true, Look::inputAndOutput, "IO", 0xffa0a0a0, 0xfff27000 },
        { false, Look::idle, "", 0xff202020, 0xff202020 },
        { false, Look::input, "I", 0xff202020, 0xff007ac8 },
        { false, Look::output, "O", 0xff202020, 0xff1565c0 },
        { false, Look::inputAndOutput, "IO", 0xff202020, 0xfff27000 },
    };

    // The drawable is stretched from its own bounds into the lamp less 3 units on each side; a big
    // lamp makes its parts wide enough to probe whole pixels.
    const auto svgBounds = gfx::loadSvg ("framework/midi.svg", {})->getDrawableBounds();
    const auto toLamp = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                            .getTransformToFit (svgBounds, { 3.0f, 3.0f, 72.0f, 72.0f });
    const auto probe = [&toLamp] (float x, float y) {
        return juce::Point<float> (x, y).transformedBy (toLamp).toInt();
    };
    const auto leftDot = probe (6.5f, 12.0f); // inner group
    const auto topDot = probe (12.0f, 6.5f);  // inner group
    const auto ring = probe (12.0f, 2.5f);    // outer group
    const auto centre = probe (12.0f, 12.0f); // neither
    const juce::Colour background (0xff00ff00);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.dark ? "dark " : "light ") + letterOf (c.look));
        EXPECT_EQ (MidiIndicator::outerColour (c.dark, c.look), juce::Colour (c.outer));
        EXPECT_EQ (MidiIndicator::innerColour (c.dark, c.look), juce::Colour (c.inner));

        PerFrame perFrame;
        MidiIndicator lamp (c.dark, perFrame);
        lamp.setSize (78, 78);

        for (const char* t = c.triggers; *t != 0; ++t)
            (*t == 'I') ? lamp.triggerInput() : lamp.triggerOutput();

        perFrame.callListeners();
        ASSERT_EQ (lamp.getLook(), c.look);

        const auto image = draw (lamp, background);
        EXPECT_TRUE (isNear (image.getPixelAt (leftDot.x, leftDot.y), juce::Colour (c.inner)));
        EXPECT_TRUE (isNear (image.getPixelAt (topDot.x, topDot.y), juce::Colour (c.inner)));
        EXPECT_TRUE (isNear (image.getPixelAt (ring.x, ring.y), juce::Colour (c.outer)));
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y), background);

        // Nothing is drawn in the 3-unit margin.
        const auto drawn = boundsNotOfColour (image, background);
        EXPECT_TRUE (juce::Rectangle<int> (3, 3, 72, 72).contains (drawn)) << drawn.toString();
    }
}

TEST (MidiIndicator, DrawsNothingWhenTooSmallForItsMargins)
{
    PerFrame perFrame;
    MidiIndicator lamp (false, perFrame);

    for (const auto size : { juce::Point<int> (6, 6), juce::Point<int> (4, 30), juce::Point<int> (30, 5) })
    {
        lamp.setSize (size.x, size.y);
        EXPECT_TRUE (isUniform (draw (lamp), juce::Colour (0xff00ff00))) << size.toString();
    }
}

TEST (MidiIndicator, LightsForMidiThatReachesTheRealProcessor)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);

    PerFrame perFrame;
    MidiIndicator lamp (true, perFrame);
    auto& repaints = RepaintCounter::installOn (lamp);

    // Activity from before the lamp existed is dropped, as the editor does when it opens.
    lamp.takeActivityFrom (*real.core);
    lamp.triggerInput();
    for (int i = 0; i < MidiIndicator::triggerFrames; ++i)
        perFrame.callListeners();
    repaints.take();
    ASSERT_EQ (lamp.getLook(), Look::idle);

    // A block without MIDI lights nothing.
    real.process (0.1f);
    lamp.takeActivityFrom (*real.core);
    perFrame.callListeners();
    EXPECT_EQ (lamp.getLook(), Look::idle);
    EXPECT_EQ (repaints.take(), 0);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 17);
    real.process (0.1f, midi);

    lamp.takeActivityFrom (*real.core);
    std::string looks;

    for (int frame = 0; frame < 8; ++frame)
    {
        perFrame.callListeners();
        looks += letterOf (lamp.getLook());
        // Each burst of MIDI is reported once.
        lamp.takeActivityFrom (*real.core);
    }

    EXPECT_EQ (looks, "iiiiii--");
    EXPECT_EQ (repaints.take(), 2);

    // A controller on any channel lights it as well.
    juce::MidiBuffer controller;
    controller.addEvent (juce::MidiMessage::controllerEvent (3, 7, 100), 0);
    real.process (0.0f, controller);
    lamp.takeActivityFrom (*real.core);
    perFrame.callListeners();
    EXPECT_EQ (lamp.getLook(), Look::input);
}

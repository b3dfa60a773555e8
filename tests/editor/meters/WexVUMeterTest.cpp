#include "editor/meters/WexVUMeter.h"
#include "tests/editor/meters/MeterTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace metertest;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

const juce::Colour meterBackground { 0xff404040 };
const juce::Colour clipRed { 0xffb83d3d };
const juce::Colour green { 0xff3db872 };
const juce::Colour yellow { 0xffb8ae3d };
const juce::Colour probeBackground { 0xff00ff00 };

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

/** A meter bound to a published record of the fake processor. */
struct BoundMeter
{
    explicit BoundMeter (FakeProcessor& processor, PerFrame& perFrame, int chain, int index)
        : values (processor.addMeter (chain, index)), meter (perFrame)
    {
        meter.setProcessCoreCallback (&processor);
        meter.setMeter (chain, index);
    }

    void publish (float peak, bool clip)
    {
        values.peak.store (peak);
        values.clip.store (clip ? 1 : 0);
    }

    LevelMeterRecord& values;
    WexVUMeter meter;
};

/** The first row of a column, from the top, that is not the meter's background; the height when
    the whole column is background. */
int firstBarRow (const juce::Image& image, int x)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (! isNear (image.getPixelAt (x, y), meterBackground))
            return y;

    return image.getHeight();
}
} // namespace

TEST (WexVUMeter, MapsTheLevelOnACubedDecibelScale)
{
    struct Case
    {
        const char* what;
        float level;
        float fill;
        float tolerance;
    };
    const Case cases[] = {
        { "full scale", 1.0f, 1.0f, 0.0f },
        { "above full scale", 4.0f, 1.0f, 0.0f },
        { "half, about -6 dB", 0.5f, 0.76f, 0.005f },
        { "-35 dB fills an eighth", dbToGain (-35.0f), 0.125f, 1.0e-4f },
        { "-70 dB", dbToGain (-70.0f), 0.0f, 1.0e-6f },
        { "-80 dB", 0.0001f, 0.0f, 0.0f },
        { "smallest normal", std::numeric_limits<float>::min(), 0.0f, 0.0f },
        { "silence", 0.0f, 0.0f, 0.0f },
        { "negative", -0.5f, 0.0f, 0.0f },
        { "not a number", notANumber, 0.0f, 0.0f },
        { "infinite", inf, 0.0f, 0.0f },
        { "minus infinite", -inf, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (WexVUMeter::fillFraction (c.level), c.fill, c.tolerance);
    }

    // Louder never fills less, from below the scale to above it.
    float previous = 0.0f;
    for (float db = -90.0f; db <= 10.0f; db += 0.25f)
    {
        const float fill = WexVUMeter::fillFraction (dbToGain (db));
        EXPECT_GE (fill, previous) << db;
        previous = fill;
    }
}

TEST (WexVUMeter, PlacesTheBarTopByTheFill)
{
    struct Case
    {
        float level;
        int height;
        int top;
        int tolerance;
    };
    const Case cases[] = {
        { 1.0f, 96, 0, 0 },     { 2.0f, 96, 0, 0 },  { 0.5f, 96, 22, 0 },       { dbToGain (-35.0f), 96, 84, 1 },
        { 0.0001f, 96, 96, 0 }, { 0.0f, 96, 96, 0 }, { notANumber, 96, 96, 0 }, { inf, 96, 96, 0 },
        { 0.5f, 100, 23, 0 },   { 1.0f, 0, 0, 0 },   { 0.0f, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.level) + " in " + std::to_string (c.height));
        EXPECT_NEAR (WexVUMeter::barTop (c.level, c.height), c.top, c.tolerance);
    }
}

TEST (WexVUMeter, DrawsTheBarInGradientOrClipColour)
{
    PerFrame perFrame;
    FakeProcessor processor;
    BoundMeter bound (processor, perFrame, -1, 9);
    auto& meter = bound.meter;
    meter.setSize (20, 100);

    struct Case
    {
        const char* what;
        float level;
        bool clip;
        int top;
    };
    const Case cases[] = {
        { "full", 1.0f, false, 0 },
        { "half", 0.5f, false, 23 },
        { "-35 dB", dbToGain (-35.0f), false, 87 },
        { "silent", 0.0f, false, 100 },
        { "-80 dB", 0.0001f, false, 100 },
        { "full, clipping", 1.0f, true, 0 },
        { "half, clipping", 0.5f, true, 23 },
        { "not a number", notANumber, false, 100 },
        { "infinite", inf, true, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bound.publish (c.level, c.clip);
        const auto image = draw (meter, probeBackground);

        EXPECT_NEAR (firstBarRow (image, 10), c.top, 1);

        if (c.top < 100)
        {
            const int bottom = image.getHeight() - 1;

            if (c.clip)
            {
                // Solid red across the bar, clear of the rounded corners.
                EXPECT_EQ (countNear (image, clipRed, { 0, c.top + 2, 20, bottom - c.top - 3 }, 2),
                           20 * (bottom - c.top - 3));
            }
            else
            {
                // Laid over the whole height: green at the bottom edge whatever the bar's height.
                EXPECT_TRUE (isNear (image.getPixelAt (10, bottom), green, 3));
            }
        }
        else
        {
            EXPECT_EQ (countNear (image, meterBackground, { 0, 2, 20, 96 }, 2), 20 * 96);
        }
    }

    // A full bar shows yellow at 0.56 of the height from the bottom and red from 0.8 up.
    bound.publish (1.0f, false);
    auto full = draw (meter, probeBackground);
    EXPECT_TRUE (isNear (full.getPixelAt (10, 44), yellow, 3));
    EXPECT_TRUE (isNear (full.getPixelAt (10, 19), clipRed, 2));
    EXPECT_TRUE (isNear (full.getPixelAt (10, 2), clipRed, 2));

    // A low bar is green only: no pixel of it leans to yellow or red.
    bound.publish (dbToGain (-35.0f), false);
    auto low = draw (meter, probeBackground);
    for (int y = 88; y < 100; ++y)
    {
        const auto p = low.getPixelAt (10, y);
        EXPECT_GT (p.getGreen(), p.getRed()) << y;
    }

    // The corners are rounded: the corner pixel lets the background through, its neighbours do not.
    EXPECT_NE (low.getPixelAt (0, 0), meterBackground);
    EXPECT_EQ (low.getPixelAt (10, 0), meterBackground);
    EXPECT_EQ (low.getPixelAt (0, 10), meterBackground);
}

/** The lowest level whose bar reaches above the given row, found by bisection. */
float levelAtRowEdge (int row, int height)
{
    float low = 0.0001f, high = 1.0f;

    for (int i = 0; i < 60; ++i)
    {
        const float mid = 0.5f * (low + high);
        (WexVUMeter::barTop (mid, height) < row ? high : low) = mid;
    }

    return high;
}

TEST (WexVUMeter, RepaintsOnlyWhenTheBarMovedOrTheClipStateChanged)
{
    PerFrame perFrame;
    FakeProcessor processor;
    BoundMeter bound (processor, perFrame, -1, 11);
    auto& repaints = RepaintCounter::installOn (bound.meter);
    const int height = bound.meter.getHeight();

    // Levels on either side of the edge between two rows of the bar.
    const float edge = levelAtRowEdge (40, height);
    ASSERT_EQ (WexVUMeter::barTop (edge, height), 39);
    ASSERT_EQ (WexVUMeter::barTop (edge - 0.0001f, height), 40);

    struct Step
    {
        float level;
        bool clip;
        bool repaint;
    };
    const Step steps[] = {
        { 0.0f, false, false },
        { 0.5f, false, true },
        { 0.50004f, false, false },
        // Beyond the smallest change worth a look, but the bar's top stays on its row.
        { 0.49996f, false, false },
        { 0.50006f, false, false },
        { 0.50006f, true, true },
        { 0.50006f, true, false },
        { 0.50006f, false, true },
        { notANumber, false, true },
        { inf, false, false },
        { 0.00004f, false, false },
        { 0.00006f, false, false }, // both below -70 dB: nothing drawn either way
        // A change across a row edge repaints, however small, once it is above the threshold.
        { edge - 0.0001f, false, true },
        { edge + 0.0001f, false, true },
        { edge - 0.00002f, true, true },
        { edge - 0.00002f, false, true },
        // Across the edge by less than the threshold: the bar may stay a row off until it moves on.
        { edge + 0.00002f, false, false },
        { edge + 0.0001f, false, true },
        { edge - 0.0001f, true, true },
        { edge + 0.0001f, true, true }, // a clipping bar still shows its height
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (std::to_string (s.level) + (s.clip ? " clip" : ""));
        bound.publish (s.level, s.clip);
        perFrame.callListeners();
        const int count = repaints.take();
        EXPECT_EQ (count, s.repaint ? 1 : 0);

        // The frame after a repaint is drawn, as the window would.
        if (count > 0)
            draw (bound.meter);
    }
}

TEST (WexVUMeter, ASteadyToneRepaintsOnlyWhenItsBarMoves)
{
    // The real processor's peak ripples along a steady sine: every frame moves the level by more
    // than the threshold, yet the bar's top rarely leaves its row. What is drawn must still match
    // the published level after every frame.
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    PerFrame perFrame;
    WexVUMeter meter (perFrame);
    meter.setProcessCoreCallback (real.core);
    meter.setMeter (-1, 9);
    ASSERT_NE (meter.getMeterValues(), nullptr);
    auto& repaints = RepaintCounter::installOn (meter);

    // An amplitude in the middle of a row, so that the ripple stays inside it.
    const double amplitude = 1.025 * levelAtRowEdge (36, meter.getHeight());
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;
    int frames = 0, levelMoves = 0, painted = 0;
    float drawnLevel = 0.0f;

    for (int frame = 0; frame < 60; ++frame)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto sample = static_cast<float> (amplitude * std::sin (phase));
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
            phase += juce::MathConstants<double>::twoPi * 440.0 / 44100.0;
        }

        real.processor->processBlock (buffer, midi);
        const float level = meter.readLevel();
        perFrame.callListeners();
        ++frames;

        if (std::abs (level - drawnLevel) > 0.00005f)
            ++levelMoves;

        if (repaints.take() > 0)
        {
            ++painted;
            draw (meter);
            drawnLevel = level;
        }

        EXPECT_EQ (WexVUMeter::barTop (drawnLevel, meter.getHeight()), WexVUMeter::barTop (level, meter.getHeight()))
            << frame;
    }

    EXPECT_GT (levelMoves, frames / 2);
    EXPECT_LE (painted, 2);
}

TEST (WexVUMeter, ABoundMeterFollowsTheRecordAndAnUnboundOneDrawsSilence)
{
    PerFrame perFrame;
    FakeProcessor processor;
    auto& record = processor.addMeter (-1, 12);
    record.peak.store (1.0f);
    record.clip.store (1);
    CallbackOnly notModules;

    struct Case
    {
        const char* what;
        ProcessCoreCallback* callback;
        int chain, index;
        LevelMeterRecord* expected;
    };
    const Case cases[] = {
        { "bound", &processor, -1, 12, &record },
        { "no such module", &processor, -1, 13, nullptr },
        { "no processor", nullptr, -1, 12, nullptr },
        { "a callback without modules", &notModules, -1, 12, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WexVUMeter meter (perFrame);
        meter.setSize (10, 50);
        auto& repaints = RepaintCounter::installOn (meter);
        meter.setProcessCoreCallback (c.callback);
        meter.setMeter (c.chain, c.index);
        EXPECT_EQ (meter.getChainId(), c.chain);
        EXPECT_EQ (meter.getModuleIndex(), c.index);
        EXPECT_EQ (meter.getMeterValues(), c.expected);

        // Binding the same module again keeps the same record.
        meter.setMeter (c.chain, c.index);
        EXPECT_EQ (meter.getMeterValues(), c.expected);

        perFrame.callListeners();
        const auto image = draw (meter, probeBackground);
        meter.resetClip();
        meter.mouseDown (widgettest::mouseAt (meter, { 5, 5 }, widgettest::leftButton));

        if (c.expected == nullptr)
        {
            // Silence: no repaint, an empty meter, and clicks and resets do nothing.
            EXPECT_EQ (repaints.take(), 0);
            EXPECT_EQ (countNear (image, meterBackground, { 0, 2, 10, 46 }, 2), 10 * 46);
            EXPECT_FLOAT_EQ (meter.readLevel(), 0.0f);
            EXPECT_FALSE (meter.readClip());
        }
        else
        {
            EXPECT_GE (repaints.take(), 2); // the frame saw the level, the reset the clip
            EXPECT_EQ (countNear (image, clipRed, { 0, 2, 10, 46 }, 2), 10 * 46);
            EXPECT_EQ (record.clip.load(), 0);
        }
    }

    // The meter starts unbound.
    WexVUMeter fresh (perFrame);
    EXPECT_EQ (fresh.getMeterValues(), nullptr);
    EXPECT_EQ (fresh.getChainId(), 0);
    EXPECT_EQ (fresh.getModuleIndex(), 0);
    EXPECT_EQ (fresh.getBounds(), juce::Rectangle<int> (0, 0, 6, 96));
    EXPECT_NE (fresh.getCachedComponentImage(), nullptr);
}

TEST (WexVUMeter, ResetClipClearsOnlyASetFlagAndRepaints)
{
    PerFrame perFrame;
    FakeProcessor processor;
    BoundMeter bound (processor, perFrame, -1, 9);
    auto& repaints = RepaintCounter::installOn (bound.meter);

    struct Case
    {
        bool clip;
        int repaints;
    };
    for (const auto c : { Case { true, 1 }, Case { false, 0 } })
    {
        SCOPED_TRACE (c.clip);
        bound.publish (0.3f, c.clip);
        bound.meter.resetClip();
        EXPECT_EQ (bound.values.clip.load(), 0);
        EXPECT_FLOAT_EQ (bound.values.peak.load(), 0.3f);
        EXPECT_EQ (repaints.take(), c.repaints);
    }
}

TEST (WexVUMeter, AClickClearsTheClipOfThisMeterAndItsLinkedMetersOnly)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> links; // from, to
        int clicked;
        std::string clearedAfter; // one letter per meter: 'c' cleared, 's' still set
    };
    const Case cases[] = {
        { "unlinked", {}, 0, "css" },
        { "linked both ways, click the first", { { 0, 1 }, { 1, 0 } }, 0, "ccs" },
        { "linked both ways, click the second", { { 0, 1 }, { 1, 0 } }, 1, "ccs" },
        { "linked one way, click the target", { { 0, 1 } }, 1, "scs" },
        { "links do not chain", { { 0, 1 }, { 1, 2 } }, 0, "ccs" },
        { "two links", { { 2, 0 }, { 2, 1 } }, 2, "ccc" },
        { "linked to itself", { { 1, 1 } }, 1, "scs" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PerFrame perFrame;
        FakeProcessor processor;
        std::vector<std::unique_ptr<BoundMeter>> meters;

        for (int i = 0; i < 3; ++i)
        {
            meters.push_back (std::make_unique<BoundMeter> (processor, perFrame, -1, 9 + i));
            meters.back()->publish (0.9f, true);
        }

        for (const auto& [from, to] : c.links)
            meters[static_cast<size_t> (from)]->meter.addLinkedMeter (&meters[static_cast<size_t> (to)]->meter);

        meters[0]->meter.addLinkedMeter (nullptr);

        auto& clicked = meters[static_cast<size_t> (c.clicked)]->meter;
        clicked.mouseDown (widgettest::mouseAt (clicked, { 2, 2 }, widgettest::rightButton));

        std::string state;
        for (const auto& m : meters)
            state += m->values.clip.load() == 0 ? 'c' : 's';

        EXPECT_EQ (state, c.clearedAfter);
    }
}

TEST (WexVUMeter, ALinkedMeterThatIsGoneIsSkipped)
{
    PerFrame perFrame;
    FakeProcessor processor;
    BoundMeter first (processor, perFrame, -1, 9);
    auto second = std::make_unique<BoundMeter> (processor, perFrame, -1, 10);
    BoundMeter third (processor, perFrame, -1, 11);
    first.meter.addLinkedMeter (&second->meter);
    first.meter.addLinkedMeter (&third.meter);
    second.reset();

    first.publish (1.0f, true);
    third.publish (1.0f, true);
    first.meter.mouseDown (widgettest::mouseAt (first.meter, { 1, 1 }, widgettest::leftButton));

    EXPECT_EQ (first.values.clip.load(), 0);
    EXPECT_EQ (third.values.clip.load(), 0);
    EXPECT_EQ (perFrame.getListeners().size(), 2u);
}

TEST (WexVUMeter, TheCachedDrawingFollowsAFrameAndAClickInAWindow)
{
    PerFrame perFrame;
    FakeProcessor processor;
    BoundMeter bound (processor, perFrame, -1, 9);
    auto& meter = bound.meter;

    widgettest::TestWindow window (60, 120);
    window.addAndMakeVisible (meter);
    meter.setBounds (20, 10, 6, 96);
    ASSERT_NE (meter.getCachedComponentImage(), nullptr);

    const auto meterPixel = [&] (int y) {
        const auto shot = window.createComponentSnapshot ({ 20, 10, 6, 96 }, false);
        return shot.getPixelAt (3, y);
    };

    bound.publish (0.0f, false);
    perFrame.callListeners();
    EXPECT_EQ (meterPixel (90), meterBackground);

    // A clip shows solid red from the next frame on.
    bound.publish (dbToGain (-20.0f), true);
    perFrame.callListeners();
    EXPECT_EQ (meterPixel (90), clipRed);
    EXPECT_EQ (meterPixel (30), meterBackground);

    // A click on the meter in the window clears it; the bar returns to its gradient.
    window.mouse ({ 23, 50 }, widgettest::leftButton);
    window.mouse ({ 23, 50 }, widgettest::noButtons);
    EXPECT_TRUE (pumpUntil ([&] { return bound.values.clip.load() == 0; }));
    EXPECT_TRUE (isNear (meterPixel (95), green, 8));
    EXPECT_NE (meterPixel (90), clipRed);
}

TEST (WexVUMeter, ShowsTheRealProcessorsLevelDecayAndClip)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);

    PerFrame perFrame;
    WexVUMeter left (perFrame), right (perFrame);
    auto& repaints = RepaintCounter::installOn (left);

    for (auto* m : { &left, &right })
    {
        m->setProcessCoreCallback (real.core);
        m->setMeter (-1, m == &left ? 9 : 10);
        ASSERT_NE (m->getMeterValues(), nullptr);
    }

    left.addLinkedMeter (&right);
    right.addLinkedMeter (&left);

    // A steady input drives the peak up at once; silence lets it fall block by block.
    real.process (0.5f);
    perFrame.callListeners();
    EXPECT_EQ (repaints.take(), 1);
    draw (left);
    const float loud = left.readLevel();
    EXPECT_GT (loud, 0.1f);
    EXPECT_FALSE (left.readClip());

    float previous = loud;
    int previousTop = WexVUMeter::barTop (loud, 96);

    for (int block = 0; block < 12; ++block)
    {
        SCOPED_TRACE (block);
        real.process (0.0f);
        perFrame.callListeners();
        EXPECT_EQ (repaints.take(), 1);
        draw (left);

        const float now = left.readLevel();
        EXPECT_LT (now, previous);
        EXPECT_GE (WexVUMeter::barTop (now, 96), previousTop);
        previous = now;
        previousTop = WexVUMeter::barTop (now, 96);
    }

    EXPECT_LT (previous, loud * 0.7f);

    // Samples above full scale raise the clip on both channels; a click on one clears both, and
    // the module's hold does not raise it again without new clipping.
    real.process (1.5f);
    perFrame.callListeners();
    EXPECT_TRUE (left.readClip());
    EXPECT_TRUE (right.readClip());
    EXPECT_EQ (repaints.take(), 1);
    EXPECT_EQ (countNear (draw (left), clipRed, { 0, 2, 6, 92 }, 2), 6 * 92);

    left.mouseDown (widgettest::mouseAt (left, { 3, 40 }, widgettest::leftButton));
    EXPECT_FALSE (left.readClip());
    EXPECT_FALSE (right.readClip());

    real.process (0.0f);
    perFrame.callListeners();
    EXPECT_FALSE (left.readClip());
    EXPECT_FALSE (right.readClip());
}

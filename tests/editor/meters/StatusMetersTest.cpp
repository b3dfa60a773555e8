/*
 * Tests the CPU-load and voice-count meters, their shared icon-and-text layout and font, and the
 * registration of these two meters and the VU meter as widget types. Each meter is a listener on a
 * PerFrame list. A test stores a value in AudioState or a FakeProcessor, calls callListeners once
 * as one frame, and then checks the shown value, the text and how many repaints that frame asked
 * for. Drawing tests paint onto white and probe for ink-coloured pixels. The last test repeats the
 * checks against a real processor core.
 */
#include "core/params/UsesParametersRegistry.h"
#include "editor/meters/CPUMeterWidget.h"
#include "editor/meters/MeterTypes.h"
#include "editor/meters/PolyMeterWidget.h"
#include "editor/meters/StatusMeterPainter.h"
#include "editor/meters/WexVUMeter.h"
#include "editor/widgets/WidgetFactory.h"
#include "storage/packages/FontHolder.h"
#include "tests/editor/meters/MeterTestSupport.h"
#include "tests/editor/widgets/WidgetTestDoubles.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

using namespace metertest;

namespace
{
// Drawing onto opaque white means any pixel that is not white was painted by the meter; ink is the
// colour the icon and text are expected to be near.
const juce::Colour white { 0xffffffff };
const juce::Colour ink { 0xff202020 };
// NaN and both infinities check that a non-finite load is shown as 0 rather than clamped to 100.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** The leftmost and rightmost columns of dark pixels inside an area, or (-1, -1) when none. */
std::pair<int, int> darkColumns (const juce::Image& image, juce::Rectangle<int> area)
{
    // Both stay -1 when no column in the area has a dark pixel, which callers read as "no text
    // drawn".
    int left = -1, right = -1;

    // Columns are scanned left to right, each as a 1-wide strip over the area's full height; left
    // is set at the first column with a pixel darker than 0.5, and right moves to every later hit,
    // so it ends on the last one.
    for (int x = area.getX(); x < area.getRight(); ++x)
        if (countDarker (image, 0.5f, { x, area.getY(), 1, area.getHeight() }) > 0)
        {
            if (left < 0)
                left = x;
            right = x;
        }

    return { left, right };
}
} // namespace

TEST (CPUMeterWidget, ShowsTheLoadTruncatedAndKeptWithinItsRange)
{
    struct Case
    {
        float load;
        int percent;
    };
    // The percentage is truncated, not rounded, then clamped to 0..100: 12.9 gives 12, 0.999 gives
    // 0, 150 and 3e9 give 100, -3.5 gives 0, and +inf gives 0 like NaN.
    const Case cases[] = { { 12.9f, 12 },     { 12.2f, 12 },   { 0.0f, 0 },     { 0.999f, 0 }, { 1.0f, 1 },
                           { 99.99f, 99 },    { 100.0f, 100 }, { 150.0f, 100 }, { -3.5f, 0 },  { 3.0e9f, 100 },
                           { notANumber, 0 }, { inf, 0 },      { -inf, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.load);
        EXPECT_EQ (CPUMeterWidget::percentFor (c.load), c.percent);

        // A fresh meter per case keeps the previous case's shown value from affecting this one.
        PerFrame perFrame;
        AudioState state;
        CPUMeterWidget meter (perFrame, state);
        state.cpuLoad.store (c.load);
        perFrame.callListeners();
        EXPECT_EQ (meter.getShownValue(), c.percent);
        EXPECT_EQ (meter.getText(), juce::String (c.percent) + "%");
    }
}

TEST (CPUMeterWidget, RepaintsOnlyWhenTheShownNumberChanges)
{
    PerFrame perFrame;
    AudioState state;
    CPUMeterWidget meter (perFrame, state);
    auto& repaints = RepaintCounter::installOn (meter);

    struct Step
    {
        float load;
        bool repaint;
        const char* text;
    };
    // Repaints follow the truncated number, not the raw load: 12.2 shows 12 and repaints, while
    // 12.8 and 12.9 still show 12 and do not. NaN drops 13 to 0 and repaints; 250 clamps to the
    // 100 already shown.
    const Step steps[] = { { 0.4f, false, "0%" },      { 12.2f, true, "12%" }, { 12.8f, false, "12%" },
                           { 12.9f, false, "12%" },    { 13.0f, true, "13%" }, { 13.0f, false, "13%" },
                           { notANumber, true, "0%" }, { 0.5f, false, "0%" },  { 100.0f, true, "100%" },
                           { 250.0f, false, "100%" } };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.load);
        state.cpuLoad.store (s.load);
        perFrame.callListeners();
        // take returns and clears the count, so each step sees only its own frame's repaints.
        EXPECT_EQ (repaints.take(), s.repaint ? 1 : 0);
        EXPECT_EQ (meter.getText(), s.text);
    }
}

TEST (PolyMeterWidget, FollowsTheVoiceCountAndRepaintsOnlyOnChange)
{
    PerFrame perFrame;
    FakeProcessor processor;
    PolyMeterWidget meter (perFrame);
    auto& repaints = RepaintCounter::installOn (meter);

    // Not wired yet: nothing to count, nothing to repaint.
    perFrame.callListeners();
    EXPECT_EQ (meter.getShownValue(), 0);
    EXPECT_EQ (repaints.take(), 0);

    // Until a processor is set the meter shows 0; from here it reads the fake's voices on each
    // frame.
    meter.setProcessCoreCallback (&processor);

    struct Step
    {
        int voices;
        bool repaint;
    };
    // A repaint happens only when the count differs from the one shown before: 0→3, 3→5 and 5→0,
    // but not on a repeat.
    const Step steps[] = { { 0, false }, { 3, true }, { 3, false }, { 5, true }, { 0, true }, { 0, false } };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.voices);
        processor.voices = s.voices;
        perFrame.callListeners();
        EXPECT_EQ (repaints.take(), s.repaint ? 1 : 0);
        EXPECT_EQ (meter.getShownValue(), s.voices);
        EXPECT_EQ (meter.getText(), juce::String (s.voices));
    }
}

// Each meter adds one listener when built and removes it when destroyed; calling the list
// afterwards must reach neither meter.
TEST (StatusMeters, LeaveTheFrameListWhenDestroyed)
{
    PerFrame perFrame;
    AudioState state;

    {
        CPUMeterWidget cpu (perFrame, state);
        PolyMeterWidget poly (perFrame);
        EXPECT_EQ (perFrame.getListeners().size(), 2u);
    }

    EXPECT_TRUE (perFrame.getListeners().empty());
    perFrame.callListeners();
}

// The icon box is offset by the inset and sized min(iconWidth, size − 2 × inset), floored at 0: a
// 21-wide CPU meter gets 21 − 4 = 17. The text area always starts at x 22 and takes the remaining
// width, floored at 0: 52 − 22 = 30.
TEST (StatusMeterLayout, PlacesIconAndTextByWidth)
{
    struct Case
    {
        const char* what;
        int inset, iconWidth, w, h;
        juce::Rectangle<int> icon, text;
    };
    // The CPU meter insets its icon by 2 and makes it 18 wide, the voice meter by 3 and 16.
    const Case cases[] = {
        { "cpu wide", 2, 18, 52, 22, { 2, 2, 18, 18 }, { 22, 0, 30, 22 } },
        { "cpu just wide enough", 2, 18, 22, 22, { 2, 2, 18, 18 }, { 22, 0, 0, 22 } },
        { "cpu narrow", 2, 18, 21, 22, { 2, 2, 17, 18 }, { 22, 0, 0, 22 } },
        { "cpu 20 wide", 2, 18, 20, 22, { 2, 2, 16, 18 }, { 22, 0, 0, 22 } },
        { "cpu too narrow for an icon", 2, 18, 3, 22, { 2, 2, 0, 18 }, { 22, 0, 0, 22 } },
        { "cpu too low for an icon", 2, 18, 52, 3, { 2, 2, 18, 0 }, { 22, 0, 30, 3 } },
        { "voices wide", 3, 16, 40, 22, { 3, 3, 16, 16 }, { 22, 0, 18, 22 } },
        { "voices 20 wide", 3, 16, 20, 22, { 3, 3, 14, 16 }, { 22, 0, 0, 22 } },
        { "voices tiny", 3, 16, 5, 5, { 3, 3, 0, 0 }, { 22, 0, 0, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = StatusMeterLayout::forBounds ({ 0, 0, c.w, c.h }, c.inset, c.iconWidth);
        EXPECT_EQ (layout.iconBox, c.icon);
        EXPECT_EQ (layout.textArea.getWidth(), c.text.getWidth());

        // A zero-width text area is checked by width only.
        if (! c.text.isEmpty())
        {
            EXPECT_EQ (layout.textArea, c.text);
        }
    }

    // The layout follows the bounds' origin.
    EXPECT_EQ (StatusMeterLayout::forBounds ({ 10, 5, 52, 22 }, 2, 18).iconBox, juce::Rectangle<int> (12, 7, 18, 18));
    EXPECT_EQ (StatusMeterLayout::forBounds ({ 10, 5, 52, 22 }, 2, 18).textArea, juce::Rectangle<int> (32, 5, 30, 22));
}

TEST (StatusMeters, DrawTheIconInItsBoxAndTheNumberBesideIt)
{
    PerFrame perFrame;
    AudioState state;
    FakeProcessor processor;
    CPUMeterWidget cpu (perFrame, state);
    PolyMeterWidget poly (perFrame);
    poly.setProcessCoreCallback (&processor);

    struct Case
    {
        const char* what;
        juce::Component* meter;
        int width;
        float load;
        int voices;
        juce::Rectangle<int> iconBox;
        bool text;
    };
    const Case cases[] = {
        { "cpu 7%", &cpu, 60, 7.5f, 0, { 2, 2, 18, 18 }, true },
        { "cpu 100%", &cpu, 60, 100.0f, 0, { 2, 2, 18, 18 }, true },
        { "cpu 20 wide", &cpu, 20, 55.0f, 0, { 2, 2, 16, 18 }, false },
        { "voices 4", &poly, 40, 0.0f, 4, { 3, 3, 16, 16 }, true },
        { "voices 20 wide", &poly, 20, 0.0f, 5, { 3, 3, 14, 16 }, false },
    };

    // Each drawn case's rightmost text column is kept by name so widths can be compared after the
    // loop.
    std::map<juce::String, int> textRight;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.meter->setSize (c.width, 22);
        state.cpuLoad.store (c.load);
        processor.voices = c.voices;
        perFrame.callListeners();

        const auto image = draw (*c.meter, white);
        // The first 22 columns hold only the icon, since the text area starts at x 22.
        const auto iconColumn = juce::Rectangle<int> (0, 0, 22, 22);

        // The icon is drawn in the meters' ink and stays inside its box.
        EXPECT_GT (countNear (image, ink, c.iconBox, 8), 10);
        // The union leaves the box unchanged only if every non-white pixel in the icon column lies
        // inside it.
        EXPECT_EQ (boundsNotOfColour (image.getClippedImage (iconColumn), white).getUnion (c.iconBox), c.iconBox);

        // Width is floored at 0, so a 20-wide meter scans an empty area and gets (-1, -1).
        const auto [left, right] = darkColumns (image, { 22, 0, std::max (0, c.width - 22), 22 });

        if (c.text)
        {
            // The text starts after the one-unit gap and is drawn left-aligned.
            EXPECT_GE (left, 23);
            EXPECT_LT (left, 27);
            EXPECT_GT (countNear (image, ink, { 22, 0, c.width - 22, 22 }, 8), 0);
            textRight[c.what] = right;
        }
        else
        {
            // At widths of 22 or less the text area is empty, so nothing dark may appear beside
            // the icon.
            EXPECT_EQ (left, -1);
        }
    }

    // "100%" reaches further right than "7%".
    EXPECT_GT (textRight["cpu 100%"], textRight["cpu 7%"] + 8);

    // The numbers are set in the packaged regular typeface at 11 points.
    const auto font = statusMeterFont();
    // The font comes from statusMeterFont and must use the packaged regular typeface.
    EXPECT_NEAR (font.getHeightInPoints(), 11.0f, 0.01f);
    EXPECT_EQ (font.getTypefaceName(), FontHolder::getInstance()->getRegularTypeface().getTypefaceName());
}

TEST (MeterTypes, TheFactoryMakesEachMeterUnderItsTypeWithItsServices)
{
    using namespace widgetdoubles;
    PerFrame perFrame;
    AudioState state;
    FakeProcessor processor;
    Reader reader;
    Changer changer;
    Commands commands;
    Actions actions;
    Undo undo;
    UsesParametersRegistry parameters;
    WidgetTypeRegistry types;
    WidgetFactory factory;

    // The meter makers are bound to this frame list and audio state, so every meter the factory
    // builds is driven by them.
    registerMeterTypes (types, perFrame, state);
    factory.init (nullptr, &types, &parameters, &changer, &reader, &commands, &processor, &undo, &actions);

    EXPECT_EQ (CPUMeterWidget::typeId, 5);
    EXPECT_EQ (WexVUMeter::typeId, 6);
    EXPECT_EQ (PolyMeterWidget::typeId, 8);

    for (int type : { 5, 6, 8 })
        EXPECT_TRUE (types.hasBoundMaker (type)) << type;

    // The VU meter below binds to this record, published by the fake under chain -1, module 9.
    auto& levels = processor.addMeter (-1, 9);
    // The last coordinates passed to create become the widget's position, as the position and
    // bounds checks below show.
    std::unique_ptr<Widget> cpu (factory.create (nullptr, 5, 30000, {}, 4, 6, true));
    std::unique_ptr<Widget> vu (factory.create (nullptr, 6, 30001, {}, 75, 36, true));
    std::unique_ptr<Widget> poly (factory.create (nullptr, 8, 30002, {}, 0, 0, true));

    auto* cpuMeter = dynamic_cast<CPUMeterWidget*> (cpu.get());
    auto* vuMeter = dynamic_cast<WexVUMeter*> (vu.get());
    auto* polyMeter = dynamic_cast<PolyMeterWidget*> (poly.get());
    ASSERT_NE (cpuMeter, nullptr);
    ASSERT_NE (vuMeter, nullptr);
    ASSERT_NE (polyMeter, nullptr);

    // Each meter is driven by the frame list bound into its maker and reads its own source.
    EXPECT_EQ (perFrame.getListeners().size(), 3u);
    EXPECT_EQ (cpu->getPosition(), juce::Point<int> (4, 6));
    // The VU meter takes a 6 × 96 size at its given position.
    EXPECT_EQ (vu->getBounds(), juce::Rectangle<int> (75, 36, 6, 96));

    state.cpuLoad.store (42.7f);
    processor.voices = 5;
    // Binding to chain -1, module 9 must resolve to the very record added above.
    vuMeter->setMeter (-1, 9);
    EXPECT_EQ (vuMeter->getMeterValues(), &levels);
    levels.peak.store (0.5f);
    perFrame.callListeners();

    // 42.7 is truncated to 42.
    EXPECT_EQ (cpuMeter->getText(), "42%");
    EXPECT_EQ (polyMeter->getText(), "5");
    EXPECT_FLOAT_EQ (vuMeter->readLevel(), 0.5f);

    // Destroying each widget removes its listener, and the factory no longer finds it by id.
    cpu.reset();
    vu.reset();
    poly.reset();
    EXPECT_TRUE (perFrame.getListeners().empty());
    EXPECT_EQ (factory.findWidget (30000), nullptr);
}

TEST (StatusMeters, ShowTheRealProcessorsLoadAndVoices)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);

    PerFrame perFrame;
    // This CPU meter reads the core's own audio state rather than a separate AudioState.
    CPUMeterWidget cpu (perFrame, real.core->getAudioState());
    PolyMeterWidget poly (perFrame);
    poly.setProcessCoreCallback (real.core);

    for (int i = 0; i < 8; ++i)
        real.process (0.25f);

    perFrame.callListeners();
    // The measured load varies between runs, so the expected value is computed from whatever the
    // core stored.
    EXPECT_EQ (cpu.getShownValue(), CPUMeterWidget::percentFor (real.core->getAudioState().cpuLoad.load()));
    EXPECT_EQ (poly.getShownValue(), real.core->getNumActiveVoices());

    // The meter reads the state the core publishes, whatever wrote it.
    real.core->getAudioState().cpuLoad.store (63.4f);
    perFrame.callListeners();
    EXPECT_EQ (cpu.getText(), "63%");
}

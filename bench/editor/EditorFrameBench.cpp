// Cost of the editor frame: one frame tick when nothing changed (what the editor costs while it
// sits open) and one full repaint with the software renderer at scale 1 and 2. The body holds a
// layout of bound controls and panels of about the density of the product's editor.

#include "bench/support/GuiBenchMain.h"
#include "core/params/ParameterReader.h"
#include "core/params/UsesParameters.h"
#include "core/plugin/PluginCore.h"
#include "editor/frame/EditorBase.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetFactory.h"
#include "toolkit/perframe/PerFrame.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The fixture casts the returned processor to PluginCore by reference, so anything else throws
// std::bad_cast there.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
/** The frame budget: the editor draws about 30 frames per second. */
constexpr double frameSeconds = 0.033;

// Type ids under which the editor's registry creates the two widget classes below.
constexpr int panelType = 200;
constexpr int knobType = 201;

/** A shaded panel with a caption. */
class Panel : public Widget
{
public:
    // The panels are placed 282 px apart, which leaves 12 px between neighbours.
    Panel() { setSize (270, 200); }

    void paint (juce::Graphics& g) override
    {
        // Inset by 2 px so the 1.5 px outline stays inside the bounds.
        const auto area = getLocalBounds().toFloat().reduced (2.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2d3a), 0.0f, 0.0f, juce::Colour (0xff1d1e27), 0.0f,
                                                 area.getBottom(), false));
        g.fillRoundedRectangle (area, 8.0f);
        g.setColour (juce::Colour (0xff565680));
        g.drawRoundedRectangle (area, 8.0f, 1.5f);
        g.setColour (juce::Colours::white);
        g.setFont (15.0f);
        g.drawText ("Voice", area.withHeight (24.0f), juce::Justification::centred);
    }
};

/** A bound rotary: arc, pointer and value text; polls a meter value once per frame. */
class Knob : public Widget, public UsesParameters, public PerFrame::Listener
{
public:
    // The top 56 px square holds the dial and the bottom 14 px hold the value text.
    Knob() { setSize (56, 70); }
    ~Knob() override
    {
        // The listener is removed only if attach was called.
        if (perFrame != nullptr)
            perFrame->removeListener (this);
    }

    void init() override
    {
        // Starts from the parameter's current value when a reader is available.
        if (auto* parameters = getParameterReader())
            value = parameters->getValue (getParameterIndex());
    }

    void attach (PerFrame& frames)
    {
        perFrame = &frames;
        perFrame->addListener (this);
    }

    void parameterChanged (int, float newValue) override
    {
        // Tiny differences are ignored, so an unchanged value never asks for a repaint.
        if (std::abs (newValue - value) > 1.0e-6f)
        {
            value = newValue;
            repaint();
        }
    }

    void onFrame() override
    {
        // A meter that did not move: nothing to draw.
        if (polled != shownMeter)
        {
            shownMeter = polled;
            repaint();
        }
    }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().removeFromTop (56.0f).reduced (4.0f);
        const auto centre = area.getCentre();
        const auto radius = area.getWidth() * 0.5f;
        const auto start = juce::MathConstants<float>::pi * 1.2f;
        // The dial spans 1.6π starting at 1.2π; value 0.5 ends at 2.0π, the middle of the sweep.
        const auto end = start + value * juce::MathConstants<float>::pi * 1.6f;

        g.setColour (juce::Colour (0xff101015));
        g.fillEllipse (area);
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius - 3.0f, radius - 3.0f, 0.0f, start,
                           start + juce::MathConstants<float>::pi * 1.6f, true);
        g.setColour (juce::Colour (0xff3a3c4a));
        g.strokePath (arc, juce::PathStrokeType (3.0f));
        juce::Path valueArc;
        valueArc.addCentredArc (centre.x, centre.y, radius - 3.0f, radius - 3.0f, 0.0f, start, end, true);
        g.setColour (juce::Colour (0xff64b5f6));
        g.strokePath (valueArc, juce::PathStrokeType (3.0f));
        g.setColour (juce::Colours::white);
        // The pointer runs from the centre to a point 8 px inside the radius, at the value's
        // angle.
        g.drawLine (juce::Line<float> (centre, centre.getPointOnCircumference (radius - 8.0f, end)), 2.0f);
        g.setFont (12.0f);
        // Two decimals, drawn in the bottom 14 px strip.
        g.drawText (juce::String (value, 2), getLocalBounds().removeFromBottom (14), juce::Justification::centred);
    }

private:
    PerFrame* perFrame = nullptr;
    float value = 0.0f;
    float polled = 0.0f;
    float shownMeter = 0.0f;
};

class BenchEditor : public EditorBase
{
public:
    explicit BenchEditor (PluginCore& coreToEdit) : EditorBase (coreToEdit, nullptr, {})
    {
        // Both types are registered before the loops below create widgets of them.
        getTypeRegistry().registerPlainType<Panel> (panelType);
        getTypeRegistry().registerPlainType<Knob> (knobType);

        // Six panels of eight knobs, each knob bound to its own parameter.
        int parameter = 0;
        for (int p = 0; p < 6; ++p)
        {
            const auto panelId = 20001 + p;
            // Three columns and two rows: panel 4 sits at x = 10 + 282 = 292, y = 40 + 290 = 330.
            createChildWidget (&getBody(), panelType, panelId, {}, 10 + (p % 3) * 282, 40 + (p / 3) * 290);

            for (int k = 0; k < 8; ++k)
            {
                // Each knob is placed inside its panel and bound to the next index, so the 48
                // knobs cover parameters 0 to 47; knob 5 lands at x = 74, y = 110.
                auto* knob = dynamic_cast<Knob*> (createWidget (panelId, knobType, getWidgetFactory().nextWidgetId(),
                                                                { parameter++ }, 12 + (k % 4) * 62, 30 + (k / 4) * 80));
                // A failed cast gives null, and then the knob is not attached to the frame
                // updates.
                if (knob != nullptr)
                    knob->attach (getPerFrame());
            }
        }

        // The benchmark runs no message loop: the frame timer never fires, ticks are called by hand.
        restoreUiScale();
    }

    // Stops the frame timer during teardown.
    ~BenchEditor() override { stopFrameTimer(); }

    // The benchmark handles no commands and ignores parameter and document notifications.
    bool handleProductCommand (int, int) override { return false; }
    void onParameterChanged (int, float) override {}
    void onDocumentChanged() override {}
};

struct Fixture
{
    Fixture()
    {
        // The processor comes first, because the editor is given a reference to it.
        processor.reset (createPluginFilter());
        editor = std::make_unique<BenchEditor> (dynamic_cast<PluginCore&> (*processor));
    }

    ~Fixture()
    {
        // The editor goes first, since it refers to the processor.
        editor.reset();
        processor.reset();
    }

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<BenchEditor> editor;
};

/** Made on first use and torn down by main while JUCE still runs. */
std::unique_ptr<Fixture> sharedFixture;

Fixture& fixture()
{
    // Built lazily on the first call, before any timed loop, and shared by both benchmarks.
    if (sharedFixture == nullptr)
        sharedFixture = std::make_unique<Fixture>();
    return *sharedFixture;
}

void BM_FrameTickIdle (benchmark::State& state)
{
    auto& editor = *fixture().editor;
    // A previous benchmark may have left another scale on the shared editor.
    editor.setUiScale (1.0);

    for (auto _ : state)
        editor.timerCallback();

    state.counters["frameListeners"] = static_cast<double> (editor.getPerFrame().getListeners().size());
    // The frame budget over one tick's cost: a 33 µs tick gives 1000.
    state.counters["rtf"] = benchmark::Counter (frameSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FullRepaintSoftware (benchmark::State& state)
{
    auto& editor = *fixture().editor;
    // The scale comes first, so the image below takes the editor's size at that scale.
    editor.setUiScale (static_cast<double> (state.range (0)));
    // Created cleared and reused by every iteration; only painting into it is measured.
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }

    // Put back to 1 so later runs on the shared editor start from the same state.
    editor.setUiScale (1.0);
    state.counters["pixels"] = static_cast<double> (image.getWidth() * image.getHeight());
    state.counters["rtf"] = benchmark::Counter (frameSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_FrameTickIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FullRepaintSoftware)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The fixture is torn down in this callback, while JUCE is still running.
    return runGuiBenchmarks (argc, argv, "pellin-editor-bench", [] { sharedFixture.reset(); });
}

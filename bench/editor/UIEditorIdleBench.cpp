// What the product's editor costs while it sits open and nothing changes: its frame timer's tick
// over a real processor, as a share of one core at the editor's 30 frames per second. The
// benchmark runs no message loop and the editor has no window, so the figure is the tick's own
// work (parameter polling, broadcasts, per-frame listeners) without the repaints it may ask for.

#include "bench/support/GuiBenchMain.h"
#include "core/plugin/PluginCore.h"
#include "editor/product/UIEditor.h"
#include "toolkit/perframe/PerFrame.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr double framesPerSecond = 30.0;

struct Fixture
{
    Fixture()
    {
        processor.reset (createPluginFilter());
        processor->prepareToPlay (48000.0, 512);
        auto& core = dynamic_cast<PluginCore&> (*processor);
        editor = std::make_unique<UIEditor> (core, &core.getInstanceLog());
    }

    ~Fixture()
    {
        editor.reset();
        processor->releaseResources();
        processor.reset();
    }

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<UIEditor> editor;
};

std::unique_ptr<Fixture> sharedFixture;

void BM_UIEditorIdleFrames (benchmark::State& state)
{
    if (sharedFixture == nullptr)
        sharedFixture = std::make_unique<Fixture>();
    auto& editor = *sharedFixture->editor;

    // The first ticks settle what the editor shows; the idle cost is what follows.
    for (int i = 0; i < 60; ++i)
        editor.timerCallback();

    // One iteration is one second of frames.
    const auto frames = static_cast<int> (framesPerSecond);
    double busySeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
            editor.timerCallback();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        busySeconds += spent.count();
        state.SetIterationTime (spent.count());
    }

    // Seconds of work per second of frames, as percent of one core, and its inverse.
    const auto seconds = static_cast<double> (state.iterations());
    state.counters["corePercent"] = busySeconds > 0.0 ? 100.0 * busySeconds / seconds : 0.0;
    state.counters["rtf"] = busySeconds > 0.0 ? seconds / busySeconds : 0.0;
    state.counters["frameListeners"] = static_cast<double> (editor.getPerFrame().getListeners().size());
}
} // namespace

BENCHMARK (BM_UIEditorIdleFrames)->UseManualTime()->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    return runGuiBenchmarks (argc, argv, "pellin-uieditor-bench", [] { sharedFixture.reset(); });
}

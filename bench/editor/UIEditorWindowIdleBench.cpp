// What the product's editor costs while it sits open on screen: the real editor over a real
// processor, in a real window drawn by the window's own software renderer (the editor's default),
// with a blocking message loop running for several seconds (10, or PELLIN_IDLE_SECONDS) at the
// editor's frame rate.
//
// Counters: corePercent, the message thread's CPU time over the wall time as percent of one core,
// painting included (rtf is its inverse, wall time over CPU time); paintPercent, the part of it
// spent inside paint passes; paintsPerSecond and paintedPixelsPerSecond (bounding box of each
// pass); processCorePercent, every thread of the process but the audio feeder (JUCE's timer
// thread among them). The X server's own work is not counted.
//
// Cases: the processor silent and untouched, or fed a sine at real-time pace from an audio thread
// so that the meters and the pitch tracker move; as a plug-in or as the stand-alone program; with
// the XY pad or with the tracking page and one diatonic voice. PELLIN_IDLE_VERBOSE=1 lists the
// innermost components inside the repainted regions. Run it on a display:
//   scripts/with-display.sh build/bench/editor/uieditor_window_idle_bench

#include "bench/support/GuiBenchMain.h"
#include "core/params/ParameterChanger.h"
#include "core/params/ParameterReader.h"
#include "core/plugin/PluginCore.h"
#include "editor/product/UIEditor.h"
#include "processor/params/ParameterIndex.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/windows/DisplayErrors.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <X11/Xlib.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace juce
{
// The message loop's own step: waits for the next event and dispatches it. runDispatchLoopUntil
// would poll the queue every millisecond instead of waiting, a cost the program never has.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

/** Runs the message loop as the program's own loop does, blocking until each next event, for the
    given time; the editor's frame timer wakes it at least every frame. */
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** How long each case lets the message loop run; PELLIN_IDLE_SECONDS overrides the default. */
int runSeconds()
{
    const char* text = std::getenv ("PELLIN_IDLE_SECONDS");
    const int seconds = text != nullptr ? std::atoi (text) : 0;
    return seconds > 0 ? seconds : 10;
}

/** The product's look, noting the message thread's CPU time when a paint pass begins: the window
    peer asks the window's look for the pass's graphics context first. The editor sets no look of
    its own, so it draws exactly as under the default instance. */
class PassTimingLook : public WexLookAndFeel
{
public:
    std::unique_ptr<juce::LowLevelGraphicsContext>
    createGraphicsContext (const juce::Image& imageToRenderOn, juce::Point<int> origin,
                           const juce::RectangleList<int>& region) override
    {
        passStart = threadCpuSeconds();
        return WexLookAndFeel::createGraphicsContext (imageToRenderOn, origin, region);
    }

    double passStart = 0.0;
};

/** The desktop window that holds the editor. Every paint pass of the window ends in
    paintOverChildren, whose clip is the region the pass repaints: the window counts passes and
    their area, and names the innermost components inside that region. */
class CountingWindow : public juce::Component
{
public:
    explicit CountingWindow (juce::AudioProcessorEditor& editorToShow) : editor (editorToShow)
    {
        // Deleted at shut-down with the other looks, after the window.
        look = new PassTimingLook();
        setLookAndFeel (look);
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~CountingWindow() override
    {
        removeChildComponent (&editor);
        setLookAndFeel (nullptr);
    }

    void resized() override { editor.setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void paintOverChildren (juce::Graphics& g) override
    {
        if (! counting)
            return;

        ++passes;
        paintSeconds += threadCpuSeconds() - look->passStart;
        area += static_cast<double> (g.getClipBounds().getWidth()) * g.getClipBounds().getHeight();

        if (attribute)
            attributeTo (g, *this);
    }

    void startCounting()
    {
        passes = 0;
        paintSeconds = 0.0;
        area = 0.0;
        painted.clear();
        counting = true;
    }

    void stopCounting() { counting = false; }

    int passes = 0;
    double paintSeconds = 0.0;
    double area = 0.0;
    bool attribute = false;
    std::map<std::string, int> painted;

private:
    /** Counts the innermost showing components whose area the pass repaints. Returns whether
        the component's area is repainted at all. */
    bool attributeTo (juce::Graphics& g, juce::Component& c)
    {
        if (! c.isShowing())
            return false;

        const auto onWindow = getLocalArea (&c, c.getLocalBounds());

        if (! g.clipRegionIntersects (onWindow))
            return false;

        bool anyChild = false;

        for (auto* child : c.getChildren())
            anyChild = attributeTo (g, *child) || anyChild;

        if (! anyChild)
        {
            auto name = std::string (typeid (c).name());
            if (c.getName().isNotEmpty())
                name += " '" + c.getName().toStdString() + "'";
            ++painted[name];
        }

        return true;
    }

    juce::AudioProcessorEditor& editor;
    PassTimingLook* look = nullptr;
    bool counting = false;
};

/** Feeds the processor a stereo sine in blocks at real-time pace, as an audio device would. */
class AudioFeeder
{
public:
    explicit AudioFeeder (juce::AudioProcessor& processorToFeed) : processor (processorToFeed)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioFeeder()
    {
        running = false;
        thread.join();
    }

    double cpuSeconds() const noexcept { return cpu.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = static_cast<float> (0.3 * std::sin (phase));
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 440.0 / sampleRate,
                                   juce::MathConstants<double>::twoPi);
            }

            midi.clear();
            processor.processBlock (buffer, midi);
            cpu = threadCpuSeconds();
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<double> cpu { 0.0 };
    std::thread thread;
};

void BM_UIEditorOnScreen (benchmark::State& state)
{
    const bool withAudio = state.range (0) != 0;
    const bool standalone = state.range (1) != 0;
    const bool tracking = state.range (2) != 0;
    const int seconds = runSeconds();

    juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                             : juce::AudioProcessor::wrapperType_VST);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    auto& core = dynamic_cast<PluginCore&> (*processor);
    auto editor = std::make_unique<UIEditor> (core, &core.getInstanceLog());
    if (tracking)
    {
        // The tracking page in place of the XY pad, and one diatonic voice so that it draws what
        // the tracker hears.
        auto& reader = static_cast<ParameterReader&> (core);
        auto& changer = static_cast<ParameterChanger&> (core);
        const auto choice = [&reader] (int index, int c) {
            return static_cast<float> (c) / static_cast<float> (std::max (1, reader.getNumSteps (index) - 1));
        };
        changer.setValueNotifyingHost (ParameterIndex::bottomPanel, 1.0f);
        const auto shiftMode = static_cast<int> (VoiceParameter::shiftMode);
        changer.setValueNotifyingHost (shiftMode, choice (shiftMode, 2));
    }

    auto window = std::make_unique<CountingWindow> (*editor);
    window->attribute = std::getenv ("PELLIN_IDLE_VERBOSE") != nullptr;
    // The display's errors kept as the deliverables keep them, its pictures' memory included.
    DisplayErrors::keepToDisplay();

    std::unique_ptr<AudioFeeder> feeder;
    if (withAudio)
        feeder = std::make_unique<AudioFeeder> (*processor);

    // The window appears, draws itself whole and the meters settle before anything is counted.
    runMessageLoop (1500);

    double wallSeconds = 0.0, threadSeconds = 0.0, processSeconds = 0.0, audioSeconds = 0.0;

    for (auto _ : state)
    {
        window->startCounting();
        const auto audioStart = feeder != nullptr ? feeder->cpuSeconds() : 0.0;
        const auto processStart = processCpuSeconds();
        const auto threadStart = threadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();

        runMessageLoop (seconds * 1000);

        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        threadSeconds += threadCpuSeconds() - threadStart;
        processSeconds += processCpuSeconds() - processStart;
        audioSeconds += feeder != nullptr ? feeder->cpuSeconds() - audioStart : 0.0;
        wallSeconds += wall.count();
        window->stopCounting();
        state.SetIterationTime (wall.count());
    }

    feeder.reset();

    // The message thread's share of one core, and wall time over its CPU time; the process
    // figure leaves out the audio thread's own work.
    state.counters["corePercent"] = 100.0 * threadSeconds / wallSeconds;
    state.counters["rtf"] = threadSeconds > 0.0 ? wallSeconds / threadSeconds : 0.0;
    state.counters["processCorePercent"] = 100.0 * (processSeconds - audioSeconds) / wallSeconds;
    state.counters["paintsPerSecond"] = window->passes / wallSeconds;
    state.counters["paintPercent"] = 100.0 * window->paintSeconds / wallSeconds;
    state.counters["paintedPixelsPerSecond"] = window->area / wallSeconds;

    if (window->attribute)
    {
        std::cerr << (withAudio ? "with audio" : "silent") << (standalone ? ", stand-alone" : ", plug-in")
                  << (tracking ? ", tracking page" : "") << ": innermost components in repainted regions, per second\n";
        for (const auto& [name, count] : window->painted)
            std::cerr << "  " << count / wallSeconds << "  " << name << "\n";
    }

    window.reset();
    editor.reset();
    processor->releaseResources();
}
} // namespace

// Arguments: audio running, stand-alone program, tracking page shown with a diatonic voice (0 or 1).
BENCHMARK (BM_UIEditorOnScreen)
    ->ArgNames ({ "audio", "standalone", "tracking" })
    ->Args ({ 0, 0, 0 })
    ->Args ({ 1, 0, 0 })
    ->Args ({ 0, 0, 1 })
    ->Args ({ 1, 0, 1 })
    ->Args ({ 0, 1, 0 })
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);

int main (int argc, char** argv)
{
    // A window of another process on the same display vanishing mid-query must not end this one.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    return runGuiBenchmarks (argc, argv, "pellin-uieditor-window-bench");
}

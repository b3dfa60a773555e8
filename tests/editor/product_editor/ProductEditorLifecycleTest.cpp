/*
 * Exercises the editor's lifecycle while audio runs. A background host thread sweeps a fixed set
 * of parameters and processes a block about every 2 ms. Meanwhile the test thread opens, pumps and
 * closes the editor again and again, sometimes resetting the processor state. Each close must
 * leave no active editor and no shared tooltip users, and afterwards the desktop component count
 * must match its starting value. A second test checks that editors of two instances follow their
 * own parameters independently.
 */
#include "tests/editor/product_editor/ProductEditorTestSupport.h"

#include "editor/product/UiBody.h"

#include <atomic>
#include <thread>

using namespace producteditortest;

namespace
{
/** Plays blocks and automates parameters from its own thread, as a host does during playback. */
class PlayingHost
{
public:
    explicit PlayingHost (OpenEditor& fixtureToDrive) : fixture (fixtureToDrive)
    {
        // The thread starts last, after running and fixture are initialised, so run() never sees
        // them unset.
        thread = std::thread ([this] { run(); });
    }

    // Joining here keeps the thread from outliving the fixture it references; the host is declared
    // after the fixture, so it is destroyed first.
    ~PlayingHost() { stop(); }

    void stop()
    {
        running = false;

        // The joinable check makes a second stop(), such as the destructor's after an explicit
        // call, do nothing.
        if (thread.joinable())
            thread.join();
    }

    int blocks() const noexcept { return blockCount.load(); }

private:
    void run()
    {
        // Parameters that switch pages, move grid nodes and recolour knobs, swept continuously.
        const int automated[] = { P::visibleVoice,
                                  P::tempoSync,
                                  P::bottomPanel,
                                  P::visibleLfo,
                                  P::voice (0, V::on),
                                  P::voice (1, V::pan),
                                  P::voice (2, V::shiftMode),
                                  P::voice (3, V::tuneModSrc),
                                  P::lfo (1, L::tempoSync),
                                  P::timeSnap,
                                  P::dryVolume };
        int n = 0;

        while (running)
        {
            for (int index : automated)
                fixture.core->setValueNotifyingHost (index, static_cast<float> ((n * 7 + index) % 11) / 10.0f);

            // Every third block is loud (0.8); the rest are quiet (0.1).
            fixture.process (n % 3 == 0 ? 0.8f : 0.1f);
            ++n;
            blockCount = n;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    OpenEditor& fixture;
    std::atomic<bool> running { true };
    std::atomic<int> blockCount { 0 };
    std::thread thread;
};
} // namespace

TEST (ProductEditorLifecycle, OpensAndClosesManyTimesWhileAudioRunsAndParametersMove)
{
    OpenEditor fixture;
    ASSERT_NE (fixture.core, nullptr);
    const int desktopBefore = juce::Desktop::getInstance().getNumComponents();

    PlayingHost host (fixture);
    constexpr int cycles = 25;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE (cycle);
        auto* editor = fixture.open();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (fixture.core->getActiveEditor(), editor);

        // Let frame ticks deliver the automation, and move a few values from this thread too.
        fixture.setChoice (P::visibleVoice, cycle % 5);
        pump (20 + (cycle % 4) * 15);

        if (cycle % 5 == 4)
            fixture.core->resetToDefaultState();

        pump (10);
        fixture.close();
        EXPECT_EQ (fixture.core->getActiveEditor(), nullptr);
        EXPECT_EQ (EditorBase::getSharedTooltipUsers(), 0);
    }

    // More blocks than cycles shows that audio really ran alongside the open/close loop.
    EXPECT_GT (host.blocks(), cycles);
    // Stopping first means no further notifications arrive during the desktop count check.
    host.stop();

    pump (50);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore);

    // The last state the host left is shown correctly by a fresh editor.
    auto* editor = fixture.open();
    ASSERT_NE (editor, nullptr);
    // Maps the normalised value to a choice index: with 5 steps, 0.7 gives 3, and 1.0 gives 5,
    // which is clamped to 4.
    const int stored = [&] {
        const int steps = fixture.core->getNumSteps (P::visibleVoice);
        return std::min (steps - 1,
                         static_cast<int> (fixture.core->getValue (P::visibleVoice) * static_cast<float> (steps)));
    }();
    EXPECT_EQ (editor->getVisibleVoice(), stored);
}

TEST (ProductEditorLifecycle, TwoEditorsOfTwoInstancesLiveSideBySide)
{
    OpenEditor first, second;
    ASSERT_NE (first.open(), nullptr);
    ASSERT_NE (second.open(), nullptr);

    first.setChoice (P::visibleVoice, 3);
    second.setChoice (P::visibleVoice, 1);
    ASSERT_TRUE (
        pumpUntil ([&] { return first.editor->getVisibleVoice() == 3 && second.editor->getVisibleVoice() == 1; }));

    first.close();
    second.setChoice (P::visibleVoice, 4);
    ASSERT_TRUE (pumpUntil ([&] { return second.editor->getVisibleVoice() == 4; }));
    // Only the second editor is still open, so exactly one tooltip user remains.
    EXPECT_EQ (EditorBase::getSharedTooltipUsers(), 1);
}

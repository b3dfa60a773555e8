// Host state blocks handed over between the host's threads and the message thread; also run
// under ThreadSanitizer.

#include "storage/presets/StateBlob.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace core_testing;

namespace
{
juce::MemoryBlock stateWithLane (double lane)
{
    auto xml = juce::parseXML ("<Program Version=\"2\" Application=\"Pellin2\" Name=\"from host\">"
                               "<Parameters/></Program>");
    xml->getChildByName ("Parameters")->setAttribute ("Lane1", lane);
    juce::MemoryBlock block;
    presets::writeStateBlob (*xml, block);
    return block;
}

void restore (PluginCore& core, const juce::MemoryBlock& block)
{
    core.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

TEST (StateHandOver, ANewerStateOnTheMessageThreadDropsAnOlderOneStillWaiting)
{
    TestCore core;
    const auto older = stateWithLane (0.1);
    const auto newer = stateWithLane (0.9);

    std::thread host ([&] { restore (core, older); });
    host.join();
    restore (core, newer);
    EXPECT_FLOAT_EQ (core.getValue (1), 0.9f);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FLOAT_EQ (core.getValue (1), 0.9f) << "the older block never overwrites the newer";
}

TEST (StateHandOver, BlocksFromManyHostThreadsLeaveTheNewestAfterTheMessageThreadRuns)
{
    TestCore core;
    std::vector<juce::MemoryBlock> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back (stateWithLane (0.1 * (i + 1)));

    std::vector<std::thread> hosts;
    for (int round = 0; round < 20; ++round)
        for (size_t i = 0; i < blocks.size(); ++i)
            hosts.emplace_back ([&, i] { restore (core, blocks[i]); });
    for (auto& t : hosts)
        t.join();

    // The last one posted is the one applied; which that is depends on the threads' order, but it
    // is one of the blocks, and nothing is left waiting.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const float lane = core.getValue (1);
    bool known = false;
    for (int i = 0; i < 8; ++i)
        known = known || std::abs (lane - static_cast<float> (0.1 * (i + 1))) < 1e-6f;
    EXPECT_TRUE (known) << lane;

    const auto loads = core.statesLoaded;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (core.statesLoaded, loads);
}

#include "processor/modules/SyncTimeQuantizer.h"
#include "processor/modules/ProductModules.h"
#include "processor/tables/SyncTimeTable.h"
#include "tests/processor/ProductHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testing_modules;

namespace
{
struct SnapCase
{
    float grid; // 0: leave the default grid
    float wholeNotes;
    float snapped;
};

class SyncTimeQuantizerTest : public ::testing::TestWithParam<SnapCase>
{};

// Input 0 is a sixteenth note's length; output = 16 x that length x the snapped whole notes.
TEST_P (SyncTimeQuantizerTest, SnapsTheTimeToTheGrid)
{
    const auto c = GetParam();
    for (const auto flags : { TestSignal::Flags::constant, TestSignal::Flags::perSample })
    {
        SCOPED_TRACE (flags == TestSignal::Flags::constant ? "constant inputs" : "changing inputs");
        EngineHarness harness;
        registerModule<SyncTimeQuantizer> (harness, productModule::syncTimeQuantizer);
        harness.addSignal (1, { 125.0f }, flags);
        harness.addSignal (2, { c.wholeNotes }, flags);
        harness.add (productModule::syncTimeQuantizer, 3);
        harness.connect (1, 0, 3, 0);
        harness.connect (2, 0, 3, 1);
        harness.listenTo (3, 0);
        if (c.grid > 0.0f)
            harness.send (EngineEvent (productMessage::syncGrid).toOutputChain (3).withFloat (c.grid));

        const auto out = harness.render (8);
        for (float x : out)
            EXPECT_FLOAT_EQ (x, 125.0f * 16.0f * c.snapped);
    }
}

INSTANTIATE_TEST_SUITE_P (Grids, SyncTimeQuantizerTest,
                          ::testing::Values (SnapCase { 0.0625f, 0.52f, 0.5f }, SnapCase { 0.0625f, 0.55f, 0.5625f },
                                             SnapCase { 1.0f / 48.0f, 0.1f, 5.0f / 48.0f }, // 48 steps per whole note
                                             SnapCase { 1.0f / 12.0f, 0.3f, 4.0f / 12.0f },
                                             SnapCase { 0.0f, 0.49f, 0.0f }, // default grid of a whole note
                                             SnapCase { 0.0f, 0.5f, 1.0f },
                                             SnapCase { 0.00048828125f, 0.3f, 614.0f / 2048.0f }));

TEST (SyncTimeQuantizerGridTest, AZeroGridIsIgnored)
{
    SyncTimeQuantizer q;
    q.handleEvent (EngineEvent (productMessage::syncGrid).withFloat (0.125f));
    q.handleEvent (EngineEvent (productMessage::syncGrid).withFloat (0.0f));
    EXPECT_EQ (q.getGrid(), 0.125f);
}

TEST (SyncTimeQuantizerGridTest, GridsThatAreNotPositiveAndFiniteAreIgnored)
{
    for (const float grid : { 0.0f, -0.25f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (grid);
        SyncTimeQuantizer q;
        q.handleEvent (EngineEvent (productMessage::syncGrid).withFloat (0.125f));
        q.handleEvent (EngineEvent (productMessage::syncGrid).withFloat (grid));
        EXPECT_EQ (q.getGrid(), 0.125f);
    }
}
} // namespace

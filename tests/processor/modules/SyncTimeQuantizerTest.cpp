/*
 * Checks a module that snaps a count of whole notes to a grid and multiplies it by sixteen times a
 * sixteenth note's length. The parameterized test feeds both inputs through an engine harness and
 * sets the grid with a syncGrid event sent down the module's output chain. It then compares every
 * rendered sample with the expected value, once with constant and once with per-sample inputs. Two
 * direct tests show that a rejected grid event keeps the earlier grid. A last test requires the
 * vectorized loop at the processor's own SIMD level to match the scalar loop bit for bit.
 */
#include "processor/modules/SyncTimeQuantizer.h"
#include "engine/simd/SimdLevel.h"
#include "processor/modules/ProductModules.h"
#include "processor/tables/SyncTimeTable.h"
#include "tests/processor/ProductHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace testing_modules;

namespace
{
struct SnapCase
{
    float grid; // 0: leave the default grid
    float wholeNotes;
    // Expected whole notes after snapping: with grid 0.0625, 0.55 is 8.8 steps, so it snaps to 9
    // steps, which is 0.5625.
    float snapped;
};

class SyncTimeQuantizerTest : public ::testing::TestWithParam<SnapCase>
{};

// Input 0 is a sixteenth note's length; output = 16 x that length x the snapped whole notes.
TEST_P (SyncTimeQuantizerTest, SnapsTheTimeToTheGrid)
{
    const auto c = GetParam();
    // The constant and the per-sample input paths must snap the same way, so each case runs once
    // for each kind of signal.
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
        // Without this event the module keeps its default grid of one whole note.
        if (c.grid > 0.0f)
            harness.send (EngineEvent (productMessage::syncGrid).toOutputChain (3).withFloat (c.grid));

        const auto out = harness.render (8);
        for (float x : out)
            EXPECT_FLOAT_EQ (x, 125.0f * 16.0f * c.snapped);
    }
}

// Each value snaps to the nearest step. 0.52 over 0.0625 is 8.32 and gives 8 steps, 0.5. 0.1 over
// 1/48 is 4.8 and gives 5/48. On the default grid 0.49 falls to 0 and 0.5 rises to 1. 0.3 over
// 1/2048 is 614.4 and gives 614/2048.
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
        // Each rejected grid follows a valid 0.125, and that 0.125 must survive it.
        q.handleEvent (EngineEvent (productMessage::syncGrid).withFloat (grid));
        EXPECT_EQ (q.getGrid(), 0.125f);
    }
}
} // namespace

TEST (SyncTimeQuantizerLanesTest, TheWideLoopGivesThePlainLoopsFloats)
{
    // Halfway points on both sides of zero, signed zeros, values past the last exact integer,
    // infinities and NaNs, through a changing and a constant scale and value, over block lengths
    // that leave every remainder of the sixteen-lane loop.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> values = { 0.0f, -0.0f, 0.5f, -0.5f,  0.25f,   -0.25f, 0.49999997f, -0.50000006f,
                                  1.5f, -1.5f, 2.5f, 8.4e6f, -8.4e6f, 1e30f,  -1e30f,      inf,
                                  -inf, nan,   -nan, 1e-40f, -1e-40f, 3.75f,  0.0625f,     -7.1f };
    for (int i = 0; i < 300; ++i)
        values.push_back (static_cast<float> (i % 37) * 0.0371f - 0.6f);
    std::vector<float> scales (values.size());
    for (size_t i = 0; i < scales.size(); ++i)
        scales[i] = i % 5 == 0 ? -0.0f : 100.0f - static_cast<float> (i) * 1.7f;
    scales[7] = inf;
    scales[11] = nan;

    const auto run = [&] (SimdLevel level, TestSignal::Flags scaleFlags, TestSignal::Flags valueFlags) {
        ScopedSimdLevel scope (level);
        EngineHarness harness;
        registerModule<SyncTimeQuantizer> (harness, productModule::syncTimeQuantizer);
        harness.addSignal (1, scaleFlags == TestSignal::Flags::constant ? std::vector<float> { 93.0f } : scales,
                           scaleFlags);
        harness.addSignal (2, valueFlags == TestSignal::Flags::constant ? std::vector<float> { -2.5f } : values,
                           valueFlags);
        harness.add (productModule::syncTimeQuantizer, 3);
        harness.connect (1, 0, 3, 0);
        harness.connect (2, 0, 3, 1);
        harness.listenTo (3, 0);
        harness.send (EngineEvent (productMessage::syncGrid).withFloat (1.0f / 12.0f).toOutputChain (3));
        std::vector<uint32_t> bits;
        // These lengths add up to 318 samples, within the 324 values, and start each block at a
        // different offset relative to the sixteen-lane loop.
        for (int n : { 37, 16, 5, 128, 31, 1, 100 })
            for (float x : harness.render (n))
            {
                uint32_t b;
                // Comparing raw bits makes equal NaNs match and tells -0 from 0, which float
                // equality would not.
                std::memcpy (&b, &x, sizeof b);
                bits.push_back (b);
            }
        return bits;
    };

    using Flags = TestSignal::Flags;
    for (auto scaleFlags : { Flags::perSample, Flags::constant })
        for (auto valueFlags : { Flags::perSample, Flags::constant })
        {
            if (scaleFlags == Flags::constant && valueFlags == Flags::constant)
                continue;
            SCOPED_TRACE (testing::Message() << "scale changes " << (scaleFlags == Flags::perSample)
                                             << " value changes " << (valueFlags == Flags::perSample));
            // The scalar run is the reference that the processor's own level must reproduce
            // exactly.
            const auto expected = run (SimdLevel::scalar, scaleFlags, valueFlags);
            const auto actual = run (cpuSimdLevel(), scaleFlags, valueFlags);
            ASSERT_EQ (actual.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ (actual[i], expected[i]) << "sample " << i;
        }
}

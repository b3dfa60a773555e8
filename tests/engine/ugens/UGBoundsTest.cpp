/*
 * Tests the clamp between a lower and an upper bound, each set by a value event sent to the output
 * chain. In range the input passes through, and outside it the nearer bound is taken. NaN gives
 * the lower bound. A reversed range gives the upper bound for inputs above the lower one and the
 * lower bound otherwise, and ticks add 1e-8. Silence below the lower bound becomes a constant, and
 * every SIMD level must match the scalar result.
 */
#include "engine/ugens/UGBounds.h"

#include "tests/engine/ugens/UGTestSupport.h"

#include <limits>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
constexpr int boundsType = 26;
} // namespace

TEST (UGBounds, ClampsToTheBoundsAndMapsNaNToTheLowerOne)
{
    struct Case
    {
        float lower;
        float upper;
        float x;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { -1.0f, 1.0f, 1.5f, 1.0f },
        { -1.0f, 1.0f, -3.0f, -1.0f },
        { -1.0f, 1.0f, 1.0f, 1.0f },
        { -1.0f, 1.0f, -1.0f, -1.0f },
        { -1.0f, 1.0f, nan, -1.0f },
        { -1.0f, 1.0f, 0.3f, 0.3f },
        // A reversed range: above the lower bound gives the upper one, everything else the lower.
        { 1.0f, 0.0f, 1.5f, 0.0f },
        { 1.0f, 0.0f, 0.5f, 1.0f },
        { 1.0f, 0.0f, -2.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "[" << c.lower << ", " << c.upper << "] x " << c.x);
        EngineHarness h;
        // Two equal samples, of which the second is the one checked.
        h.addSignal (1, { c.x, c.x });
        auto* bounds = addUG<UGBounds> (h, boundsType, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
        h.send (makeLowerBoundEvent (c.lower).toOutputChain (2));
        h.send (makeUpperBoundEvent (c.upper).toOutputChain (2));
        EXPECT_EQ (h.render (2)[1], c.expected);
        // The tick gives the same clamped value plus 1e-8.
        EXPECT_FLOAT_EQ (tickSamples (bounds, 1)[0], c.expected + 1e-8f);
    }
}

TEST (UGBounds, SilenceOutsideTheRangeBecomesAConstantBound)
{
    EngineHarness h;
    auto* bounds = addUG<UGBounds> (h, boundsType, 2);
    h.listenTo (2, 0);
    // Before any bound event, the unconnected silent input stays flagged zero.
    h.render (4);
    EXPECT_EQ (flagsOf (bounds), zeroFlags);

    // 0 lies below a lower bound of 0.2, so the silent input becomes a constant 0.2.
    h.send (makeLowerBoundEvent (0.2f).toOutputChain (2));
    EXPECT_EQ (h.render (4), std::vector<float> (4, 0.2f));
    EXPECT_EQ (flagsOf (bounds), constantFlags);
}

TEST (UGBounds, EverySimdLevelGivesTheScalarClamp)
{
    // An ordered range (the wide kernel's max-then-min form) and a reversed one.
    for (const auto& bounds : { std::pair { -0.5f, 0.75f }, std::pair { 0.75f, -0.5f } })
    {
        SCOPED_TRACE (testing::Message() << "[" << bounds.first << ", " << bounds.second << "]");
        expectEverySimdLevelGivesTheScalarBits ([bounds] (EngineHarness& h) {
            // One 700-sample noise input, seed 21, clamped by each range in turn.
            h.addSignal (1, edgyNoise (700, 21));
            addUG<UGBounds> (h, boundsType, 2);
            h.connect (1, 0, 2, 0);
            h.listenTo (2, 0);
            h.send (makeLowerBoundEvent (bounds.first).toOutputChain (2));
            h.send (makeUpperBoundEvent (bounds.second).toOutputChain (2));
        });
    }
}

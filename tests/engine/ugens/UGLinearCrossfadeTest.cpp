/*
 * Tests a two-input linear crossfade whose output is a + m·(b − a), with a on port 0, b on port 1
 * and the position on port 2. FadeRig wires fixed four-sample inputs and listens to the fade's
 * output, and mix builds the expected blend with the same arithmetic, so floats compare exactly.
 * The cases cover the unconnected position, positions at or beyond the ends, silent inputs and a
 * position that changes per sample.
 */
#include "engine/ugens/UGLinearCrossfade.h"

#include "tests/engine/ugens/UGTestSupport.h"

#include <limits>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
const std::vector<float> a { 1.0f, 2.0f, 3.0f, 4.0f };
// The differences b − a are -2, -1.5, 7 and -4.
const std::vector<float> b { -1.0f, 0.5f, 10.0f, 0.0f };

struct FadeRig
{
    EngineHarness h;
    UGLinearCrossfade* fade = nullptr;

    FadeRig (Flags flagsA, Flags flagsB, std::vector<float> position, Flags positionFlags, bool connectPosition = true)
    {
        h.addSignal (1, a, flagsA);
        h.addSignal (3, b, flagsB);
        h.addSignal (4, std::move (position), positionFlags);
        fade = addUG<UGLinearCrossfade> (h, 15, 2);
        h.connect (1, 0, 2, 0);
        h.connect (3, 0, 2, 1);
        if (connectPosition)
            h.connect (4, 0, 2, 2);
        h.listenTo (2, 0);
    }
};

std::vector<float> mix (float m)
{
    std::vector<float> out;
    for (size_t i = 0; i < a.size(); ++i)
        out.push_back (a[i] + m * (b[i] - a[i]));
    return out;
}
} // namespace

TEST (UGLinearCrossfade, AnUnconnectedPositionMixesHalfAndHalf)
{
    // The position is left unconnected, and the blend lands exactly on m = 0.5.
    FadeRig r (Flags::perSample, Flags::perSample, {}, Flags::zero, false);
    EXPECT_EQ (r.h.render (4), mix (0.5f));
}

// In these cases m is the position plus 0.5, clamped to [0, 1], and snapped to an end when within
// 1e-6 of it. For example, -0.25 gives m = 0.25, and 0.4999995 gives 0.9999995, which snaps to 1
// and yields b. NaN yields a.
TEST (UGLinearCrossfade, PositionsAtOrPastTheEndsGiveExactlyOneInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float position;
        std::vector<float> expected;
    };
    const Case cases[] = {
        { 0.7f, b },  { 0.5f, b }, { 0.5000005f - 1.0f, a }, // within 1e-6 of 0 after the offset
        { -2.0f, a }, { nan, a },  { 0.4999995f, b },        { -0.25f, mix (0.25f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        FadeRig r (Flags::perSample, Flags::perSample, { c.position }, Flags::constant);
        EXPECT_EQ (r.h.render (4), c.expected);
    }
}

TEST (UGLinearCrossfade, ASilentSideScalesTheOther)
{
    FadeRig r (Flags::zero, Flags::perSample, { 0.25f }, Flags::constant);
    // With a silent, the blend reduces to m·b, and the expected 0.25·b fixes m at 0.25.
    r.h.send (makeValueEvent (0.0f).toOutputChain (2));
    const auto out = r.h.render (4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (out[i], 0.25f * b[i]);

    // Silent on both sides: zero, and still marked changing while the position moves.
    FadeRig both (Flags::zero, Flags::zero, { 0.25f }, Flags::changing);
    EXPECT_EQ (both.h.render (4), std::vector<float> (4, 0.0f));
    // Both sides silent still report all three flags set while the position is changing.
    EXPECT_EQ (flagsOf (both.fade), (PortFlags { true, true, true }));
}

TEST (UGLinearCrossfade, ASilentSideScalesAHeldOtherOnEverySample)
{
    // A held signal gives its first value to the first block and its last to the next.
    struct Case
    {
        Flags flagsA, flagsB;
        float first, next;
    };
    // Both rows use m = 0.25: silent a gives 0.25·b, silent b gives (1 − 0.25)·a.
    for (const Case c : { Case { Flags::zero, Flags::constant, 0.25f * b.front(), 0.25f * b.back() },
                          Case { Flags::constant, Flags::zero, 0.75f * a.front(), 0.75f * a.back() } })
    {
        FadeRig r (c.flagsA, c.flagsB, { 0.25f }, Flags::constant);
        r.h.send (makeValueEvent (0.0f).toOutputChain (2));
        EXPECT_EQ (r.h.render (4), std::vector<float> (4, c.first));
        EXPECT_EQ (r.h.render (3), std::vector<float> (3, c.next));
    }
}

TEST (UGLinearCrossfade, AMovingPositionMixesSampleBySample)
{
    // Positions -0.5, -0.25, 0 and 2 map to m = 0, 0.25, 0.5 and 1 (clamped), applied sample by
    // sample.
    FadeRig r (Flags::perSample, Flags::perSample, { -0.5f, -0.25f, 0.0f, 2.0f }, Flags::changing);
    const auto out = r.h.render (4);
    EXPECT_EQ (out[0], a[0]);
    EXPECT_EQ (out[1], a[1] + 0.25f * (b[1] - a[1]));
    EXPECT_EQ (out[2], a[2] + 0.5f * (b[2] - a[2]));
    EXPECT_EQ (out[3], b[3]);
    EXPECT_EQ (flagsOf (r.fade), changingFlags);
}

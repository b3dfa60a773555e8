/*
 * Checks the filter's per-sample recursion step in two ways. First, its vector forms in 4, 8 or 16
 * lanes must give, bit for bit, the floats the scalar step gives lane by lane, for outputs and
 * final state alike. Second, the scalar step must match PlainChannel, the formulas written out
 * line by line. Thirteen lane cases cover ordinary noise and the edges: tiny, huge, denormal,
 * infinite and NaN inputs, coefficients moving every sample, and starting states beyond the root's
 * table or large enough to overflow. LaneInputs lays sixteen lanes out sample by sample so a
 * vector loads V::width neighbouring lanes at once, and rotating the case assignment puts each
 * case in every lane position.
 */
#include "processor/modules/satfilter/RecursionStep.h"
#include "processor/modules/FastRoot.h"
#include "processor/modules/satfilter/Chunk.h"
#include "processor/modules/satfilter/Coefficients.h"
#include "tests/processor/modules/satfilter/LaneTesting.h"
#include "tests/processor/modules/satfilter/PlainSolve.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace satfilter;
using namespace satfilter_testing;

namespace
{
// Sixteen lanes make four Lanes4 blocks, two Lanes8 blocks or one Lanes16 block.
constexpr int lanes = 16;
// 300 samples reach past the NaN case's last onset, which is sample 150 + 15 = 165.
constexpr int steps = 300;

/** The coefficient of a cutoff in Hz, clamped as the filter clamps it. */
float coefficientOf (float hz) { return tangentOf (hz, 0.499f * rate, 3.14159265f / rate); }

/** Noise in [-1, 1) that depends only on lane and sample. */
float noise (int lane, int i)
{
    // A pure integer mix of lane and sample with no generator state, so the scalar run, the vector
    // run and every rotation see identical input.
    auto h = static_cast<uint32_t> (lane * 7919 + i * 104729 + 12345);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // The top 24 bits divided by 2^23 lie in [0, 2). For example, h >> 8 = 0 gives -1, and the
    // largest value, 16777215, gives about 0.99999988.
    return static_cast<float> (h >> 8) / 8388608.0f - 1.0f;
}

/** What one lane hears: its input, resonance and coefficient per sample, and the value its
    integrators start from. */
struct LaneCase
{
    const char* name;
    float (*x) (int lane, int i);
    float (*t) (int lane, int i);
    float (*e) (int lane, int i);
    // The starting integrator value: z1 starts at it, z2 at minus half of it, and s1 and s2 at
    // twice each.
    float start;
};

constexpr float infinity = std::numeric_limits<float>::infinity();

// Two cases stagger their edges by lane. Infinity arrives every 17 samples (i % 17 == 5) with its
// sign alternating by lane, and NaN arrives at sample 150 + k, so lanes go bad at different times
// beside healthy ones.
const LaneCase laneCases[] {
    { "noise, 1 kHz, resonance 0.5", [] (int k, int i) { return noise (k, i); }, [] (int, int) { return 0.5f; },
      [] (int, int) { return coefficientOf (1000.0f); }, 0.0f },
    { "quiet noise at the lowest cutoff", [] (int k, int i) { return 1.0e-6f * noise (k, i); },
      [] (int, int) { return 0.0f; }, [] (int, int) { return coefficientOf (3.0f); }, 0.0f },
    { "loud noise at the highest cutoff, top resonance", [] (int k, int i) { return 100.0f * noise (k, i); },
      [] (int, int) { return 0.98f; }, [] (int, int) { return coefficientOf (30000.0f); }, 0.0f },
    { "saturating noise, beyond the root's table", [] (int k, int i) { return 1.0e8f * noise (k, i); },
      [] (int, int) { return 0.7f; }, [] (int, int) { return coefficientOf (2000.0f); }, 0.0f },
    { "noise whose solve overflows", [] (int k, int i) { return 1.0e30f * noise (k, i); },
      [] (int, int) { return 0.9f; }, [] (int, int) { return coefficientOf (500.0f); }, 0.0f },
    { "denormal-range input and state", [] (int k, int i) { return 1.0e-40f * noise (k, i); },
      [] (int, int) { return 0.3f; }, [] (int, int) { return coefficientOf (4000.0f); }, 1.0e-39f },
    { "infinite input now and then",
      [] (int k, int i) { return i % 17 == 5 ? (k % 2 == 0 ? infinity : -infinity) : noise (k, i); },
      [] (int, int) { return 0.4f; }, [] (int, int) { return coefficientOf (800.0f); }, 0.0f },
    { "NaN input after a while",
      [] (int k, int i) { return i == 150 + k ? std::numeric_limits<float>::quiet_NaN() : noise (k, i); },
      [] (int, int) { return 0.2f; }, [] (int, int) { return coefficientOf (300.0f); }, 0.0f },
    { "cutoff and resonance moving every sample", [] (int k, int i) { return noise (k, i); },
      [] (int k, int i) { return 0.49f + 0.49f * std::sin (0.05f * static_cast<float> (i + k)); },
      [] (int k, int i) { return coefficientOf (20.0f + 90.0f * static_cast<float> ((i * 37 + k) % 250)); }, 0.0f },
    { "resonance 1 (no damping left)", [] (int k, int i) { return noise (k, i); }, [] (int, int) { return 1.0f; },
      [] (int, int) { return coefficientOf (1500.0f); }, 0.0f },
    { "silence after a loud state", [] (int, int) { return 0.0f; }, [] (int, int) { return 0.6f; },
      [] (int, int) { return coefficientOf (100.0f); }, 1.0e3f },
    // The input limit keeps loud inputs from taking the solve beyond the root's table; a state
    // still can.
    { "a state beyond the root's table", [] (int k, int i) { return noise (k, i); }, [] (int, int) { return 0.7f; },
      [] (int, int) { return coefficientOf (2000.0f); }, 1.0e8f },
    { "a state whose solve overflows", [] (int k, int i) { return noise (k, i); }, [] (int, int) { return 0.9f; },
      [] (int, int) { return coefficientOf (500.0f); }, 1.0e30f },
};
constexpr int caseCount = static_cast<int> (sizeof (laneCases) / sizeof (laneCases[0]));

/** Sixteen lanes' inputs, sample by sample, lane k following case (k + rotation) mod count. */
struct LaneInputs
{
    alignas (64) float x[steps][lanes];
    alignas (64) float t[steps][lanes];
    alignas (64) float e[steps][lanes];
    WideState start;

    // Lane k gets case (k + rotation) mod 13, so lanes 13 to 15 repeat three cases. For example,
    // at rotation 2 lane 0 gets case 2 and lane 11 gets case 0. Across rotations 0 to 12, every
    // case lands in every lane.
    explicit LaneInputs (int rotation)
    {
        for (int k = 0; k < lanes; ++k)
        {
            const auto& c = laneCases[(k + rotation) % caseCount];
            const auto lane = static_cast<size_t> (k);
            for (int i = 0; i < steps; ++i)
            {
                const auto s = static_cast<size_t> (i);
                x[s][lane] = c.x (k, i);
                t[s][lane] = c.t (k, i);
                e[s][lane] = c.e (k, i);
            }
            // gPrev starts at the first sample's own coefficient.
            const float e0 = c.e (k, 0);
            start.hp[lane] = start.lp[lane] = start.bp[lane] = 0.0f;
            start.gPrev[lane] = e0;
            start.z1[lane] = c.start;
            start.z2[lane] = -0.5f * c.start;
            // s1 and s2 start at twice the integrators, the relation the step itself leaves
            // between them. z + z is exactly 2z in floats.
            start.s1[lane] = start.z1[lane] + start.z1[lane];
            start.s2[lane] = start.z2[lane] + start.z2[lane];
        }
    }
};

/** Each sample's three outputs and the final state. */
struct LaneResult
{
    // Laid out [sample][output][lane], so each store of one output writes V::width contiguous
    // floats.
    float out[steps][3][lanes];
    WideState state;
};

/** The reference: each lane on its own in floats. */
void runScalar (const LaneInputs& in, LaneResult& r)
{
    r.state = in.start;
    for (int k = 0; k < lanes; ++k)
    {
        const auto lane = static_cast<size_t> (k);
        ChannelState<float> c;
        fromLanes (in.start, k, c);
        for (size_t i = 0; i < steps; ++i)
        {
            // sharedTerms takes the previous coefficient and this sample's resonance, and must be
            // formed before channelStep replaces gPrev with this sample's e.
            channelStep (c, sharedTerms (c.gPrev, in.t[i][lane]), in.x[i][lane], in.t[i][lane], in.e[i][lane]);
            r.out[i][0][lane] = c.lp;
            r.out[i][1][lane] = c.bp;
            r.out[i][2][lane] = c.hp;
        }
        toLanes (r.state, k, c);
    }
}

/** The same in vectors of V. */
template <typename V>
inline void runLanes (const LaneInputs& in, LaneResult& r) noexcept
{
    // Lanes are independent. Each block of V::width lanes is loaded from the start state, run
    // through all 300 samples, and stored back into its slice of the state.
    r.state = in.start;
    auto& s = r.state;
    for (int first = 0; first < lanes; first += V::width)
    {
        // The braces follow ChannelState's field order: hp, lp, bp, gPrev, s1, s2, z1, z2. This is
        // the same order as the stores below and the arrays in expectSameState.
        ChannelState<V> c { V::load (s.hp + first),    V::load (s.lp + first), V::load (s.bp + first),
                            V::load (s.gPrev + first), V::load (s.s1 + first), V::load (s.s2 + first),
                            V::load (s.z1 + first),    V::load (s.z2 + first) };
        for (size_t i = 0; i < steps; ++i)
        {
            const V t = V::load (in.t[i] + first);
            channelStep (c, sharedTerms (c.gPrev, t), V::load (in.x[i] + first), t, V::load (in.e[i] + first));
            c.lp.store (r.out[i][0] + first);
            c.bp.store (r.out[i][1] + first);
            c.hp.store (r.out[i][2] + first);
        }
        c.hp.store (s.hp + first);
        c.lp.store (s.lp + first);
        c.bp.store (s.bp + first);
        c.gPrev.store (s.gPrev + first);
        c.s1.store (s.s1 + first);
        c.s2.store (s.s2 + first);
        c.z1.store (s.z1 + first);
        c.z2.store (s.z2 + first);
    }
}

void runLanes4 (const LaneInputs& in, LaneResult& r) { runLanes<Lanes4> (in, r); }
// The target attribute lets this function use AVX2 without the whole file being built for it.
// flatten inlines runLanes and the calls beneath it into the function, so they are compiled for
// the same target.
__attribute__ ((target ("avx2"), flatten)) void runLanes8 (const LaneInputs& in, LaneResult& r)
{
    runLanes<Lanes8> (in, r);
}
__attribute__ ((target ("avx512f"), flatten)) void runLanes16 (const LaneInputs& in, LaneResult& r)
{
    runLanes<Lanes16> (in, r);
}

// Fields are compared in the order hp, lp, bp, gPrev, s1, s2, z1, z2, so "state field 3" in a
// failure means gPrev.
void expectSameState (const WideState& a, const WideState& b, int k)
{
    ChannelState<float> ca, cb;
    fromLanes (a, k, ca);
    fromLanes (b, k, cb);
    const float fa[] { ca.hp, ca.lp, ca.bp, ca.gPrev, ca.s1, ca.s2, ca.z1, ca.z2 };
    const float fb[] { cb.hp, cb.lp, cb.bp, cb.gPrev, cb.s1, cb.s2, cb.z1, cb.z2 };
    // EXPECT rather than ASSERT, so every differing field of a lane is reported.
    for (size_t f = 0; f < 8; ++f)
        EXPECT_TRUE (sameBits (fa[f], fb[f])) << "state field " << f << ": " << fa[f] << " against " << fb[f];
}

class RecursionStepTest : public EveryLevel
{};
SATFILTER_EVERY_LEVEL (RecursionStepTest);
} // namespace

TEST_P (RecursionStepTest, EveryLaneGivesTheScalarStepsFloats)
{
    // Every case in every lane position, beside lanes of other cases.
    for (int rotation = 0; rotation < caseCount; ++rotation)
    {
        SCOPED_TRACE (testing::Message() << "rotation " << rotation);
        // Each of these buffers holds 14400 floats or more, so they are allocated on the heap.
        const auto in = std::make_unique<LaneInputs> (rotation);
        const auto expected = std::make_unique<LaneResult>();
        const auto result = std::make_unique<LaneResult>();
        runScalar (*in, *expected);
        // At width 1 the scalar reference runs against itself.
        if (width() == 16)
            runLanes16 (*in, *result);
        else if (width() == 8)
            runLanes8 (*in, *result);
        else if (width() == 4)
            runLanes4 (*in, *result);
        else
            runScalar (*in, *result);

        for (int k = 0; k < lanes; ++k)
        {
            SCOPED_TRACE (testing::Message() << "lane " << k << ": " << laneCases[(k + rotation) % caseCount].name);
            const auto lane = static_cast<size_t> (k);
            // The first mismatching sample ends the test, with the lane's case name in the trace.
            for (size_t i = 0; i < steps; ++i)
                for (size_t o = 0; o < 3; ++o)
                    ASSERT_TRUE (sameBits (result->out[i][o][lane], expected->out[i][o][lane]))
                        << "sample " << i << ", output " << o << ": " << result->out[i][o][lane] << " against "
                        << expected->out[i][o][lane];
            expectSameState (result->state, expected->state, k);
        }
    }
}

TEST (RecursionStepReferenceTest, GivesThePlainSolvesFloats)
{
    // The reference's rewrites (both signs of m side by side, sign flips for products with m)
    // are exact: every case, the edges included, gives what the solve written line by line
    // gives.
    for (const auto& c : laneCases)
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", lane " << k);
            // The start state follows LaneInputs' layout: s1 = 2·start, s2 = 2·(-0.5·start), z1 =
            // start, z2 = -0.5·start.
            ChannelState<float> step {
                0.0f, 0.0f, 0.0f, c.e (k, 0), 2.0f * c.start, -c.start, c.start, -0.5f * c.start
            };
            // PlainChannel is given fastRoot as its square root and starts from the same state as
            // step.
            PlainChannel plain { &fastRoot, 0.0f, 0.0f, 0.0f, step.gPrev, step.s1, step.s2, step.z1, step.z2 };
            for (int i = 0; i < steps; ++i)
            {
                const float x = c.x (k, i), t = c.t (k, i), e = c.e (k, i);
                channelStep (step, sharedTerms (step.gPrev, t), x, t, e);
                plain.tick (x, t, e);
                // s1 and s2 are not compared: PlainChannel sets them to twice z1 and z2, which are
                // compared.
                ASSERT_TRUE (sameBits (step.lp, plain.lp) && sameBits (step.bp, plain.bp) &&
                             sameBits (step.hp, plain.hp) && sameBits (step.z1, plain.z1) &&
                             sameBits (step.z2, plain.z2))
                    << "sample " << i << ": " << step.lp << ", " << step.bp << ", " << step.hp << " against "
                    << plain.lp << ", " << plain.bp << ", " << plain.hp;
            }
        }
}

TEST (RecursionStepReferenceTest, LowPassOfAConstantSettlesToIt)
{
    // A sanity check that the table's inputs drive a working filter: at resonance 0 the low-pass
    // output of a constant input settles to that input.
    ChannelState<float> c;
    // Resonance 0 with a constant input of 0.8. After 20000 samples at a 1 kHz cutoff, the
    // low-pass output must be within 1e-3 of the input.
    const float e = coefficientOf (1000.0f);
    c.gPrev = e;
    // sharedTerms is given resonance 0 to match the step's own t.
    for (int i = 0; i < 20000; ++i)
        channelStep (c, sharedTerms (c.gPrev, 0.0f), 0.8f, 0.0f, e);
    EXPECT_NEAR (c.lp, 0.8f, 1.0e-3f);
}

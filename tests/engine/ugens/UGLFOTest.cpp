#include "engine/ugens/UGLFO.h"

#include "engine/simd/SimdLevel.h"
#include "tests/engine/TestModules.h"
#include "tests/engine/ugens/UGTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace ugtest;
using testing_modules::EngineHarness;

namespace
{
std::vector<float> shape (int waveform, std::vector<float> phase)
{
    EngineHarness h;
    const int n = static_cast<int> (phase.size());
    h.addSignal (1, std::move (phase));
    addUG<UGLFO> (h, 27, 2);
    h.connect (1, 0, 2, 0);
    h.listenTo (2, 0);
    if (waveform >= 0)
        h.send (makeWaveformEvent (waveform).toOutputChain (2));
    return h.render (n);
}
} // namespace

TEST (UGLFO, TriangleIsTheDefaultShape)
{
    EXPECT_EQ (shape (-1, { 0.0f, 0.25f, 0.5f, 0.75f }), (std::vector<float> { -1.0f, 0.0f, 1.0f, 0.0f }));
}

TEST (UGLFO, SineIsAParabolicApproximation)
{
    const auto out = shape (UGLFO::sine, { 0.25f, 0.0f, 0.5f, 0.75f, 0.125f });
    EXPECT_NEAR (out[0], 1.0f, 1e-6f);
    EXPECT_NEAR (out[1], 0.0f, 1e-6f);
    EXPECT_NEAR (out[2], 0.0f, 1e-6f);
    EXPECT_NEAR (out[3], -1.0f, 1e-6f);
    // Parabolic: 0.75 at an eighth of the cycle where the true sine has 0.7071.
    EXPECT_NEAR (out[4], 0.75f, 1e-6f);
}

TEST (UGLFO, SineRoundsOnlyTheAbsoluteValueAndTheResult)
{
    // Reference in long double: b stays wide except where its magnitude is taken, and the result
    // is rounded to float once. Rounding b and every product to float moves the output by a few
    // ulps (0.1 gave 0.63999987 instead of 0.64000005).
    const auto reference = [] (float x) {
        const long double b = (static_cast<long double> (x) - 0.5L) * static_cast<long double> (6.2831855f);
        const long double absB = std::fabs (static_cast<long double> (static_cast<float> (b)));
        return static_cast<float> (
            -(static_cast<long double> (1.2732395f) * b - static_cast<long double> (0.4052847f) * b * absB));
    };
    const std::vector<float> phases { 0.05f, 0.1f, 0.125f, 0.2f, 0.3f, 0.4f, 0.7f, 0.9f, 0.95f };
    const auto out = shape (UGLFO::sine, phases);
    for (size_t i = 0; i < phases.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "phase " << phases[i]);
        EXPECT_EQ (out[i], reference (phases[i]));
    }
}

TEST (UGLFO, SawAndSquareAreSmoothedTowardsTheirIdealShape)
{
    const auto saw = shape (UGLFO::saw, { 1.0f, 1.0f, 0.0f });
    EXPECT_FLOAT_EQ (saw[0], 0.25f);
    EXPECT_FLOAT_EQ (saw[1], 0.25f + 0.75f * 0.25f);
    EXPECT_FLOAT_EQ (saw[2], saw[1] + (-1.0f - saw[1]) * 0.25f);

    const auto square = shape (UGLFO::square, { 0.7f, 0.7f, 0.2f });
    EXPECT_FLOAT_EQ (square[0], 0.2f);
    EXPECT_FLOAT_EQ (square[1], 0.2f + 0.8f * 0.2f);
    EXPECT_FLOAT_EQ (square[2], square[1] + (-1.0f - square[1]) * 0.2f);
}

TEST (UGLFO, UnknownWaveformCodesKeepTheShape)
{
    for (const int code : { 2, 5, -1, 99 })
    {
        SCOPED_TRACE (code);
        EXPECT_EQ (shape (code, { 0.0f, 0.25f, 0.5f }), (std::vector<float> { -1.0f, 0.0f, 1.0f }));
    }
}

TEST (UGLFO, InputStatesSetTheOutputFlags)
{
    struct Case
    {
        Flags in;
        PortFlags expected;
    };
    const Case cases[] = { { Flags::zero, zeroFlags },
                           { Flags::constant, constantFlags },
                           { Flags::changing, noFlags } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.in));
        EngineHarness h;
        h.addSignal (1, { 0.25f, 0.5f }, c.in);
        auto* lfo = addUG<UGLFO> (h, 27, 2);
        h.connect (1, 0, 2, 0);
        h.listenTo (2, 0);
        h.send (makeWaveformEvent (UGLFO::sine).toOutputChain (2));
        const auto out = h.render (2);
        EXPECT_EQ (flagsOf (lfo), c.expected);
        if (c.in == Flags::zero)
        {
            EXPECT_EQ (out, (std::vector<float> { 0.0f, 0.0f }));
        }
    }
}

TEST (UGLFO, OnAFeedbackCycleTicksMatchBlockProcessingOfTheSamplesRead)
{
    // The LFO reads a phase plus a twentieth of its own output (through a gain and an adder), so
    // its input depends on what it wrote. The same LFO out of any cycle, fed with what it read on
    // the cycle, must write the same samples: the tick kernels follow the block rules, keep the
    // smoothing memory across sub-blocks and add nothing. Blocks of 300 give sub-blocks of 256
    // and 44.
    const int length = 2000;
    const int blockSize = 300;
    const auto phase = makeSignal (length, [] (int i) {
        const float p = static_cast<float> (i) * 0.0137f;
        return p - std::floor (p);
    });
    for (const int waveform : { UGLFO::saw, UGLFO::sine, UGLFO::triangle, UGLFO::square })
    {
        SCOPED_TRACE (testing::Message() << "waveform " << waveform);
        EngineHarness cycle;
        testing_modules::registerTestModules (cycle.engine);
        auto* lfo = addUG<UGLFO> (cycle, 27, 2);
        cycle.addSignal (1, phase, Flags::changing);
        cycle.add (testing_modules::adderType, 3);
        cycle.add (testing_modules::gainType, 4);
        cycle.connect (1, 0, 3, 0);
        cycle.connect (4, 0, 3, 1);
        cycle.connect (3, 0, 2, 0);
        cycle.connect (2, 0, 4, 0);
        cycle.listenTo (2, 0);
        cycle.listenTo (3, 0);
        cycle.send (makeValueEvent (0.05f).toOutputChain (4));
        cycle.send (makeWaveformEvent (waveform).toOutputChain (2));
        const auto onCycle = renderChannels (cycle, length, blockSize);
        ASSERT_TRUE (lfo->isOnCycle());
        const auto read = asReadOnCycle (lfo, cycle.engine.getModule (chain::output, 3), onCycle[1]);
        ASSERT_NE (read, phase) << "the output never reached the input";

        EngineHarness block;
        auto* reference = addUG<UGLFO> (block, 27, 2);
        block.addSignal (1, read, Flags::changing);
        block.connect (1, 0, 2, 0);
        block.listenTo (2, 0);
        block.send (makeWaveformEvent (waveform).toOutputChain (2));
        const auto expected = renderChannels (block, length, blockSize);
        ASSERT_FALSE (reference->isOnCycle());

        for (size_t i = 0; i < static_cast<size_t> (length); ++i)
            ASSERT_EQ (onCycle[0][i], expected[0][i]) << "sample " << i;
    }
}

namespace
{
/** Every shape's output, rendered in blocks of the given lengths, from a changing or a constant
    phase. */
std::vector<float> shapeInBlocks (int waveform, const std::vector<float>& phase, bool constant,
                                  const std::vector<int>& blocks)
{
    EngineHarness h;
    h.addSignal (1, phase,
                 constant ? testing_modules::TestSignal::Flags::constant
                          : testing_modules::TestSignal::Flags::perSample);
    addUG<UGLFO> (h, 27, 2);
    h.connect (1, 0, 2, 0);
    h.listenTo (2, 0);
    h.send (makeWaveformEvent (waveform).toOutputChain (2));
    std::vector<float> out;
    for (size_t k = 0; out.size() < phase.size(); ++k)
    {
        const int n = std::min (blocks[k % blocks.size()], static_cast<int> (phase.size() - out.size()));
        const auto block = h.renderAll (n);
        out.insert (out.end(), block[0].begin(), block[0].end());
    }
    return out;
}

std::vector<float> shapeSampleBySample (int waveform, const std::vector<float>& phase)
{
    std::vector<float> out;
    float y = 0.0f;
    for (float x : phase)
    {
        switch (waveform)
        {
            case UGLFO::saw:
                y = UGLFO::shapeSample<UGLFO::saw> (x, y);
                break;
            case UGLFO::sine:
                y = UGLFO::shapeSample<UGLFO::sine> (x, y);
                break;
            case UGLFO::square:
                y = UGLFO::shapeSample<UGLFO::square> (x, y);
                break;
            default:
                y = UGLFO::shapeSample<UGLFO::triangle> (x, y);
                break;
        }
        out.push_back (y);
    }
    return out;
}

std::vector<uint32_t> bitsOf (const std::vector<float>& v)
{
    std::vector<uint32_t> bits (v.size());
    std::memcpy (bits.data(), v.data(), v.size() * sizeof (float));
    return bits;
}
} // namespace

TEST (UGLFO, EveryShapeIsItsSampleStepToTheBitInBlocksOfAnyLength)
{
    // Phases across and beyond the cycle, the turning points exactly, and tiny ones.
    std::vector<float> phase { 0.0f, 0.5f, 1.0f, 0.25f, 0.75f, -0.0f, 0.49999997f, 0.50000006f, 1e-30f, -1e-30f };
    unsigned seed = 21;
    while (phase.size() < 700)
    {
        seed = seed * 1664525u + 1013904223u;
        phase.push_back (static_cast<float> (seed >> 8) / 16777216.0f * (seed % 5 == 0 ? 3.0f : 1.0f) -
                         (seed % 7 == 0 ? 1.0f : 0.0f));
    }
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        for (int waveform : { UGLFO::saw, UGLFO::sine, UGLFO::triangle, UGLFO::square })
        {
            SCOPED_TRACE (testing::Message() << "shape " << waveform << " at " << simdLevelName (level));
            const auto expected = bitsOf (shapeSampleBySample (waveform, phase));
            for (const auto& blocks :
                 std::vector<std::vector<int>> { { 1 }, { 3, 5, 7 }, { 128 }, { 4, 13, 64 }, { 8, 17, 256, 9 } })
                EXPECT_EQ (bitsOf (shapeInBlocks (waveform, phase, false, blocks)), expected);
        }
    }
}

TEST (UGLFO, AConstantPhaseGivesEveryShapeItsSampleStepToTheBit)
{
    // The smoothed shapes glide to the level of the phase and stay there. A constant phase makes
    // the output one value a block (its first sample's), while the glide goes on sample by sample.
    for (float x : { 0.0f, 0.3f, 0.5f, 0.9f, 1.0f })
        for (int waveform : { UGLFO::saw, UGLFO::sine, UGLFO::triangle, UGLFO::square })
        {
            SCOPED_TRACE (testing::Message() << "phase " << x << " shape " << waveform);
            const std::vector<float> phase (400, x);
            const auto steps = shapeSampleBySample (waveform, phase);
            for (const auto& blocks : std::vector<std::vector<int>> { { 1 }, { 3, 50 }, { 128 } })
            {
                std::vector<float> expected;
                for (size_t k = 0; expected.size() < phase.size(); ++k)
                {
                    const size_t n =
                        std::min (static_cast<size_t> (blocks[k % blocks.size()]), phase.size() - expected.size());
                    expected.insert (expected.end(), n, steps[expected.size()]);
                }
                EXPECT_EQ (bitsOf (shapeInBlocks (waveform, phase, true, blocks)), bitsOf (expected));
            }
        }
}

TEST (UGLFO, ASquareThatHasSettledFollowsThePhaseToTheBit)
{
    // Slow ramps whose halves outlast the settling, phases that land exactly on one half, stay
    // there or sit a float either side of it, and phases that are not numbers; in blocks of
    // many lengths so that the settling and the crossings fall anywhere in a block.
    std::vector<float> phase;
    for (int cycle = 0; cycle < 6; ++cycle)
    {
        const int length = 150 + 97 * cycle;
        for (int i = 0; i < length; ++i)
            phase.push_back (static_cast<float> (i) / static_cast<float> (length));
    }
    phase.insert (phase.end(), 120, 0.5f);
    phase.insert (phase.end(), 120, 0.49999997f);
    for (int i = 0; i < 200; ++i)
        phase.push_back (i % 37 == 0 ? 0.50000006f : 0.49999997f);
    phase.insert (phase.end(), 5, std::nanf (""));
    phase.insert (phase.end(), 150, 0.25f);
    phase.insert (phase.end(), 100, -std::numeric_limits<float>::infinity());
    phase.insert (phase.end(), 150, 0.75f);

    const auto expected = bitsOf (shapeSampleBySample (UGLFO::square, phase));
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        SCOPED_TRACE (simdLevelName (level));
        for (const auto& blocks :
             std::vector<std::vector<int>> { { 1 }, { 3, 5, 7 }, { 128 }, { 4, 13, 64 }, { 2, 100, 31, 9, 128 } })
            EXPECT_EQ (bitsOf (shapeInBlocks (UGLFO::square, phase, false, blocks)), expected);
    }
}

TEST (UGLFO, ASawRunInLanesIsItsSampleStepToTheBit)
{
    // Phasor ramps from very slow to fast (with their wraps), where the stretches that start
    // from a guess nearly always take a lane, then noise, where some are run again in order; in
    // blocks long enough to run in lanes, and short ones between.
    struct Case
    {
        float increment;
        bool ramp;
    };
    for (const Case c : { Case { 1e-6f, true }, Case { 2.3e-5f, true }, Case { 1.1e-4f, true }, Case { 6.8e-4f, true },
                          Case { 0.0f, false } })
    {
        SCOPED_TRACE (c.increment);
        std::vector<float> phase;
        float p = 0.9f;
        unsigned seed = 3;
        while (phase.size() < 20000)
        {
            seed = seed * 1664525u + 1013904223u;
            p += c.increment;
            if (p >= 1.0f)
                p -= 1.0f;
            phase.push_back (c.ramp ? p : static_cast<float> (seed >> 8) / 16777216.0f);
        }
        const auto expected = bitsOf (shapeSampleBySample (UGLFO::saw, phase));
        for (const auto& blocks : std::vector<std::vector<int>> { { 128 }, { 64, 65, 200, 3, 256, 127 } })
            for (const auto level : allSimdLevels)
            {
                ScopedSimdLevel scope (level);
                if (! scope.isExact())
                    continue;
                SCOPED_TRACE (simdLevelName (level));
                const bool lanes = level == SimdLevel::avx512;
                EngineHarness h;
                h.addSignal (1, phase);
                auto* lfo = static_cast<UGLFO*> (addUG<UGLFO> (h, 27, 2));
                h.connect (1, 0, 2, 0);
                h.listenTo (2, 0);
                h.send (makeWaveformEvent (UGLFO::saw).toOutputChain (2));
                std::vector<float> out;
                for (size_t k = 0; out.size() < phase.size(); ++k)
                {
                    const int n = std::min (blocks[k % blocks.size()], static_cast<int> (phase.size() - out.size()));
                    const auto block = h.renderAll (n);
                    out.insert (out.end(), block[0].begin(), block[0].end());
                }
                EXPECT_EQ (bitsOf (out), expected);
                const int taken = lfo->getSawStretchesTaken(), redone = lfo->getSawStretchesRedone();
                if (! lanes)
                    EXPECT_EQ (taken + redone, 0);
                else if (c.ramp)
                    EXPECT_GT (taken, 20 * redone) << taken << " taken, " << redone << " redone";
                else
                    EXPECT_GT (redone, 0) << taken << " taken";
                if (lanes)
                {
                    EXPECT_GT (taken + redone, 100);
                }
            }
    }
}

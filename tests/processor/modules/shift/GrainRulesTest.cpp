#include "processor/modules/shift/GrainRules.h"
#include "processor/modules/shift/GrainCourse.h"

#include "processor/modules/ShiftModule.h"

#include "tests/processor/modules/shift/KernelTestSupport.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace shiftKernels;
using namespace kernel_tests;

namespace
{
using Grain = ShiftModule::Grain;

/** A grain's course sample by sample: where it read and at what gain, and its state. */
struct Course
{
    std::vector<float> positions, gains;
    std::vector<int> states;
};

struct GrainCase
{
    const char* what;
    float lengthMs, fadeMs, ratio, depthCents;
    float startPosition;
    int lineLength;
};

/** A grain as ShiftModule::startGrain() leaves it, reading a line of the given length. */
Grain startedGrain (const GrainCase& c, ShiftModule::Line& line)
{
    Grain g;
    g.line = &line;
    g.sampleRate = 44100.0f;
    g.msPerSample = 1000.0f / 44100.0f;
    g.lengthMs = c.lengthMs;
    g.fadeMs = c.fadeMs;
    g.elapsedMs = 0.0f;
    g.state = Grain::fadingIn;
    g.position = g.startPosition = c.startPosition;
    g.currentRatio = g.ratio = c.ratio;
    g.shiftCents = 1200.0f * std::log2 (c.ratio);
    g.modDepthCents = c.depthCents;
    g.modCountdown = 0;
    g.oscStep = oscillatorStep (c.fadeMs, g.sampleRate);
    g.oscSin = 0.0f;
    g.oscCos = 1.0f;
    return g;
}

float modulationAt (int i) { return std::sin (0.01f * static_cast<float> (i)); }

/** The reference: Grain::advance() one sample after another until the grain is idle. */
Course scalarCourse (Grain g)
{
    Course course;
    for (int i = 0; g.isActive() && i < 100000; ++i)
    {
        course.positions.push_back (g.position);
        course.states.push_back (g.state);
        course.gains.push_back (g.advance (modulationAt (i)));
    }
    return course;
}

/** The runs' four-lane form: each stretch in which the grain keeps its state goes through
    PairCourse (the grain in lane A), four samples a step, and the sample that ends the state
    through Grain::advance(), as the routes around a run take it. */
Course laneCourse (Grain g)
{
    Course course;
    std::vector<float> modulation (100000);
    for (size_t i = 0; i < modulation.size(); ++i)
        modulation[i] = modulationAt (static_cast<int> (i));
    int i = 0;
    while (g.isActive() && i < 90000)
    {
        // The samples left in this state, summed as the grain sums its time.
        int keep = 0;
        for (float t = stepTime (g.elapsedMs, g.msPerSample);
             t < stateEndMs (g.state, g.fadeMs, g.lengthMs) && keep < 128; t = stepTime (t, g.msPerSample))
            ++keep;
        const bool fading = g.state != Grain::holding;
        const auto lineEnd = static_cast<float> (g.line->getCapacity());
        const auto run = [&] (auto steps) {
            for (int j = 0; j < keep; j += 4)
            {
                CourseGroup group;
                steps.step4 (j, group);
                alignas (16) float p[4], h[4];
                _mm_store_ps (p, group.posA);
                _mm_store_ps (h, fadeGains (fading, group.cosA));
                for (int lane = 0; lane < 4 && j + lane < keep; ++lane)
                {
                    course.positions.push_back (p[lane]);
                    course.gains.push_back (h[lane]);
                    course.states.push_back (g.state);
                }
            }
            steps.store (&g, 0, fading);
        };
        if (keep > 0)
        {
            if (fading)
                run (PairCourse<true> (&g, nullptr, lineEnd, modulation.data() + i, 1, keep));
            else
                run (PairCourse<false> (&g, nullptr, lineEnd, modulation.data() + i, 1, keep));
            i += keep;
        }
        course.positions.push_back (g.position);
        course.states.push_back (g.state);
        course.gains.push_back (g.advance (modulation[static_cast<size_t> (i)]));
        ++i;
    }
    return course;
}

class GrainRulesTest : public ::testing::TestWithParam<GrainCase>
{};

// Fade in, hold, fade out, idle: the four-lane course gives every position, gain and state of
// the scalar course to the bit.
TEST_P (GrainRulesTest, TheLaneCourseIsTheScalarCourseAcrossEveryState)
{
    const auto& c = GetParam();
    std::vector<float> left (static_cast<size_t> (c.lineLength)), right (left.size());
    ShiftModule::Line line;
    line.setBuffers (c.lineLength, left.data(), right.data());
    const Grain g = startedGrain (c, line);

    const auto expected = scalarCourse (g);
    const auto lanes = laneCourse (g);
    ASSERT_EQ (lanes.gains.size(), expected.gains.size());
    for (const int state : { Grain::fadingIn, Grain::holding, Grain::fadingOut })
        EXPECT_NE (std::find (expected.states.begin(), expected.states.end(), state), expected.states.end())
            << "the grain passes through state " << state;
    for (size_t i = 0; i < expected.gains.size(); ++i)
    {
        ASSERT_EQ (bitsOf (lanes.positions[i]), bitsOf (expected.positions[i])) << "sample " << i;
        ASSERT_EQ (bitsOf (lanes.gains[i]), bitsOf (expected.gains[i])) << "sample " << i;
        ASSERT_EQ (lanes.states[i], expected.states[i]) << "sample " << i;
    }
}

// The envelope rises from silence, holds at 1 and falls back to silence; the rotating oscillator
// may overshoot its ends by a little, more so the fewer samples a fade has.
TEST_P (GrainRulesTest, TheEnvelopeRisesHoldsAndFalls)
{
    const auto& c = GetParam();
    std::vector<float> left (static_cast<size_t> (c.lineLength)), right (left.size());
    ShiftModule::Line line;
    line.setBuffers (c.lineLength, left.data(), right.data());
    const auto course = scalarCourse (startedGrain (c, line));
    ASSERT_FALSE (course.gains.empty());
    EXPECT_LT (course.gains.front(), 0.07f);
    EXPECT_LT (course.gains.back(), 0.07f);
    for (size_t i = 0; i < course.gains.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_GE (course.gains[i], -0.01f);
        EXPECT_LE (course.gains[i], 1.01f);
        if (course.states[i] == Grain::holding)
        {
            EXPECT_EQ (course.gains[i], holdGain);
        }
    }
}

const GrainCase grainCases[] = {
    { "thirty ms up a fifth", 30.0f, 6.0f, 1.4983f, 0.0f, 100.0f, 20000 },
    { "long fades down an octave", 70.75f, 29.7f, 0.5f, 0.0f, 5000.0f, 20000 },
    { "modulated", 40.0f, 8.0f, 1.0f, 300.0f, 200.0f, 20000 },
    { "wrapping round the line", 30.0f, 6.0f, 2.0f, 0.0f, 1900.0f, 2000 },
    { "modulated across the wrap", 45.0f, 20.0f, 1.2f, 1200.0f, 2990.0f, 3000 },
    { "fades of a few samples", 1.0f, 0.2f, 1.0f, 0.0f, 10.0f, 1000 },
};

INSTANTIATE_TEST_SUITE_P (Grains, GrainRulesTest, ::testing::ValuesIn (grainCases), kernel_tests::CaseName());

// Four samples keep a grain in its state exactly while the grain's own sums stay short of the
// state's end, including the sample that lands on it.
TEST (GrainRulesStateTest, FourSamplesKeepTheStateUntilTheSumReachesItsEnd)
{
    Grain g;
    g.msPerSample = 0.25f;
    g.fadeMs = 2.0f;
    g.lengthMs = 10.0f;
    struct Case
    {
        int state;
        float elapsedMs;
        bool keeps;
    };
    const Case cases[] = {
        { Grain::fadingIn, 0.0f, true },   { Grain::fadingIn, 0.75f, true }, { Grain::fadingIn, 1.0f, false },
        { Grain::holding, 6.75f, true },   { Grain::holding, 7.0f, false },  { Grain::fadingOut, 8.75f, true },
        { Grain::fadingOut, 9.0f, false }, { Grain::idle, 100.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.state) + " at " + std::to_string (c.elapsedMs));
        g.state = c.state;
        g.elapsedMs = c.elapsedMs;
        EXPECT_EQ (keepsItsStateForFour (g), c.keeps);
    }
}

// A modulated grain takes a new ratio on the sample its countdown runs out, then every 32.
TEST (GrainRulesStateTest, TheRatioIsDueEveryThirtyTwoSamples)
{
    for (const int start : { -5, 0, 1, 2, 31, 32 })
    {
        SCOPED_TRACE (start);
        int countdown = start;
        std::vector<int> due;
        for (int i = 0; i < 100; ++i)
            if (ratioDue (countdown))
                due.push_back (i);
        ASSERT_GE (due.size(), 3u);
        EXPECT_EQ (due[0], std::max (start - 1, 0));
        EXPECT_EQ (due[1] - due[0], modulationPeriod);
        EXPECT_EQ (due[2] - due[1], modulationPeriod);
    }
}

// The position's rule in four lanes is the float rule lane by lane, at and across the end.
TEST (GrainRulesStateTest, ThePositionStepWrapsAlikeInLanes)
{
    const float end = 1000.0f;
    const float positions[4] = { 997.5f, 998.0f, 999.0f, 999.999f };
    const float ratios[4] = { 0.5f, 2.0f, 1.0f, 0.001f };
    alignas (16) float lanes[4];
    _mm_store_ps (lanes,
                  stepPosition (Lanes4 (_mm_loadu_ps (positions)), Lanes4 (_mm_loadu_ps (ratios)), Lanes4 (end)));
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ (bitsOf (lanes[lane]), bitsOf (stepPosition (positions[lane], ratios[lane], end))) << lane;
}
} // namespace

/*
 * Checks the shared BandLimitedSteps tables against reference values. A smooth step is rebuilt
 * from the stored residual plus the naive jump at naiveEdgePoint, and the tests verify its rise,
 * overshoot and settling, the per-point deltas used for interpolation, and the ramp table's decay
 * to zero and its trailing zeros.
 */
#include "engine/dsp/BandLimitedSteps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const BandLimitedSteps& tables() { return BandLimitedSteps::get(); }

/** The band-limited step itself: the residual plus the naive step at point 256. */
double stepAt (int p)
{
    // Adding 1 from naiveEdgePoint onward turns the residual back into the smooth step.
    return tables().stepTable[static_cast<size_t> (p)].value + (p >= BandLimitedSteps::naiveEdgePoint ? 1.0 : 0.0);
}
} // namespace

TEST (BandLimitedSteps, StepAtWholeSamplesRisesThroughTheEdgeAndRingsTowardsOne)
{
    // The step is sampled every 64 points, so k = 5 is point 320, where it first reaches about 1.
    const double expected[] = { 0.0,      0.0000004, 0.001129, 0.043783, 0.353966, 1.001315,
                                1.180220, 0.873328,  1.035037, 1.030089, 0.939631, 1.064289 };
    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (stepAt (64 * k), expected[k], 1.0e-4);
    }
}

TEST (BandLimitedSteps, StepIsSilentBeforeTheImpulseAndSettlesAtOne)
{
    for (int p = 0; p < BandLimitedSteps::impulseStartPoint; ++p)
        ASSERT_EQ (tables().stepTable[static_cast<size_t> (p)].value, 0.0f) << p;

    // Around the edge the residual jumps from 0.3456 to -0.6460. With the naive 1 added, the step
    // runs 0.3456 then 0.3540, so it stays smooth.
    EXPECT_NEAR (tables().stepTable[255].value, 0.345602, 1.0e-4);
    EXPECT_NEAR (tables().stepTable[256].value, -0.646034, 1.0e-4);

    int crossing = 0;
    // The step first reaches 0.5 at point 272.
    while (stepAt (crossing) < 0.5)
        ++crossing;
    EXPECT_EQ (crossing, 272);

    int peak = 0;
    for (int p = 0; p < BandLimitedSteps::numPoints; ++p)
        if (stepAt (p) > stepAt (peak))
            peak = p;
    // The overshoot peaks at about 1.2197 near point 365.
    EXPECT_NEAR (peak, 365, 1);
    EXPECT_NEAR (stepAt (peak), 1.2197, 1.0e-3);

    EXPECT_EQ (tables().stepTable[BandLimitedSteps::numPoints - 1].value, 0.0f);
    EXPECT_EQ (tables().stepTable[BandLimitedSteps::numPoints - 1].delta, 0.0f);
}

TEST (BandLimitedSteps, InterpolationFollowsTheSmoothStepAcrossTheNaiveJump)
{
    // Every point's delta leads to the next point of the smooth step, never across the jump.
    for (int p = 0; p + 1 < BandLimitedSteps::numPoints; ++p)
        ASSERT_NEAR (stepAt (p) + tables().stepTable[static_cast<size_t> (p)].delta, stepAt (p + 1), 1.0e-6) << p;
}

TEST (BandLimitedSteps, RampAtWholeSamplesIsTheIntegratedStepLessTheNaiveRamp)
{
    const double expected[] = { 0.0,      0.00000003, 0.000214,  0.013987, 0.179356,  -0.142989,
                                0.022031, 0.034197,   -0.043486, 0.032520, -0.016176, 0.001946 };
    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (tables().rampTable[static_cast<size_t> (64 * k)], expected[k], 1.0e-4);
    }
}

TEST (BandLimitedSteps, RampSettlesAtZeroAndEndsWithItsTrailingZero)
{
    // Settling at 0 means a corner correction leaves no lasting offset in the waveform.
    for (int p = 4000; p < BandLimitedSteps::rampEndPoint; ++p)
        ASSERT_NEAR (tables().rampTable[static_cast<size_t> (p)], 0.0f, 2.0e-5) << p;
    // Indices run up to and including numPoints, so this also reads the trailing zero.
    for (int p = BandLimitedSteps::rampEndPoint; p <= BandLimitedSteps::numPoints; ++p)
        ASSERT_EQ (tables().rampTable[static_cast<size_t> (p)], 0.0f) << p;
}

TEST (BandLimitedSteps, TablesAreSharedByEveryCaller)
{
    // Repeated calls return the same object, so the tables are built once and shared.
    EXPECT_EQ (&BandLimitedSteps::get(), &BandLimitedSteps::get());
}

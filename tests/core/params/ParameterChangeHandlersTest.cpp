/*
 * Checks that a handler registry keyed by parameter index calls only the first handler added for
 * an index, passing index, sample position and value, and does nothing for an index without a
 * handler.
 */
#include "core/params/ParameterChangeHandlers.h"

#include <gtest/gtest.h>

TEST (ParameterChangeHandlers, CallsTheFirstHandlerOfAnIndex)
{
    ParameterChangeHandlers handlers;
    int seenIndex = -1, seenPosition = -1, firstCalls = 0, secondCalls = 0;
    float seenValue = 0.0f;
    handlers.add (7, [&] (int i, int p, float v) {
        ++firstCalls;
        seenIndex = i;
        seenPosition = p;
        seenValue = v;
    });
    handlers.add (7, [&] (int, int, float) { ++secondCalls; });

    handlers.call (7, 33, 440.0f);
    EXPECT_EQ (firstCalls, 1);
    EXPECT_EQ (secondCalls, 0);
    EXPECT_EQ (seenIndex, 7);
    EXPECT_EQ (seenPosition, 33);
    EXPECT_EQ (seenValue, 440.0f);

    handlers.call (8, 0, 1.0f); // no handler: nothing happens
    EXPECT_EQ (firstCalls, 1);
}

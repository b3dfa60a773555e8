/*
 * Checks that ModifiedFlag raises its AsyncBroadcaster only when setModified changes the value;
 * setting the same value again raises nothing.
 */
#include "core/util/ModifiedFlag.h"
#include "core/util/AsyncBroadcaster.h"

#include <gtest/gtest.h>

TEST (ModifiedFlag, OnlyAChangeRaisesTheBroadcaster)
{
    AsyncBroadcaster status (30);
    ModifiedFlag flag (status);
    EXPECT_FALSE (flag.isModified());

    flag.setModified (false);
    EXPECT_FALSE (status.isPending());

    flag.setModified (true);
    EXPECT_TRUE (flag.isModified());
    EXPECT_TRUE (status.isPending());

    // The tick clears pending, so the next check sees only the call that follows.
    status.timerCallback();
    flag.setModified (true);
    EXPECT_FALSE (status.isPending());

    flag.setModified (false);
    EXPECT_FALSE (flag.isModified());
    EXPECT_TRUE (status.isPending());
}

/*
 * Runs a four-sample signal through a gain set to 0.5 and checks the six samples the host hears.
 */
#include "tests/engine/EngineHarness.h"
#include "tests/engine/TestModules.h"

#include <gtest/gtest.h>

using namespace testing_modules;

TEST (EngineHarness, SignalPassesThroughAGainToTheHost)
{
    EngineHarness h;
    registerTestModules (h.engine);
    h.addSignal (1, { 1.0f, 2.0f, 3.0f, 4.0f });
    h.add (gainType, 2);
    h.connect (1, 0, 2, 0);
    h.listenTo (2, 0);
    h.send (makeValueEvent (0.5f).toOutputChain (2));

    const auto out = h.render (6);
    // The signal holds its last value, 4, so the last two samples read 2.0.
    const std::vector<float> expected { 0.5f, 1.0f, 1.5f, 2.0f, 2.0f, 2.0f };
    EXPECT_EQ (out, expected);
}

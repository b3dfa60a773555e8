/*
 * Registers the product modules with an AudioRenderer and checks that each numeric id builds the
 * expected module type with its input and output counts. A second test checks that the shift
 * module's line length follows the maximum delay setting once the sample rate is known.
 */
#include "processor/modules/ProductModules.h"

#include "engine/graph/AudioRenderer.h"
#include "processor/modules/BalanceModule.h"
#include "processor/modules/NoteRatio.h"
#include "processor/modules/PitchGuess.h"
#include "processor/modules/ShiftModule.h"
#include "processor/modules/StereoSatFilter.h"
#include "processor/modules/SyncTimeQuantizer.h"

#include <gtest/gtest.h>

namespace
{
// A failed dynamic_cast gives null, so the check fails when an id builds some other module type.
template <typename M>
bool isA (Module* m)
{
    return dynamic_cast<M*> (m) != nullptr;
}

TEST (ProductModulesTest, TheSixTypesAreFiledUnderTheirIds)
{
    AudioRenderer renderer;
    registerProductModules (renderer);
    renderer.setSampleRate (44100.0f);

    struct Case
    {
        int id;
        bool (*check) (Module*);
        int inputs;
        int outputs;
    };
    const Case cases[] = {
        { 53456, &isA<ShiftModule>, 6, 2 },     { 53457, &isA<BalanceModule>, 3, 2 },
        { 53458, &isA<StereoSatFilter>, 4, 2 }, { 53459, &isA<PitchGuess>, 1, 1 },
        { 53460, &isA<NoteRatio>, 1, 1 },       { 53461, &isA<SyncTimeQuantizer>, 2, 1 },
    };
    int index = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // addModule is expected to return the index the module was placed at.
        ASSERT_EQ (renderer.addModule (c.id, chain::output, index), index);
        auto* m = renderer.getModule (chain::output, index);
        EXPECT_TRUE (c.check (m));
        EXPECT_EQ (m->getNumInputs(), c.inputs);
        EXPECT_EQ (m->getNumOutputs(), c.outputs);
        ++index;
    }
}

TEST (ProductModulesTest, TheShiftModuleTakesTheGraphsMaximumDelay)
{
    AudioRenderer renderer;
    registerProductModules (renderer);
    renderer.addModule (productModule::shift, chain::output, 1);
    // The setting comes before the rate; only `setSampleRate` sizes the line, and 4210 ms at 44.1
    // samples per ms gives 185661.
    renderer.applyModuleSetting (chain::output, 1, { settingMaxDelayMs, 4210 });
    renderer.setSampleRate (44100.0f);
    EXPECT_EQ (static_cast<ShiftModule*> (renderer.getModule (chain::output, 1))->getLineLength(), 185661);
}
} // namespace

/*
 * Tests ParameterMonitor polling FakeReader, whose eight parameters all start at 0.25 and are
 * changed by writing its values vector between calls to update. Log records each (index, value)
 * callback in order. The cases cover: no report right after construction; a threshold of about
 * 1e-6, measured from the last reported value and not from the last polled one; listeners bound to
 * every index, to one index or to a set; and removal of a listener that was added twice.
 */
#include "core/params/ParameterMonitor.h"
#include "core/params/ParameterReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
struct FakeReader : ParameterReader
{
    // Eight parameters, all 0.25. The monitor's view taken at construction matches these, so the
    // first update finds nothing.
    std::vector<float> values = std::vector<float> (8, 0.25f);

    int getNumParameters() override { return static_cast<int> (values.size()); }
    juce::String getName (int) override { return {}; }
    float getValueForText (int, const juce::String&) override { return 0.0f; }
    int findParameter (ParameterAddress) override { return -1; }
    ParameterAddress getParameterAddress (int) override { return {}; }
    // The index is not checked. Tests only use indices 0 to 7.
    float getValue (int index) override { return values[static_cast<size_t> (index)]; }
    float getDefaultValue (int) override { return 0.0f; }
    juce::String getDisplayText (int) override { return {}; }
    int getNumSteps (int) override { return 0; }
    juce::String getChoiceText (int, int) override { return {}; }
    juce::String getTextForValue (int, float) override { return {}; }
    juce::String getShortChoiceText (int, int) override { return {}; }
    bool isLocked (int) override { return false; }
};

struct Log : ParameterMonitor::Listener
{
    void parameterValueChanged (int index, float value) override { calls.emplace_back (index, value); }
    std::vector<std::pair<int, float>> calls;
};
} // namespace

TEST (ParameterMonitor, NothingChangedRightAfterConstruction)
{
    FakeReader reader;
    ParameterMonitor monitor (reader);
    Log log;
    monitor.addListener (&log);
    // update returns false when no parameter moved far enough to be reported.
    EXPECT_FALSE (monitor.update());
    EXPECT_TRUE (log.calls.empty());
}

TEST (ParameterMonitor, SmallDriftsAreNotReportedUntilTheyAddUp)
{
    FakeReader reader;
    ParameterMonitor monitor (reader);
    Log log;
    monitor.addListener (&log);

    // Steps of whole float ulps near 0.25 (2^-25 each); 1e-6 is about 33.6 of them.
    const auto at = [] (int ulps) { return 0.25f + static_cast<float> (ulps) * std::ldexp (1.0f, -25); };

    // 16 ulps is about 4.77e-7 above 0.25, below the threshold.
    reader.values[2] = at (16);
    EXPECT_FALSE (monitor.update());
    reader.values[2] = at (0);
    EXPECT_FALSE (monitor.update()); // a move of 5e-7 back and forth is never seen
    reader.values[2] = at (16);
    EXPECT_FALSE (monitor.update());
    // 32 ulps is about 9.54e-7. The distance is measured from 0.25, the last value reported, not
    // from the previous poll, so the earlier step does not reset it.
    reader.values[2] = at (32);
    EXPECT_FALSE (monitor.update()); // 9.5e-7 from the last reported value: still unseen
    EXPECT_TRUE (log.calls.empty());

    reader.values[2] = at (34); // 1.01e-6 in all: reported once, with the new value
    EXPECT_TRUE (monitor.update());
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].first, 2);
    // The listener receives the value as polled, not the old value plus a rounded step.
    EXPECT_EQ (log.calls[0].second, at (34));
    // After the report, at(34) is the new reference point, so an unchanged value is not reported
    // again.
    EXPECT_FALSE (monitor.update());
}

TEST (ParameterMonitor, ListenersSeeOnlyTheirIndices)
{
    FakeReader reader;
    ParameterMonitor monitor (reader);
    Log subset, all, single;
    monitor.addListener (&subset, std::set<int> { 3, 5 });
    monitor.addListener (&all);
    monitor.addListener (&single, 4);

    reader.values[4] = 0.9f;
    reader.values[5] = 0.1f;
    // Only indices 4 and 5 change. Each listener hears just those that fall in its filter.
    monitor.update();
    EXPECT_EQ (subset.calls, (std::vector<std::pair<int, float>> { { 5, 0.1f } }));
    // A listener on every index hears the changes in ascending index order.
    EXPECT_EQ (all.calls, (std::vector<std::pair<int, float>> { { 4, 0.9f }, { 5, 0.1f } }));
    EXPECT_EQ (single.calls, (std::vector<std::pair<int, float>> { { 4, 0.9f } }));
}

TEST (ParameterMonitor, RemovedListenerIsNotTold)
{
    FakeReader reader;
    ParameterMonitor monitor (reader);
    Log log;
    monitor.addListener (&log);
    // The same listener is added twice, once for all indices and once for index 1, so one change
    // produces two calls.
    monitor.addListener (&log, 1);
    reader.values[1] = 0.5f;
    monitor.update();
    EXPECT_EQ (log.calls.size(), 2u); // every entry is told

    // One removeListener call drops both entries, as the unchanged call count below shows.
    monitor.removeListener (&log);
    reader.values[1] = 0.6f;
    // The change is still detected and reported as true even with no listener left.
    EXPECT_TRUE (monitor.update());
    EXPECT_EQ (log.calls.size(), 2u);
}

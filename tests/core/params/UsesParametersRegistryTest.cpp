#include "core/params/UsesParametersRegistry.h"
#include "core/params/UsesParameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Widget : UsesParameters
{
    Widget (int idToUse, std::vector<int>& logToUse) : id (idToUse), log (logToUse) {}
    void parameterChanged (int, float) override { log.push_back (id); }
    int id;
    std::vector<int>& log;
};
} // namespace

TEST (UsesParametersRegistry, ForwardsToWidgetsInOrder)
{
    std::vector<int> log;
    Widget a (1, log), b (2, log);
    UsesParametersRegistry r;
    r.add (10, &b);
    r.add (10, &a);
    r.add (11, &a);
    r.parameterChanged (10, 0.5f);
    EXPECT_EQ (log, (std::vector<int> { 2, 1 }));
    r.parameterChanged (12, 0.5f); // nobody bound
    EXPECT_EQ (log.size(), 2u);
}

TEST (UsesParametersRegistry, RemoveTakesOneEntryPerIndexAndDropsEmptyIndices)
{
    std::vector<int> log;
    Widget a (1, log), b (2, log);
    UsesParametersRegistry r;
    r.add (10, &a);
    r.add (10, &a);
    r.add (11, &a);
    r.add (12, &b);
    r.remove (&a);
    EXPECT_EQ (r.getNumBound (10), 1);
    EXPECT_EQ (r.getNumBound (11), 0);
    EXPECT_EQ (r.getNumIndices(), 2);
    r.remove (&a);
    EXPECT_EQ (r.getNumIndices(), 1);
    r.parameterChanged (12, 1.0f);
    EXPECT_EQ (log, (std::vector<int> { 2 }));
}

/*
 * Tests a list of category tags parsed from comma text. fromText drops exact duplicates and blank
 * entries and sorts the rest ignoring case. add can repeat a tag. remove, contains and rename then
 * work on the sorted list, with rename refusing names that already exist.
 */
#include "storage/library/TagList.h"

#include <gtest/gtest.h>

TEST (TagList, FromTextRemovesExactDuplicatesAndSortsIgnoringCase)
{
    // "b" and "B" differ, so both stay, while the second "a" is dropped. Sorting ignores case,
    // giving a,b,B.
    const auto tags = TagList::fromText ("b,a,B,a");
    ASSERT_EQ (tags.size(), 3);
    EXPECT_EQ (tags.get (0), "a");
    EXPECT_EQ (tags.toText(), "a,b,B");

    // The empty and all-space entries are dropped, but " Echo" keeps its leading space and sorts
    // first.
    EXPECT_EQ (TagList::fromText ("Pitch, Echo,,  ,Comb").toText(), " Echo,Comb,Pitch"); // entries are not trimmed
    EXPECT_TRUE (TagList::fromText ({}).isEmpty());
}

TEST (TagList, AddRemoveContains)
{
    auto tags = TagList::fromText ("Echo,Pitch");
    // Unlike fromText, add keeps a duplicate. remove then ignores case and takes out both copies.
    tags.add ("comb");
    tags.add ("comb");
    EXPECT_EQ (tags.toText(), "comb,comb,Echo,Pitch");
    tags.remove ("COMB");
    EXPECT_EQ (tags.toText(), "Echo,Pitch");
    EXPECT_TRUE (tags.contains ("echo"));
    EXPECT_FALSE (tags.contains ("Filter"));
    // An empty list does not contain even the empty tag.
    EXPECT_FALSE (TagList().contains (""));
}

TEST (TagList, Rename)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool result;
        const char* after;
    };

    // The old name must match with case, and the new name must not exist unless it differs only in
    // case. A rename re-sorts the list.
    const Case cases[] = {
        { "Echo", "Echo", true, "Echo,Pitch,XY" },
        { "Echo", "ECHO", true, "ECHO,Pitch,XY" },   // differs only in case: allowed
        { "Echo", "Pitch", false, "Echo,Pitch,XY" }, // the new name exists
        { "echo", "Delay", false, "Echo,Pitch,XY" }, // the old name must match with case
        { "XY", "Comb", true, "Comb,Echo,Pitch" },   // re-sorted
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + c.to);
        auto tags = TagList::fromText ("Echo,Pitch,XY");
        EXPECT_EQ (tags.rename (c.from, c.to), c.result);
        EXPECT_EQ (tags.toText(), c.after);
    }
}

/*
 * Checks how the preset browser names, drags and orders presets. It covers the display name of
 * each kind of preset, the text and badge a drag carries, and comparePresets for each sort column
 * and direction. It also covers SortedPresets, which copies a presetfinder::Presets source,
 * re-sorts the copy whenever the source announces a change, and tells its own listeners.
 * Descriptors come from the viewtest helpers, and deliver fills a source and announces it.
 */
#include "browser/views/SortedPresets.h"
#include "tests/browser/views/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace viewtest;

namespace
{
// Reads the rows through size and get, in the order the sorted copy currently holds them.
std::vector<std::string> namesOf (const SortedPresets& sorted)
{
    std::vector<std::string> names;
    for (int i = 0; i < sorted.size(); ++i)
        names.push_back (sorted.get (i).name.toStdString());
    return names;
}

// Counts announcements, so a test can check that one sort-order change or one source change
// announces exactly once.
struct CountingListener : Broadcaster::Listener
{
    void changed (Broadcaster*) override { ++calls; }
    int calls = 0;
};
} // namespace

TEST (PresetDisplayName, BankProgramsNameTheirKindOfBank)
{
    struct Case
    {
        PresetDescriptor preset;
        const char* expected;
    };

    // Bank programs get a suffix chosen by their URL prefix, "[UsFb]", "[UsBk]" or "[BkCk]"; user
    // and factory presets keep their bare name.
    const Case cases[] = {
        { userPreset ("Plain"), "Plain" },
        { factoryPreset (3, "Factory"), "Factory" },
        { bankProgram ("[UsFb]", 2, "Fxb"), "Fxb (fxb)" },
        { bankProgram ("[UsBk]", 2, "Xml"), "Xml (xml bank)" },
        { bankProgram ("[BkCk]", 2, "Chunk"), "Chunk (bank)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (presetDisplayName (c.preset).toStdString(), c.expected) << c.preset.url;

    // The suffix follows the bank flag, not the URL alone: a whole FXB file is not a program.
    auto wholeBank = bankProgram ("[UsFb]", 0, "Whole");
    // Clearing inBank and setting the kind to a program file drops the suffix, though the URL
    // still starts with "[UsFb]".
    wholeBank.inBank = false;
    wholeBank.kind = PresetDescriptor::vstProgramFile;
    EXPECT_EQ (presetDisplayName (wholeBank), "Whole");
}

TEST (PresetDragText, FolderThenUrlAndCopyOrMovePerPreset)
{
    // An empty selection gives an empty string, not a folder line with no presets.
    EXPECT_TRUE (makeDragDescription ({}).isEmpty());
    // Factory presets and bank programs are copied and user presets moved; the folder line is the
    // first preset's folder, so "[User]/A/U.xml" gives "[User]/A".
    EXPECT_EQ (makeDragDescription ({ factoryPreset (7, "F") }), "[Fact]\n[Fact]/7\ncopy\n");
    EXPECT_EQ (makeDragDescription ({ userPreset ("U") }), "[User]/A\n[User]/A/U.xml\nmove\n");
    EXPECT_EQ (makeDragDescription ({ bankProgram ("[UsBk]", 3, "K") }), "[UsBk]/B\n[UsBk]/B/bank.xml/3\ncopy\n");

    // The folder line is the first preset's; every line, the last one too, ends with a line feed.
    EXPECT_EQ (makeDragDescription ({ userPreset ("U"), factoryPreset (1, "F"), bankProgram ("[BkCk]", 4, "C") }),
               "[User]/A\n[User]/A/U.xml\nmove\n[Fact]/1\ncopy\n[BkCk]/4\ncopy\n");
}

TEST (PresetDragText, BadgeShowsTheNameOfOneOrTheCountOfMany)
{
    // One preset shows its name, and several show only how many there are.
    EXPECT_EQ (dragBadgeText ({ bankProgram ("[UsBk]", 1, "Alone") }), "Alone");
    EXPECT_EQ (dragBadgeText ({ userPreset ("a"), userPreset ("b"), userPreset ("c") }), "3");
}

TEST (ComparePresets, EachColumnAndDirection)
{
    presetfinder::Presets found;
    // The sort order lives on a SortedPresets, so comparePresets needs one even when its source is
    // empty.
    SortedPresets sorted (found);

    const auto a = userPreset ("alpha", "zed", 100);
    const auto b = userPreset ("Beta", "Anna", 200);
    const auto untimed = factoryPreset (1, "gamma", "mid");

    struct Case
    {
        int column;
        bool forwards;
        const PresetDescriptor& x;
        const PresetDescriptor& y;
        bool expected;
    };

    // untimed is a factory preset with no time. Two untimed presets compare false both ways, so
    // they tie. unsorted and the unknown column 7 also answer false, which leaves any order as it
    // is.
    const Case cases[] = {
        { SortedPresets::byName, true, a, b, true }, // lower-case "alpha" < "beta"
        { SortedPresets::byName, true, b, a, false },
        { SortedPresets::byName, false, b, a, true },
        { SortedPresets::byAuthor, true, b, a, true }, // "anna" < "zed"
        { SortedPresets::byAuthor, false, a, b, true },
        { SortedPresets::byModificationTime, true, a, b, true },
        { SortedPresets::byModificationTime, false, b, a, true },
        { SortedPresets::byModificationTime, true, a, untimed, true }, // timed ones first forwards
        { SortedPresets::byModificationTime, true, untimed, a, false },
        { SortedPresets::byModificationTime, false, untimed, a, true }, // untimed ones first backwards
        { SortedPresets::byModificationTime, false, a, untimed, false },
        { SortedPresets::byModificationTime, true, untimed, untimed, false },
        { SortedPresets::unsorted, true, a, b, false },
        { 7, false, a, b, false },
    };

    for (const auto& c : cases)
    {
        sorted.setSortOrder (c.column, c.forwards);
        EXPECT_EQ (comparePresets (sorted, c.x, c.y), c.expected)
            << "column " << c.column << (c.forwards ? " forwards " : " backwards ") << c.x.name << " / " << c.y.name;
    }
}

TEST (ComparePresets, NamesCompareLowerCasedBeyondAscii)
{
    presetfinder::Presets found;
    SortedPresets sorted (found);
    sorted.setSortOrder (SortedPresets::byName, true);

    // Lower-casing maps "Ä" to "ä" (U+00E4), which sorts after every ASCII letter.
    EXPECT_TRUE (comparePresets (sorted, userPreset ("zebra"), userPreset (juce::CharPointer_UTF8 ("\xc3\x84pfel"))));
    // Names that differ only in case compare false both ways, so they are a tie and not an order.
    EXPECT_FALSE (comparePresets (sorted, userPreset ("Same"), userPreset ("sAME")));
    EXPECT_FALSE (comparePresets (sorted, userPreset ("sAME"), userPreset ("Same")));
}

TEST (SortedPresets, CopiesInFinderOrderUntilAColumnIsChosen)
{
    presetfinder::Presets found;
    deliver (found, { userPreset ("b"), userPreset ("C"), userPreset ("a") });

    SortedPresets sorted (found);
    CountingListener listener;
    sorted.addListener (&listener);
    // Before any column is chosen, the copy keeps the source's order, "b", "C", "a".
    EXPECT_EQ (namesOf (sorted), (std::vector<std::string> { "b", "C", "a" }));

    sorted.setSortOrder (SortedPresets::byName, true);
    // Names compare lower-cased, so "C" comes after "b", and the one order change counts one
    // announcement.
    EXPECT_EQ (namesOf (sorted), (std::vector<std::string> { "a", "b", "C" }));
    EXPECT_EQ (listener.calls, 1);

    // Every change of the found list re-copies and re-sorts everything.
    deliver (found, { userPreset ("B2"), userPreset ("0") });
    // "b" is a prefix of lower-cased "b2", so "B2" follows "b"; digits sort before letters, so "0"
    // comes first.
    EXPECT_EQ (namesOf (sorted), (std::vector<std::string> { "0", "a", "b", "B2", "C" }));
    EXPECT_EQ (listener.calls, 2);

    // Removing alone changes nothing the copy sees; it re-copies only when the source announces.
    found.remove (0);
    found.sendChange();
    EXPECT_EQ (namesOf (sorted), (std::vector<std::string> { "0", "a", "B2", "C" }));

    sorted.setSortOrder (SortedPresets::byName, false);
    EXPECT_EQ (namesOf (sorted), (std::vector<std::string> { "C", "B2", "a", "0" }));

    sorted.setSortOrder (SortedPresets::unsorted, true);
    // Going back to unsorted restores the source's current order: after the first "b" was removed,
    // that is "C", "a", "B2", "0".
    EXPECT_EQ (namesOf (sorted), (std::vector<std::string> { "C", "a", "B2", "0" }));

    sorted.removeListener (&listener);
}

TEST (SortedPresets, ModifiedPutsUntimedPresetsLastForwardsAndFirstBackwards)
{
    presetfinder::Presets found;
    // The factory preset and the bank program carry no time, and the three user presets do.
    deliver (found,
             { factoryPreset (1, "f1"), userPreset ("new", {}, 300), bankProgram ("[BkCk]", 1, "k"),
               userPreset ("old", {}, 100), userPreset ("mid", {}, 200) });
    SortedPresets sorted (found);

    sorted.setSortOrder (SortedPresets::byModificationTime, true);
    auto names = namesOf (sorted);
    EXPECT_EQ (std::vector<std::string> (names.begin(), names.begin() + 3),
               (std::vector<std::string> { "old", "mid", "new" }));
    // The last two rows forwards are the two untimed presets, in whichever order their tie left
    // them.
    EXPECT_EQ (sorted.get (3).hasTime || sorted.get (4).hasTime, false);

    sorted.setSortOrder (SortedPresets::byModificationTime, false);
    names = namesOf (sorted);
    EXPECT_FALSE (sorted.get (0).hasTime);
    EXPECT_FALSE (sorted.get (1).hasTime);
    EXPECT_EQ (std::vector<std::string> (names.begin() + 2, names.end()),
               (std::vector<std::string> { "new", "mid", "old" }));
}

TEST (SortedPresets, LetsGoOfItsSourceWhenDestroyed)
{
    // The source outlives the sorted copy here, so the delivery below runs after the copy has been
    // destroyed.
    presetfinder::Presets found;
    {
        SortedPresets sorted (found);
    }
    // A notification after the copy is gone reaches nobody.
    deliver (found, { userPreset ("x") });
    EXPECT_EQ (found.size(), 1);
}

// Ties are common in this data, so rows must match std::sort with the same comparison on the same
// input order, and not merely be in order; an algorithm that places equal elements otherwise would
// fail.
TEST (SortedPresets, GivesExactlyTheOrderOfASortByTheComparisonTiesIncluded)
{
    presetfinder::Presets found;
    std::vector<PresetDescriptor> all;
    const char* const names[] = { "b", "B", "a", "\xc3\x84", "\xc3\xa4", "a", "Zed", "zed", "", "m" };

    // Equal keys everywhere, so that any difference in how ties fall would show.
    for (int i = 0; i < 300; ++i)
    {
        // The steps 7 and 3 cycle through the ten names independently, e.g. i = 3 gives name "B"
        // and author "m". Times take eleven values, and the fourth argument differs per preset.
        auto p = userPreset (juce::CharPointer_UTF8 (names[(i * 7) % 10]), juce::CharPointer_UTF8 (names[(i * 3) % 10]),
                             (i * 37) % 11, "n" + juce::String (i));
        // Every thirteenth preset, i = 0, 13, 26 and so on, has no time.
        p.hasTime = i % 13 != 0;
        all.push_back (p);
    }

    deliver (found, all);
    SortedPresets sorted (found);

    for (const int column : { SortedPresets::byName, SortedPresets::byAuthor, SortedPresets::byModificationTime })
    {
        for (const bool forwards : { true, false })
        {
            sorted.setSortOrder (column, forwards);
            auto expected = all;
            std::sort (expected.begin(), expected.end(), [&] (const PresetDescriptor& a, const PresetDescriptor& b) {
                return comparePresets (sorted, a, b);
            });

            ASSERT_EQ (sorted.size(), static_cast<int> (expected.size()));
            for (int i = 0; i < sorted.size(); ++i)
                ASSERT_EQ (sorted.get (i).url, expected[static_cast<std::size_t> (i)].url)
                    << "column " << column << (forwards ? " forwards" : " backwards") << " row " << i;
        }
    }
}

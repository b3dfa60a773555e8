/*
 * Checks PresetNavigator, which gives the next and previous preset for a URL by finding a list
 * that holds it. That list is the one given with setList while it still holds the URL, else the
 * folder of a user URL, else the factory programs less those given with setFilter. Steps wrap
 * around at both ends, URLs compare ignoring case, and an empty string means there is nowhere to
 * step.
 */
#include "storage/presets/PresetNavigator.h"
#include "tests/storage/finder/ChildRun.h"
#include "tests/storage/finder/FinderTestLibrary.h"

#include <gtest/gtest.h>

using finder_testing::TestLibrary;

namespace
{
struct Step
{
    const char* from;
    const char* next;
    const char* previous;
};

// Checks both directions from each starting URL, tagging a failure with the URL it started from.
void expectSteps (PresetNavigator& navigator, const std::vector<Step>& steps)
{
    for (const auto& s : steps)
    {
        EXPECT_EQ (navigator.getNext (s.from), s.next) << s.from;
        EXPECT_EQ (navigator.getPrevious (s.from), s.previous) << s.from;
    }
}

TEST (PresetNavigator, StepsThroughTheFactoryWithWrapAround)
{
    TestLibrary lib (finder_testing::makeFactoryText (finder_testing::numberedNames ("F", 133)));
    PresetNavigator navigator (lib.parser, *lib.fileSystem, lib.factory);

    // With 133 factory programs, 1 steps back to 133 and 133 forward to 1. A lower-case tag still
    // finds its place. Any other URL, such as a bank chunk, an empty one or [Host], starts at
    // either end of the factory list.
    expectSteps (navigator,
                 {
                     { "[Fact]/1", "[Fact]/2", "[Fact]/133" },
                     { "[Fact]/41", "[Fact]/42", "[Fact]/40" },
                     { "[Fact]/133", "[Fact]/1", "[Fact]/132" },
                     { "[fact]/7", "[Fact]/8", "[Fact]/6" },
                     { "[BkCk]/5", "[Fact]/1", "[Fact]/133" },
                     { "", "[Fact]/1", "[Fact]/133" },
                     { "[Host]/x", "[Fact]/1", "[Fact]/133" },
                 });
}

TEST (PresetNavigator, StepsThroughTheFolderOfAUserPresetAcrossSources)
{
    TestLibrary lib;
    lib.writePreset ("A/a.xml", "A");
    lib.writeBank ("A/bank.xml", { "B1", "", "B3" });
    lib.writeFxb ("A/one.fxb", *TestLibrary::makeProgramElement ("One"));
    lib.writeFxp ("A/z.fxp", *TestLibrary::makeProgramElement ("Z"));
    lib.writePreset ("B/b.xml", "B");
    PresetNavigator navigator (lib.parser, *lib.fileSystem, lib.factory);

    // The folder list is in scan order, so the unnamed bank.xml/2 is skipped and a.xml wraps back
    // to z.fxp. A folder with a single preset steps to itself, and a factory URL after these
    // switches back to the factory list.
    expectSteps (navigator,
                 {
                     { "[User]/A/a.xml", "[UsBk]/A/bank.xml/1", "[UsFp]/A/z.fxp" },
                     { "[UsBk]/A/bank.xml/1", "[UsBk]/A/bank.xml/3", "[User]/A/a.xml" },
                     { "[UsBk]/A/bank.xml/3", "[UsFb]/A/one.fxb/0", "[UsBk]/A/bank.xml/1" },
                     { "[UsFb]/A/one.fxb/0", "[UsFp]/A/z.fxp", "[UsBk]/A/bank.xml/3" },
                     { "[UsFp]/A/z.fxp", "[User]/A/a.xml", "[UsFb]/A/one.fxb/0" },
                     { "[User]/B/b.xml", "[User]/B/b.xml", "[User]/B/b.xml" },
                     { "[User]/A/a.xml", "[UsBk]/A/bank.xml/1", "[UsFp]/A/z.fxp" },
                     { "[Fact]/5", "[Fact]/1", "[Fact]/4" },
                 });
}

TEST (PresetNavigator, AUserPresetNotInItsFolderListStartsAtEitherEnd)
{
    TestLibrary lib;
    lib.writePreset ("A/a.xml", "A");
    lib.writePreset ("A/b.xml", "B");
    lib.writePreset ("A/unnamed.xml", "");
    PresetNavigator navigator (lib.parser, *lib.fileSystem, lib.factory);

    // The unnamed preset is not in its folder's list, so next gives the first entry and previous
    // the last. A missing folder gives empty strings both ways.
    expectSteps (navigator,
                 { { "[User]/A/unnamed.xml", "[User]/A/a.xml", "[User]/A/b.xml" }, { "[User]/Gone/x.xml", "", "" } });
}

TEST (PresetNavigator, UsesTheGivenListWhileItHoldsTheUrl)
{
    TestLibrary lib;
    PresetNavigator navigator (lib.parser, *lib.fileSystem, lib.factory);
    navigator.setList ({ "[Fact]/4", "[User]/X/x.xml", "[Fact]/2" });

    // "[user]/x/X.XML" finds its list entry ignoring case. After [Fact]/3 replaces the list,
    // X/x.xml is in no list and its folder does not exist, so both steps are empty.
    expectSteps (navigator,
                 { { "[Fact]/4", "[User]/X/x.xml", "[Fact]/2" },
                   { "[user]/x/X.XML", "[Fact]/2", "[Fact]/4" },
                   // Not in the given list: the factory list replaces it from here on.
                   { "[Fact]/3", "[Fact]/4", "[Fact]/2" },
                   { "[User]/X/x.xml", "", "" } });
}

TEST (PresetNavigator, TheFilterLeavesFactoryPresetsOutOfBuiltLists)
{
    TestLibrary lib;
    PresetNavigator navigator (lib.parser, *lib.fileSystem, lib.factory);
    navigator.setFilter ({ "[Fact]/1", "[FACT]/3" });

    // The filter drops [Fact]/1 and [FACT]/3, ignoring case. From 2, next skips 3 to reach 4, and
    // previous wraps past 1 to 5. A bank-chunk URL starts at either end of what is left.
    expectSteps (navigator,
                 { { "[Fact]/2", "[Fact]/4", "[Fact]/5" },
                   { "[Fact]/5", "[Fact]/2", "[Fact]/4" },
                   { "[BkCk]/1", "[Fact]/2", "[Fact]/5" } });
}

TEST (PresetNavigator, WithoutAFactoryBankOnlyUserFoldersStep)
{
    TestLibrary lib ("");
    lib.writePreset ("A/a.xml", "A");
    lib.writePreset ("A/b.xml", "B");
    PresetNavigator navigator (lib.parser, *lib.fileSystem, lib.factory);

    // With an empty factory text no factory URL can step. A folder of two presets still steps,
    // with next and previous both reaching the other one.
    expectSteps (navigator, { { "[Fact]/1", "", "" }, { "[User]/A/a.xml", "[User]/A/b.xml", "[User]/A/b.xml" } });
}

// The buttons build their list on the message thread: a pipe or an endless device named like a
// preset must not hold it up.
TEST (PresetNavigator, StepsPromptlyPastFilesThatAreNotRegularFiles)
{
    using finder_testing::SpecialFile;

    for (const auto& [name, kind] :
         { std::pair { "pipe.xml", SpecialFile::pipe }, std::pair { "pipe.fxp", SpecialFile::pipe },
           std::pair { "zero.xml", SpecialFile::linkToZero }, std::pair { "zero.fxb", SpecialFile::linkToZero } })
    {
        SCOPED_TRACE (name);
        TestLibrary lib;
        lib.writePreset ("A/a.xml", "A");
        lib.writePreset ("A/b.xml", "B");
        lib.writePreset ("A/c.xml", "C");
        ASSERT_TRUE (finder_testing::makeSpecialFile (kind, lib.root.getChildFile ("A").getChildFile (name)));

        // Runs in a child with a deadline, so a blocking read fails the test. From a.xml, next
        // passes the special file to reach b.xml. The missing gone.fxp still steps within folder
        // A, its previous being the last entry, c.xml.
        const auto result = finder_testing::runInChild (
            [&] {
                PresetNavigator navigator (lib.parser, *lib.fileSystem, lib.factory);
                return finder_testing::joinLines ({ navigator.getNext ("[User]/A/a.xml").toStdString(),
                                                    navigator.getPrevious ("[UsFp]/A/gone.fxp").toStdString(),
                                                    navigator.getPrevious ("[User]/A/a.xml").toStdString() });
            },
            std::chrono::seconds (10));

        ASSERT_TRUE (result.has_value()) << "stepping did not end within the deadline";
        EXPECT_EQ (result->output, "[User]/A/b.xml\n[User]/A/c.xml\n[User]/A/c.xml\n");
        // Growth under 64 MiB shows the special file was not read without bound while the folder
        // list was built.
        EXPECT_LT (result->memoryGrowthKiB, 64L * 1024L) << "stepping read more than a preset file can hold";
    }
}
} // namespace

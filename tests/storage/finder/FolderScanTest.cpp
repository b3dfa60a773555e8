/*
 * Checks the preset finder's folder scan, library walk, factory and bank-chunk listings, and
 * preset-list building against libraries that TestLibrary writes into a temporary root. Each test
 * writes XML presets, XML banks and VST .fxb/.fxp files, runs a scan, and compares the delivered
 * URLs and descriptor fields with the expected order. The URL tag ([User], [UsBk], [UsFb], [UsFp])
 * follows from the file's form. Reads of pipes, zero-device links or deeply nested XML could block
 * or exhaust memory, so those run under a deadline or in a child process, and a hang then fails
 * the test instead of stalling the suite.
 */
#include "storage/finder/FolderScan.h"
#include "storage/finder/PresetMatch.h"
#include "storage/library/FileSystem.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/PresetIO.h"
#include "tests/storage/finder/ChildRun.h"
#include "tests/storage/finder/FinderTestLibrary.h"
#include "tests/storage/xml/HostileXml.h"

#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

using finder_testing::TestLibrary;
using finder_testing::urlsOf;
using Urls = std::vector<std::string>;

namespace
{
// Builds a scan filter in search-terms mode. The text goes through splitSearchTerms, so the
// quoting and comma rules checked in PresetMatchTest apply here as well.
presetfinder::ScanFilter termsFilter (const juce::String& text)
{
    presetfinder::ScanFilter filter;
    filter.filter = presetfinder::searchTerms;
    filter.terms = presetfinder::splitSearchTerms (text);
    return filter;
}

// Builds a URL-list filter from comma-separated text. The library-walk test uses it to limit which
// folders the walk may read.
presetfinder::ScanFilter listFilter (const juce::String& commaText)
{
    presetfinder::ScanFilter filter;
    filter.filter = presetfinder::urlList;
    filter.urls = URLs (commaText);
    return filter;
}

// Creates a POSIX symbolic link at link that points to target, and returns whether that worked.
// The link tests assert on it, so a failed setup is reported as such and not as a wrong scan
// result.
bool makeLink (const juce::File& target, const juce::File& link)
{
    return ::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

// compareFileNames looks only at the lower-cased file name and ignores folders. For example,
// "x/A.xml" against "y/b.xml" compares "a.xml" with "b.xml" and gives -1. Order is by character,
// not by number, so "x10.xml" comes before "x9.xml" because '1' precedes '9'.
TEST (CompareFileNames, ComparesLowerCaseFileNamesOnly)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };

    for (const auto& c : { Case { "x/A.xml", "y/b.xml", -1 }, Case { "z/b.xml", "a/A.xml", 1 },
                           Case { "one/Same.xml", "two/same.XML", 0 }, Case { "a.xml", "a.xml", 0 },
                           Case { "q/a/b/C.xml", "b.xml", 1 }, Case { "x10.xml", "x9.xml", -1 } })
        EXPECT_EQ (presetfinder::compareFileNames (c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST (FolderScan, XmlFilesInNameOrderThenVstBanksThenVstPrograms)
{
    TestLibrary lib;
    lib.writeFxp ("A/c.fxp", *TestLibrary::makeProgramElement ("C"));
    lib.writePreset ("A/b.xml", "B");
    lib.writeFxb ("A/a.fxb", *TestLibrary::makeProgramElement ("One"));
    lib.writePreset ("A/A.xml", "Upper A");
    lib.writeBank ("A/bank.xml", { "P1", "P2" });
    lib.writePreset ("A/.hidden.xml", "Hidden");
    lib.writePreset ("A/Sub/deep.xml", "Deep");

    // The .fxb holding a single program is addressed as program 0, while programs of a bank count
    // from 1.
    EXPECT_EQ (urlsOf (lib.scanFolder ("[User]/A")),
               (Urls { "[User]/A/A.xml", "[User]/A/b.xml", "[UsBk]/A/bank.xml/1", "[UsBk]/A/bank.xml/2",
                       "[UsFb]/A/a.fxb/0", "[UsFp]/A/c.fxp" }));
}

TEST (FolderScan, DescriptorsCarryFieldsKindsAndFileTimes)
{
    TestLibrary lib;
    const auto file = lib.writePreset ("A/p.xml", "Pad", "Pellin2", "Pad,Echo", "Ann", "Some notes");
    lib.writeBank ("A/q.xml", { "Q1" });
    lib.writeFxb ("A/r.fxb", *TestLibrary::makeBankElement ({ "R1" }));
    lib.writeFxp ("A/s.fxp", *TestLibrary::makeProgramElement ("S"));

    // The expected modification time is the written file's own last-modification time in
    // milliseconds, and it must not be zero.
    const auto found = lib.scanFolder ("[User]/A");
    ASSERT_EQ (found.size(), 4u);

    const auto& p = found[0];
    EXPECT_EQ (p.url, "[User]/A/p.xml");
    EXPECT_EQ (p.folderUrl, "[User]/A");
    EXPECT_EQ (p.name, "Pad");
    EXPECT_EQ (p.tags, "Pad,Echo");
    EXPECT_EQ (p.author, "Ann");
    EXPECT_EQ (p.notes, "Some notes");
    EXPECT_EQ (p.modificationTime, file.getLastModificationTime().toMilliseconds());
    EXPECT_NE (p.modificationTime, 0);

    struct Expected
    {
        const char* url;
        int kind;
        bool inBank;
    };

    // The kinds this test expects: 2 for an XML preset, 3 for an XML bank program, 4 for a program
    // in an .fxb bank and 5 for an .fxp. Only the two bank kinds set inBank.
    const Expected expected[] = { { "[User]/A/p.xml", 2, false },
                                  { "[UsBk]/A/q.xml/1", 3, true },
                                  { "[UsFb]/A/r.fxb/1", 4, true },
                                  { "[UsFp]/A/s.fxp", 5, false } };

    // The loop indexes expected with found's index. The ASSERT on a size of four above keeps it
    // inside the array.
    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ (found[i].url, expected[i].url);
        EXPECT_EQ (found[i].kind, expected[i].kind) << expected[i].url;
        EXPECT_EQ (found[i].inBank, expected[i].inBank) << expected[i].url;
        EXPECT_TRUE (found[i].hasTime) << expected[i].url;
        EXPECT_EQ (found[i].folderUrl, "[User]/A");
    }
}

TEST (FolderScan, BankProgramsWithoutANameAreSkippedButKeepTheirNumbers)
{
    TestLibrary lib;
    // Programs with an empty name are left out, but their numbers stay taken. bank.xml yields /1
    // and /3, and vst.fxb yields /2 and /4, without closing the gaps.
    lib.writeBank ("A/bank.xml", { "First", "", "Third" });
    lib.writeFxb ("A/vst.fxb", *TestLibrary::makeBankElement ({ "", "Two", "", "Four" }));

    const auto found = lib.scanFolder ("[User]/A");
    EXPECT_EQ (urlsOf (found),
               (Urls { "[UsBk]/A/bank.xml/1", "[UsBk]/A/bank.xml/3", "[UsFb]/A/vst.fxb/2", "[UsFb]/A/vst.fxb/4" }));

    // The URL of the third program loads the third child.
    juce::PropertySet settings;
    // Loading through PresetIO checks that a number past a skipped program still picks the
    // matching child. /3 must load "Third", not the second named program.
    PartsetRegistry partsets (&settings, *lib.fileSystem);
    PresetIO io (*lib.fileSystem, lib.parser, lib.factory, partsets);
    const auto third = io.loadPreset ("[UsBk]/A/bank.xml/3");
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third->getStringAttribute ("Name"), "Third");
}

TEST (FolderScan, UrlFormsOfVstBanks)
{
    struct Case
    {
        const char* what;
        std::unique_ptr<juce::XmlElement> chunk;
        Urls urls;
        int kind;
    };

    // The .fxb URL form follows the chunk inside. A lone program gets /0 and kind 5, like an .fxp.
    // A bank gets /1 onward and kind 4. An unnamed lone program yields nothing, so its kind 0 is
    // never compared.
    Case cases[] = {
        { "one program", TestLibrary::makeProgramElement ("Solo"), { "[UsFb]/A/x.fxb/0" }, 5 },
        { "bank of one", TestLibrary::makeBankElement ({ "Only" }), { "[UsFb]/A/x.fxb/1" }, 4 },
        { "bank of two", TestLibrary::makeBankElement ({ "a", "b" }), { "[UsFb]/A/x.fxb/1", "[UsFb]/A/x.fxb/2" }, 4 },
        { "unnamed program", TestLibrary::makeProgramElement (""), {}, 0 },
    };

    for (auto& c : cases)
    {
        // A fresh library for each case keeps each x.fxb alone in its folder.
        TestLibrary lib;
        lib.writeFxb ("A/x.fxb", *c.chunk);
        const auto found = lib.scanFolder ("[User]/A");
        EXPECT_EQ (urlsOf (found), c.urls) << c.what;

        for (const auto& d : found)
        {
            EXPECT_EQ (d.kind, c.kind) << c.what;
            EXPECT_EQ (d.inBank, c.kind == 4) << c.what;
        }
    }
}

TEST (FolderScan, ListsOnlyNamedPresetsOfThisProductOrItsPredecessor)
{
    TestLibrary lib;
    // Only named Program presets of the test's own application or its predecessor are listed. A
    // foreign application, an empty name, an empty file, a Partset root, a foreign .fxp, an .fxp
    // that holds a bank, and a .txt file are all left out.
    lib.writePreset ("A/1-own.xml", "Own");
    lib.writePreset ("A/2-old.xml", "Old", "Pellin");
    lib.writePreset ("A/3-other.xml", "Other", "SomethingElse");
    lib.writePreset ("A/4-unnamed.xml", "");
    lib.writeText ("A/5-empty.xml", "");
    lib.writeText ("A/6-other-root.xml", "<Partset Application=\"Pellin2\" Name=\"x\"/>");
    lib.writeFxp ("A/7.fxp", *preset_testing::makeProgram ("ForeignFxp", {}, "SomethingElse"));
    lib.writeFxp ("A/8.fxp", *TestLibrary::makeBankElement ({ "BankInFxp" }));
    lib.writeText ("A/notes.txt", "<Program Application=\"Pellin2\" Name=\"txt\"/>");

    EXPECT_EQ (urlsOf (lib.scanFolder ("[User]/A")), (Urls { "[User]/A/1-own.xml", "[User]/A/2-old.xml" }));
}

TEST (FolderScan, UnreadableFilesAreSkippedLoggedOnceAndNeverEndTheScan)
{
    TestLibrary lib;
    lib.writePreset ("A/a.xml", "A");
    // Text cut off inside an attribute, a bank missing its closing tags, a value ending
    // mid-number, a VST file too short and one of plain 'x' bytes are each skipped. Files after
    // them are still listed.
    const auto broken = lib.writeText ("A/b-broken.xml", "<Program Application=\"Pellin2\" Name=");
    const auto brokenBank = lib.writeText ("A/b-brokenbank.xml", "<Bank Application=\"Pellin2\"><Program Name=\"x\">");
    lib.writePreset ("A/c.xml", "C");
    const auto cutShort =
        lib.writeText ("A/c-cut.xml", "<Program Application=\"Pellin2\" Name=\"T\"><Parameters Gain=\"0.");
    const auto brokenFxb = lib.writeText ("A/d.fxb", "too short");
    lib.writeFxb ("A/e.fxb", *TestLibrary::makeProgramElement ("E"));
    const auto brokenFxp = lib.writeText ("A/f.fxp", juce::String::repeatedString ("x", 100));
    lib.writeFxp ("A/g.fxp", *TestLibrary::makeProgramElement ("G"));

    const Urls expected { "[User]/A/a.xml", "[User]/A/c.xml", "[UsFb]/A/e.fxb/0", "[UsFp]/A/g.fxp" };
    EXPECT_EQ (urlsOf (lib.scanFolder ("[User]/A")), expected);

    // Each was logged by the first scan, so a second scan and a new report log nothing more.
    EXPECT_EQ (urlsOf (lib.scanFolder ("[User]/A")), expected);

    // reportUnreadableFile returns true only the first time a path is reported. The scans already
    // reported these five, so each call returns false, while a path never seen still returns true.
    for (const auto& file : { broken, brokenBank, cutShort, brokenFxb, brokenFxp })
        EXPECT_FALSE (presetfinder::reportUnreadableFile (file.getFullPathName())) << file.getFileName();

    EXPECT_TRUE (presetfinder::reportUnreadableFile (lib.root.getChildFile ("never-seen.xml").getFullPathName()));
}

TEST (FolderScan, HostileBanksAndVstFilesAreSkippedPromptly)
{
    TestLibrary lib;
    lib.writePreset ("A/a.xml", "A");
    // Banks holding a processing instruction or 200000 nested levels, and VST files that wrap such
    // XML in their state block, must be dropped without stalling.
    const std::string bankHead = "<Bank Version=\"2\" Application=\"Pellin2\">";
    const std::string instruction = "<Program Application=\"Pellin2\" Name=\"x\"><?x?>b</Program>";
    // Converts with an explicit byte length, so the built bytes are taken exactly as they are.
    const auto asText = [] (const std::string& s) {
        return juce::String::fromUTF8 (s.data(), static_cast<int> (s.size()));
    };
    // Wraps the text in a state block inside a VST bank or program file and writes the bytes under
    // the library root.
    const auto writeVst = [&] (const char* path, bool bank, const std::string& text) {
        const auto file = lib.root.getChildFile (path);
        preset_testing::writeBytes (file, preset_testing::makeVstFile (bank, preset_testing::makeStateBlock (text)));
        return file;
    };

    const juce::File hostile[] = {
        lib.writeText ("A/b-instruction.xml", asText (bankHead + instruction + "</Bank>")),
        lib.writeText ("A/b-nested.xml", asText (bankHead + xml_testing::nested (200000) + "</Bank>")),
        writeVst ("A/c.fxb", true, bankHead + instruction + "</Bank>"),
        writeVst ("A/d.fxp", false, instruction),
    };
    lib.writePreset ("A/e.xml", "E");

    // resultWithin gives no value if the scan has not returned by its deadline, which turns a hang
    // into a failure.
    const auto found = xml_testing::resultWithin ([&lib] { return urlsOf (lib.scanFolder ("[User]/A")); });
    ASSERT_TRUE (found.has_value()) << "still scanning after the deadline";
    EXPECT_EQ (*found, (Urls { "[User]/A/a.xml", "[User]/A/e.xml" }));

    // Each hostile file was reported during the scan, so reporting it again returns false.
    for (const auto& file : hostile)
        EXPECT_FALSE (presetfinder::reportUnreadableFile (file.getFullPathName())) << file.getFileName();
}

TEST (FolderScan, MissingOrEscapingFoldersDeliverNothing)
{
    TestLibrary lib;
    lib.writePreset ("A/a.xml", "A");

    // Each of these yields nothing: a missing folder, a path that climbs out of the root with
    // "..", the factory tag, an empty URL and a URL naming a file instead of a folder.
    for (const char* url : { "[User]/Gone", "[User]/../..", "[Fact]", "", "[User]/A/a.xml" })
        EXPECT_TRUE (lib.scanFolder (url).empty()) << url;
}

TEST (FolderScan, DeliversInBatchesOfTen)
{
    TestLibrary lib;

    // The names are zero-padded so that the character order of compareFileNames matches numeric
    // order, p00 through p22.
    for (int i = 0; i < 23; ++i)
        lib.writePreset ("A/p" + juce::String (i).paddedLeft ('0', 2) + ".xml", "P" + juce::String (i));

    presetfinder::CollectingCallback found;
    // Calling scanFolder with a CollectingCallback records each batch. 23 presets arrive as 10, 10
    // and 3, still in name order across batches.
    presetfinder::scanFolder ({}, "[User]/A", found, lib.services());
    EXPECT_EQ (found.batchSizes, (std::vector<std::size_t> { 10, 10, 3 }));
    EXPECT_EQ (found.presets.front().url, "[User]/A/p00.xml");
    EXPECT_EQ (found.presets.back().url, "[User]/A/p22.xml");
}

TEST (FolderScan, SearchTermsDoNotReachNotes)
{
    TestLibrary lib;
    lib.writePreset ("A/plain.xml", "Plain", "Pellin2", "", "", "a big reverb");
    lib.writePreset ("A/reverb-ish.xml", "Named");
    lib.writePreset ("A/tagged.xml", "Tagged", "Pellin2", "Reverb");

    // The term "reverb" matches the file name reverb-ish.xml and the tag Reverb, ignoring case,
    // but not the notes of plain.xml.
    EXPECT_EQ (urlsOf (lib.scanFolder ("[User]/A", termsFilter ("reverb"))),
               (Urls { "[User]/A/reverb-ish.xml", "[User]/A/tagged.xml" }));
}

TEST (LibraryWalk, FilesOfEachFolderComeBeforeItsSubFolders)
{
    TestLibrary lib;
    lib.writePreset ("top.xml", "Top");
    lib.writePreset ("A/a.xml", "A");
    lib.writePreset ("A/Inner/i.xml", "I");
    lib.writePreset (".Hidden/h.xml", "H");

    // Only top.xml's place is fixed. Among the rest the test checks only that a folder's files
    // come before its subfolder's, and that the hidden folder's preset is walked at all.
    auto urls = urlsOf (lib.scanLibrary());
    ASSERT_EQ (urls.size(), 4u);
    EXPECT_EQ (urls[0], "[User]/top.xml");

    const auto position = [&] (const std::string& url) {
        return std::find (urls.begin(), urls.end(), url) - urls.begin();
    };

    EXPECT_LT (position ("[User]/A/a.xml"), position ("[User]/A/Inner/i.xml"));
    EXPECT_LT (position ("[User]/.Hidden/h.xml"), static_cast<long> (urls.size()));
}

TEST (LibraryWalk, ALinkBackToAnAncestorEnds)
{
    TestLibrary lib;
    lib.writePreset ("A/a.xml", "A");
    lib.writePreset ("A/B/b.xml", "B");
    // "up" points back to A and "root" to the library root. Both are ancestors of the folder that
    // holds the link.
    ASSERT_TRUE (makeLink (lib.root.getChildFile ("A"), lib.root.getChildFile ("A/B/up")));
    ASSERT_TRUE (makeLink (lib.root, lib.root.getChildFile ("A/B/root")));

    const auto urls = urlsOf (lib.scanLibrary());

    // Each link is read once under its own name but never descended into again.
    for (const auto* url : { "[User]/A/a.xml", "[User]/A/B/b.xml", "[User]/A/B/up/a.xml" })
        EXPECT_EQ (std::count (urls.begin(), urls.end(), url), 1) << url;

    // Descending through "up" again would reach B and give up/B/b.xml. A count of zero shows the
    // walk stops there.
    EXPECT_EQ (std::count (urls.begin(), urls.end(), "[User]/A/B/up/B/b.xml"), 0);
    // An upper bound on the total shows that neither loop makes the walk repeat without end.
    EXPECT_LE (urls.size(), 6u);
}

TEST (LibraryWalk, LinksAreFollowedOnlyToFoldersInsideTheLibrary)
{
    TestLibrary lib;
    ScopedFolder outside;
    lib.writePreset ("In/in.xml", "In");
    outside.get().getChildFile ("out.xml").replaceWithText (
        "<Program Application=\"Pellin2\" Name=\"Out\"><Parameters/></Program>");
    // Away leads outside the root and Dangling leads nowhere. Only Alias resolves inside the
    // library, so its file appears under the link's name as well as under In.
    ASSERT_TRUE (makeLink (outside.get(), lib.root.getChildFile ("Away")));
    ASSERT_TRUE (makeLink (lib.root.getChildFile ("In"), lib.root.getChildFile ("Alias")));
    ASSERT_TRUE (makeLink (lib.root.getChildFile ("Nowhere"), lib.root.getChildFile ("Dangling")));

    auto urls = urlsOf (lib.scanLibrary());
    // Sorted, because the order of sibling folders is not what this test checks.
    std::sort (urls.begin(), urls.end());
    EXPECT_EQ (urls, (Urls { "[User]/Alias/in.xml", "[User]/In/in.xml" }));
}

TEST (LibraryWalk, ALibraryThatIsItselfALinkIsWalkedWhole)
{
    TestLibrary lib;
    ScopedFolder elsewhere;
    ASSERT_TRUE (lib.root.deleteRecursively());
    // The root itself is replaced by a link to another folder. The test expects the whole tree to
    // be walked as before, and the Shortcut link inside it to count as inside the library.
    ASSERT_TRUE (makeLink (elsewhere.get(), lib.root));
    lib.writePreset ("A/a.xml", "A");
    lib.writePreset ("A/B/b.xml", "B");
    ASSERT_TRUE (makeLink (lib.root.getChildFile ("A/B"), lib.root.getChildFile ("A/Shortcut")));

    auto urls = urlsOf (lib.scanLibrary());
    std::sort (urls.begin(), urls.end());
    EXPECT_EQ (urls, (Urls { "[User]/A/B/b.xml", "[User]/A/Shortcut/b.xml", "[User]/A/a.xml" }));
}

TEST (LibraryWalk, UrlListFilterReadsOnlyFoldersThatAListedUrlLiesIn)
{
    TestLibrary lib;
    lib.writePreset ("A/one.xml", "One");
    lib.writePreset ("A/two.xml", "Two");
    lib.writeBank ("B/bank.xml", { "B1", "B2" });
    lib.writeFxp ("C/c.fxp", *TestLibrary::makeProgramElement ("C"));
    const auto unread = lib.writeText ("D/broken.xml", "<Program Name=");

    // The list holds a preset with a lower-case tag, bank program 2 only (not B1) and an .fxp.
    // Folder D holds no listed URL.
    const auto found = lib.scanLibrary (listFilter ("[user]/a/ONE.xml,[UsBk]/B/bank.xml/2,[UsFp]/C/c.fxp"));
    auto urls = urlsOf (found);
    std::sort (urls.begin(), urls.end());
    EXPECT_EQ (urls, (Urls { "[UsBk]/B/bank.xml/2", "[UsFp]/C/c.fxp" }));

    // "[user]" is not the tag "[User]", so the folder A was not read; D was never opened either.
    EXPECT_TRUE (presetfinder::reportUnreadableFile (unread.getFullPathName()));

    // With the exact tag, folder A is read, and the list match then accepts one.xml despite the
    // upper-case ONE. The delivered URL keeps the file's own case.
    const auto caseKept = urlsOf (lib.scanLibrary (listFilter ("[User]/A/ONE.xml")));
    EXPECT_EQ (caseKept, (Urls { "[User]/A/one.xml" }));
}

TEST (SourceListing, FactoryProgramsSkipDeletedOnesAndCountEveryChild)
{
    juce::XmlElement bank ("Bank");
    for (const char* name : { "One", "", "Three" })
    {
        auto* p = bank.createNewChildElement ("Program");
        if (*name != 0)
            p->setAttribute ("Name", name);
        p->setAttribute ("Tags", "T");
    }
    // The Comment inserted at index 1 takes number 2. The unnamed program becomes child 3 and
    // Three becomes child 4.
    bank.insertChildElement (new juce::XmlElement ("Comment"), 1);

    presetfinder::CollectingCallback found;
    // The exclusion names [FACT]/4 in upper case and still removes Three, so exclusions compare
    // ignoring case.
    presetfinder::listFactoryPresets ({}, bank, URLs ("[FACT]/4"), found);

    ASSERT_EQ (found.presets.size(), 2u);
    EXPECT_EQ (found.presets[0].url, "[Fact]/1");
    EXPECT_EQ (found.presets[0].name, "One");
    EXPECT_EQ (found.presets[1].url, "[Fact]/3");
    // Unlike an unnamed user bank program, an unnamed factory program is listed under the name
    // "untitled".
    EXPECT_EQ (found.presets[1].name, "untitled");

    for (const auto& d : found.presets)
    {
        EXPECT_EQ (d.folderUrl, "[Fact]");
        EXPECT_EQ (d.kind, 1);
        EXPECT_FALSE (d.inBank);
        EXPECT_FALSE (d.hasTime);
        EXPECT_EQ (d.modificationTime, 0);
        EXPECT_EQ (d.tags, "T");
    }
}

TEST (SourceListing, BankChunkProgramsAreKindZeroInBank)
{
    const auto bank = TestLibrary::makeBankElement ({ "A", "", "C" });
    bank->addChildElement (new juce::XmlElement ("Extra"));

    presetfinder::CollectingCallback found;
    // A bank chunk lists all three programs, /1 to /3, naming the empty one "untitled". The Extra
    // child after them adds no URL.
    presetfinder::listBankPrograms ({}, *bank, found);

    EXPECT_EQ (urlsOf (found.presets), (Urls { "[BkCk]/1", "[BkCk]/2", "[BkCk]/3" }));
    EXPECT_EQ (found.presets[1].name, "untitled");

    for (const auto& d : found.presets)
    {
        EXPECT_EQ (d.kind, 0);
        EXPECT_TRUE (d.inBank);
        EXPECT_FALSE (d.hasTime);
        EXPECT_EQ (d.folderUrl, "[BkCk]");
    }
}

TEST (SourceListing, TwentyThreeFactoryPresetsArriveAsTenTenAndThree)
{
    const auto text = finder_testing::makeFactoryText (finder_testing::numberedNames ("F", 23));
    FactoryPresets factory (text);

    presetfinder::CollectingCallback found;
    // The factory listing also delivers in batches of ten. The empty URLs argument means no
    // exclusions.
    presetfinder::listFactoryPresets ({}, *factory.getBank(), {}, found);
    EXPECT_EQ (found.batchSizes, (std::vector<std::size_t> { 10, 10, 3 }));
}

TEST (PresetList, UserUrlsListTheirWholeFolder)
{
    TestLibrary lib;
    lib.writePreset ("A/a.xml", "A");
    lib.writeBank ("A/bank.xml", { "B1", "", "B3" });
    lib.writeFxp ("A/z.fxp", *TestLibrary::makeProgramElement ("Z"));
    lib.writePreset ("A/Sub/s.xml", "S");
    lib.writePreset ("Other/o.xml", "O");

    const Urls folderA { "[User]/A/a.xml", "[UsBk]/A/bank.xml/1", "[UsBk]/A/bank.xml/3", "[UsFp]/A/z.fxp" };

    // Whichever URL of folder A is given (a skipped bank program, a preset, an .fxp or a file that
    // no longer exists), the list is all of A's presets in scan order, without Sub and without
    // Other.
    for (const char* url : { "[UsBk]/A/bank.xml/2", "[User]/A/a.xml", "[UsFp]/A/z.fxp", "[User]/A/deleted.xml" })
    {
        const auto list = createPresetList (url, *lib.fileSystem, lib.factory, lib.parser);
        ASSERT_NE (list, nullptr) << url;
        Urls urls;
        for (int i = 0; i < list->size(); ++i)
            urls.push_back (list->get (i).toStdString());
        EXPECT_EQ (urls, folderA) << url;
    }

    // A missing folder still gives a list object, only an empty one.
    const auto gone = createPresetList ("[User]/Gone/x.xml", *lib.fileSystem, lib.factory, lib.parser);
    ASSERT_NE (gone, nullptr);
    EXPECT_TRUE (gone->isEmpty());
}

TEST (PresetList, OtherUrlsListTheFactoryProgramsLessTheExclusions)
{
    TestLibrary lib;
    const URLs exclusions ("[fact]/2,[Fact]/4");

    // A URL that is not a user URL, even a bank-chunk one, lists the factory programs, which here
    // are the five of the default factory.
    const auto all = createPresetList ("[BkCk]/3", *lib.fileSystem, lib.factory, lib.parser);
    ASSERT_NE (all, nullptr);
    EXPECT_EQ (all->toText(), "[Fact]/1,[Fact]/2,[Fact]/3,[Fact]/4,[Fact]/5");

    // The exclusions remove 2 and 4 despite the lower-case tag on the first, and this leaves 1, 3
    // and 5.
    const auto some = createPresetList ("[Fact]/1", *lib.fileSystem, lib.factory, lib.parser, &exclusions);
    ASSERT_NE (some, nullptr);
    EXPECT_EQ (some->toText(), "[Fact]/1,[Fact]/3,[Fact]/5");

    // A factory made from empty text has no bank to list, and the result is then null rather than
    // an empty list.
    FactoryPresets none ("");
    EXPECT_EQ (createPresetList ("[Fact]/1", *lib.fileSystem, none, lib.parser), nullptr);
}

//==============================================================================
struct SpecialCase
{
    const char* name;
    finder_testing::SpecialFile kind;
};

// gtest calls PrintTo to show a parameter in test output. Only the name is printed.
void PrintTo (const SpecialCase& c, std::ostream* os) { *os << c.name; }

class SpecialFiles : public ::testing::TestWithParam<SpecialCase>
{};

TEST_P (SpecialFiles, AreSkippedAndTheScanEndsPromptly)
{
    TestLibrary lib;
    lib.writePreset ("A/a.xml", "A");
    lib.writePreset ("A/b.xml", "B");
    // Puts a pipe or a link to an endless zero device, named like a preset, beside two real
    // presets in A.
    ASSERT_TRUE (
        finder_testing::makeSpecialFile (GetParam().kind, lib.root.getChildFile ("A").getChildFile (GetParam().name)));

    // Both scans run in a child process with a ten-second limit. A read of the pipe could wait
    // forever and the zero device never ends, so the parent gets back the output and the memory
    // growth, or no value on timeout.
    const auto result = finder_testing::runInChild (
        [&] {
            return finder_testing::joinLines (urlsOf (lib.scanFolder ("[User]/A"))) +
                finder_testing::joinLines (urlsOf (lib.scanLibrary()));
        },
        std::chrono::seconds (10));

    ASSERT_TRUE (result.has_value()) << "the scan did not end within the deadline";
    // Each scan lists only a.xml and b.xml. The folder scan's two lines come first, then the
    // walk's.
    EXPECT_EQ (result->output, "[User]/A/a.xml\n[User]/A/b.xml\n[User]/A/a.xml\n[User]/A/b.xml\n");
    // Growth under 64 MiB shows the special file was not read without bound.
    EXPECT_LT (result->memoryGrowthKiB, 64L * 1024L) << "the scan read more than a preset file can hold";
}

INSTANTIATE_TEST_SUITE_P (NamedLikePresets, SpecialFiles,
                          ::testing::Values (SpecialCase { "pipe.xml", finder_testing::SpecialFile::pipe },
                                             SpecialCase { "pipe.fxb", finder_testing::SpecialFile::pipe },
                                             SpecialCase { "pipe.fxp", finder_testing::SpecialFile::pipe },
                                             SpecialCase { "zero.xml", finder_testing::SpecialFile::linkToZero },
                                             SpecialCase { "zero.fxb", finder_testing::SpecialFile::linkToZero },
                                             SpecialCase { "zero.fxp", finder_testing::SpecialFile::linkToZero }),
                          [] (const auto& param) {
                              // gtest parameter names may not contain dots, so "pipe.xml" becomes
                              // pipe_xml.
                              return juce::String (param.param.name).replaceCharacter ('.', '_').toStdString();
                          });
} // namespace

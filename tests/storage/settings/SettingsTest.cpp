/*
 * Tests the settings store against a scratch folder. It covers where the file lives, how older
 * files and keys are merged or renamed on opening, how a file that will not parse (or that JUCE's
 * reader cannot take in time) is moved aside, and how each typed getter and setter round-trips or
 * falls back to defaults. Most cases use the fixture, which roots the three locations in a
 * ScopedFolder and opens them with openSettingsFile. Each object is dropped before the disk is
 * inspected or the file is reopened. Cases that could hang run inside xml_testing::resultWithin,
 * so a stalled read fails instead of blocking the run.
 */
#include "storage/settings/Settings.h"
#include "storage/library/URLs.h"
#include "storage/log/LogFile.h"
#include "tests/storage/TestSupport.h"
#include "tests/storage/xml/HostileXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace
{
/** Settings and legacy files inside a scratch folder; the real "/var" is never touched. */
class SettingsTest : public testing::Test
{
protected:
    // Holds the scratch folder for one test. The locations member below is built from it, so it
    // must stay declared first, since members are initialised in declaration order.
    ScopedFolder scratch;
    // The three paths mirror the config, home and /var locations that getDefaultLocations gives,
    // each rebased under the scratch folder.
    settings::Locations locations { scratch.get().getChildFile ("config/Varnik/Pellin2.xml"),
                                    scratch.get().getChildFile ("home/Varnik/Pellin2.xml"),
                                    scratch.get().getChildFile ("var/Varnik/Pellin2.xml") };

    /** Writes a properties file with the given keys, as an older version left it. */
    static void writeFile (const juce::File& file, std::initializer_list<std::pair<const char*, const char*>> values)
    {
        // An ASSERT in this helper returns only from the helper on failure. The calling test keeps
        // running, so a later failure there may be the first one reported.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Built with the store's own options, so the file is in the form the store reads. No
        // Version key is written unless the caller passes one, as in an older file.
        juce::PropertiesFile properties (file, settings::makeOptions ("Varnik"));

        // Every value is stored as text, numbers and flags included, as they appear in the file.
        for (const auto& [key, value] : values)
            properties.setValue (key, juce::String (value));

        // Writes the file now instead of leaving it to the destructor, so the test can damage or
        // read it straight away.
        ASSERT_TRUE (properties.save());
    }

    // Each call opens a fresh object on the same paths. Tests drop it, by reset or at the end of a
    // block, before reopening, and the next open is expected to see the values set in the previous
    // one.
    std::shared_ptr<SettingsStore> open() { return settings::openSettingsFile (locations); }
};
} // namespace

// XDG_CONFIG_HOME unset and set to empty text both fall back to ~/.config. Only a non-empty value
// replaces that base, and the Varnik/Pellin2.xml tail is kept.
TEST (SettingsLocation, FollowsConfigHome)
{
    {
        // Each guard lives only in its own block, so the three cases do not see each other's
        // value.
        const ScopedEnvironment unset ("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ (settings::getDefaultLocations().settingsFile, juce::File ("~/.config/Varnik/Pellin2.xml"));
    }
    {
        const ScopedEnvironment empty ("XDG_CONFIG_HOME", juce::String());
        EXPECT_EQ (settings::getDefaultLocations().settingsFile, juce::File ("~/.config/Varnik/Pellin2.xml"));
    }
    {
        const ScopedEnvironment set ("XDG_CONFIG_HOME", juce::String ("/tmp/c"));
        EXPECT_EQ (settings::getDefaultLocations().settingsFile, juce::File ("/tmp/c/Varnik/Pellin2.xml"));
    }

    // The two older locations ignore XDG_CONFIG_HOME: one sits under the home folder, the other is
    // an absolute /var path.
    EXPECT_EQ (settings::getDefaultLocations().legacyUserFile, juce::File ("~/Varnik/Pellin2.xml"));
    EXPECT_EQ (settings::getDefaultLocations().legacyCommonFile, juce::File ("/var/Varnik/Pellin2.xml"));
}

TEST_F (SettingsTest, NewFileIsWrittenWithTheVersion)
{
    // Opening and at once dropping the object is enough to create the file, stamped with the
    // current version 2.4.1.
    open().reset();
    ASSERT_TRUE (locations.settingsFile.existsAsFile());
    // Read back with a plain PropertiesFile rather than the store, so the check does not rely on
    // the store's own reading.
    juce::PropertiesFile check (locations.settingsFile, settings::makeOptions ("Varnik"));
    EXPECT_EQ (check.getValue ("Version"), "2.4.1");
}

TEST_F (SettingsTest, LegacyFilesAreMergedOnceAndDeleted)
{
    // Both older files carry Favourites with different values, which makes the merge order
    // visible. Author and LibraryRoot each come from just one file.
    writeFile (locations.legacyUserFile, { { "Author", "A" }, { "Favourites", "[User]/u.xml" } });
    writeFile (locations.legacyCommonFile, { { "Favourites", "[User]/common.xml" }, { "LibraryRoot", "/lib" } });

    {
        const auto file = open();
        EXPECT_EQ (settings::getAuthor (file.get()), "A");
        EXPECT_EQ (settings::getFavourites (file.get()).toText(), "[User]/common.xml"); // the common file wins
        EXPECT_EQ (settings::getLibraryRoot (file.get()), "/lib");
    }

    // Merging deletes both older files once their values are in the new settings file.
    EXPECT_FALSE (locations.legacyUserFile.exists());
    EXPECT_FALSE (locations.legacyCommonFile.exists());

    // Once the settings file exists, an older file that reappears is not merged again.
    writeFile (locations.legacyUserFile, { { "Author", "B" } });
    // Author stays A and the reappeared file is not deleted this time, which shows the merge step
    // did not run at all.
    EXPECT_EQ (settings::getAuthor (open().get()), "A");
    EXPECT_TRUE (locations.legacyUserFile.exists());
}

// On open, the stored Version is compared with 2.4.1 by its first two dot-separated pieces. A
// difference clears DefaultPreset only when it names a [Fact] preset, and Version is rewritten in
// every case.
TEST_F (SettingsTest, VersionChangeClearsOnlyAFactoryDefaultPreset)
{
    struct Case
    {
        const char* storedVersion;
        const char* storedDefault;
        const char* expectedStored;
    };

    // Worked case: 2.3.0 gives pieces 2 and 3 against 2 and 4, so [Fact]/12 is cleared and the
    // getter falls back to [Fact]/41. By contrast, 2.4.0 matches on 2 and 4 and keeps it.
    const Case cases[] = {
        { "2.3.0", "[Fact]/12", "" },                  // minor version differs
        { "1.4.1", "[Fact]/12", "" },                  // major version differs
        { "2", "[Fact]/12", "" },                      // a missing piece is empty text, not "4"
        { "2.4.0", "[Fact]/12", "[Fact]/12" },         // the third piece alone changes nothing
        { "2.3.0", "[User]/My.xml", "[User]/My.xml" }, // a user preset survives
        { "", "[Fact]/12", "[Fact]/12" },              // no version stored: nothing to compare
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedVersion) + " " + c.storedDefault);
        // Each case starts from a fresh file. Otherwise the Version written by the previous open
        // would leave nothing to compare.
        locations.settingsFile.deleteFile();
        writeFile (locations.settingsFile, { { "Version", c.storedVersion }, { "DefaultPreset", c.storedDefault } });

        const auto file = open();
        EXPECT_EQ (file->getValue ("DefaultPreset"), c.expectedStored);
        // An empty stored value reads as the default [Fact]/41, so the raw text and the getter's
        // result differ exactly in the cleared cases.
        EXPECT_EQ (settings::getDefaultPreset (file.get()), *c.expectedStored == 0 ? "[Fact]/41" : c.expectedStored);
        // The current version is written back even when none was stored.
        EXPECT_EQ (file->getValue ("Version"), "2.4.1");
    }
}

// Each kind of damage leaves bytes the properties reader rejects. Opening must then take no
// values, keep the bytes in a .corrupt sibling and log that path, and saving must write a fresh
// file under the old name.
TEST_F (SettingsTest, AFileThatDoesNotParseIsMovedAsideBeforeSaving)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> damage;
    };

    // The damage is either truncation, a zeroed tail, or a renamed root element, each applied to
    // the bytes exactly as saved.
    const Case cases[] = {
        { "last 40 bytes missing", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 40); } },
        { "cut in half", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() / 2); } },
        { "only the XML declaration",
          [] (juce::MemoryBlock& b) { b.setSize (static_cast<size_t> (b.toString().indexOfChar ('\n'))); } },
        { "zero-filled tail",
          [] (juce::MemoryBlock& b) { std::memset (static_cast<char*> (b.getData()) + b.getSize() - 60, 0, 60); } },
        { "another root element",
          [] (juce::MemoryBlock& b) {
              // Both the opening and the closing tag are renamed, so the text stays well-formed
              // XML and only the root name is wrong. replaceAll swaps the block's whole content
              // for the text's bytes, without a terminating zero.
              const auto text = b.toString().replace ("PROPERTIES", "SOMETHING");
              b.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The whole folder goes between cases, so a .corrupt file left by an earlier case can
        // neither satisfy this case's check nor be in the way.
        locations.settingsFile.getParentDirectory().deleteRecursively();
        writeFile (locations.settingsFile,
                   { { "Version", "2.4.1" }, { "Author", "A" }, { "Favourites", "[User]/f.xml,[Fact]/3" } });

        juce::MemoryBlock damaged;
        // The damaged copy is kept in memory to compare byte for byte with what is later found
        // aside.
        ASSERT_TRUE (locations.settingsFile.loadFileAsData (damaged));
        c.damage (damaged);
        ASSERT_TRUE (locations.settingsFile.replaceWithData (damaged.getData(), damaged.getSize()));

        {
            const auto file = open();
            // No value is taken from a file that fails to parse, so Author reads empty.
            EXPECT_EQ (settings::getAuthor (file.get()), "");
            settings::setAuthor (file.get(), "B");
            // This save is the write that must not land on the damaged bytes; they are expected to
            // be aside already.
            ASSERT_TRUE (file->save());
        }

        // The damaged bytes are kept as they were, beside a new settings file.
        const auto aside = locations.settingsFile.getSiblingFile ("Pellin2.xml.corrupt");
        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        // Compared as whole blocks, so a copy that was trimmed or re-encoded would fail.
        EXPECT_EQ (kept, damaged);
        // A fresh open reads B, so the file written under the old name is valid.
        EXPECT_EQ (settings::getAuthor (open().get()), "B");

        juce::MemoryBlock logged;
        // Only the presence of the aside path in the log is checked, not the wording of the
        // message.
        logging::getDefaultLogFile().loadFileAsData (logged);
        EXPECT_TRUE (logged.toString().contains (aside.getFullPathName()));
    }

    // A second damaged file does not replace the first one kept aside.
    ASSERT_TRUE (locations.settingsFile.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES>"));
    open().reset();
    EXPECT_EQ (locations.settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.corrupt"),
               2);
}

// The bytes start as a valid properties file but contain what this test treats as too much for
// JUCE's XML reader: an instruction followed by text, or nesting 200000 deep. The store must
// finish within the deadline, give no values, and still keep the exact bytes aside.
TEST_F (SettingsTest, AFileJucesReaderCannotTakeIsMovedAsideUnread)
{
    // head holds a valid Author element, so an empty result shows that nothing was read, not even
    // this intact prefix.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"Author\" val=\"A\"/>\n";
    const std::pair<const char*, std::string> cases[] = {
        { "instruction then text", head + "<?x?>b</PROPERTIES>\n" },
        { "200000 nested elements", head + xml_testing::nested (200000) + "</PROPERTIES>\n" },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        locations.settingsFile.getParentDirectory().deleteRecursively();
        ASSERT_TRUE (locations.settingsFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (locations.settingsFile.replaceWithData (text.data(), text.size()));

        // resultWithin gives an empty optional when the call does not finish in time, and the
        // assertion below turns that into a failure instead of a hang.
        const auto author = xml_testing::resultWithin ([where = locations] {
            return settings::getAuthor (settings::openSettingsFile (where).get()).toStdString();
        });
        ASSERT_TRUE (author.has_value()) << "still reading after the deadline";
        EXPECT_EQ (*author, "");

        juce::MemoryBlock kept;
        // The kept copy must match the written text exactly.
        ASSERT_TRUE (locations.settingsFile.getSiblingFile ("Pellin2.xml.corrupt").loadFileAsData (kept));
        EXPECT_EQ (kept, juce::MemoryBlock (text.data(), text.size()));
    }
}

// The same rule applies to a stored value: an AudioSetup holding such XML makes getAudioSetup
// return null within the deadline.
TEST (SettingsValues, XmlJucesReaderCannotTakeReadsAsNothing)
{
    const auto nothing = xml_testing::resultWithin ([] {
        // A plain PropertySet is enough, since the getter takes any PropertySet pointer.
        juce::PropertySet set;
        set.setValue ("AudioSetup", "<DEVICESETUP><?x?>b</DEVICESETUP>");
        return settings::getAudioSetup (&set) == nullptr;
    });
    ASSERT_TRUE (nothing.has_value()) << "still reading after the deadline";
    EXPECT_TRUE (*nothing);
}

// Values are set and the object dropped, then the file is reopened twice. This checks both the
// saved form and whatever form the first reopen leaves behind.
TEST_F (SettingsTest, LongValuesBeyondAsciiReadBackAndAreNeverPutAside)
{
    // JUCE writes every character beyond ASCII and every line break as a character reference, which
    // its reader takes in time growing with their square: 1900 favourites in folders named beyond
    // ASCII, and an author of 2000 lines of Japanese, are too much for it as they are.
    const auto word =
        juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86"
                                              "\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88"));
    // 1900 paths, each with three non-ASCII segments and a number, spread over 19 subfolders by k
    // / 100 (0 to 18).
    juce::StringArray entries;
    for (int k = 0; k < 1900; ++k)
        entries.add ("[User]/" + word + "/" + word + " " + juce::String (k / 100) + "/" + word + " " +
                     juce::String (k) + ".xml");
    const URLs favourites (entries);
    juce::String author;
    // Each line mixes the word with the five XML special characters and alternates LF with CRLF,
    // so 2000 lines give 1000 of each ending.
    for (int line = 0; line < 2000; ++line)
        author << word << word << " & \"<>'" << (line % 2 == 0 ? "\n" : "\r\n");

    {
        auto file = open();
        settings::setFavourites (file.get(), favourites);
        settings::setAuthor (file.get(), author);
    }

    for (int reopen = 0; reopen < 2; ++reopen)
    {
        SCOPED_TRACE (reopen);
        const auto read = xml_testing::resultWithin ([where = locations] {
            auto file = settings::openSettingsFile (where);
            return std::pair (settings::getFavourites (file.get()).toText(), settings::getAuthor (file.get()));
        });
        ASSERT_TRUE (read.has_value()) << "still reading after the deadline";
        // EXPECT_TRUE on == is used so that a failure does not print the very long values.
        EXPECT_TRUE (read->first == favourites.toText());
        EXPECT_TRUE (read->second == author);
        // Only the settings file is in the folder: a slow but valid file must not be treated as
        // damaged.
        EXPECT_EQ (locations.settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
            << "nothing put aside";
        EXPECT_TRUE (locations.settingsFile.loadFileAsString().startsWith ("<?xml"))
            << "the file is XML again once the settings are closed";
    }
}

// The binary form is not an error: Author is read, nothing goes aside, and the file is XML again
// after the object is dropped.
TEST_F (SettingsTest, AFileLeftInJucesBinaryFormIsReadAndNotPutAside)
{
    // What is on disk while settings too long for JUCE's XML reader are open.
    ASSERT_TRUE (locations.settingsFile.getParentDirectory().createDirectory());
    {
        auto options = settings::makeOptions ("Varnik");
        // Only the storage format differs from the store's own options.
        options.storageFormat = juce::PropertiesFile::storeAsBinary;
        juce::PropertiesFile binary (locations.settingsFile, options);
        binary.setValue ("Author", "B");
        ASSERT_TRUE (binary.save());
    }

    EXPECT_EQ (settings::getAuthor (open().get()), "B");
    EXPECT_EQ (locations.settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_TRUE (locations.settingsFile.loadFileAsString().startsWith ("<?xml"));
}

// A FIFO with no writer would block an ordinary open. Both the settings file and the older user
// file are tried, and each open must finish within 60 seconds with no values.
TEST_F (SettingsTest, ASettingsFileThatIsANamedPipeIsNotWaitedOn)
{
    for (const auto& pipe : { locations.settingsFile, locations.legacyUserFile })
    {
        SCOPED_TRACE (pipe.getFullPathName());
        // Clears the whole scratch tree, so the previous case's pipe is gone before the next one
        // is made.
        scratch.get().deleteRecursively();
        ASSERT_TRUE (pipe.getParentDirectory().createDirectory());
        // Mode 0600 gives read and write to the owner only; a zero return means the pipe was
        // created.
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

        const auto author = xml_testing::resultWithin (
            [where = locations] {
                return settings::getAuthor (settings::openSettingsFile (where).get()).toStdString();
            },
            std::chrono::seconds (60));
        ASSERT_TRUE (author.has_value()) << "still waiting on the pipe after the deadline";
        EXPECT_EQ (*author, "");
    }
}

// The counterpart of the moved-aside cases: a valid file leaves exactly one file in the folder.
TEST_F (SettingsTest, AFileThatParsesStaysWhereItIs)
{
    writeFile (locations.settingsFile, { { "Author", "A" } });
    open().reset();
    EXPECT_EQ (locations.settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

// windowX, windowY and fullScreen are renamed on open. Where both spellings exist the older key
// wins, so windowX 100 replaces WindowX 5.
TEST_F (SettingsTest, LegacyKeysMoveToTheirNewNames)
{
    writeFile (locations.settingsFile,
               { { "windowX", "100" }, { "WindowX", "5" }, { "windowY", "7" }, { "fullScreen", "1" } });
    const auto file = open();

    EXPECT_FALSE (file->containsKey ("windowX"));
    EXPECT_FALSE (file->containsKey ("windowY"));
    EXPECT_FALSE (file->containsKey ("fullScreen"));
    EXPECT_EQ (file->getValue ("WindowX"), "100");
    EXPECT_EQ (file->getValue ("FullScreen"), "1");
    EXPECT_TRUE (settings::hasWindowPosition (file.get()));
    // The position comes from windowX 100 and the renamed windowY 7.
    EXPECT_EQ (settings::getWindowPosition (file.get()), juce::Point<int> (100, 7));
    EXPECT_TRUE (settings::isFullScreen (file.get()));
}

// Every typed setter is used in one object and every getter after reopening. The block's end drops
// the first object before the second opens.
TEST_F (SettingsTest, ValuesSurviveSavingAndOpeningAgain)
{
    {
        const auto file = open();
        settings::setDefaultPreset (file.get(), "[User]/d.xml");
        settings::setAuthor (file.get(), "Someone");
        settings::setFullScreen (file.get(), true);
        settings::setWindowPosition (file.get(), { -20, 300 });
        // Categories come back sorted: b,A reads as A,b.
        settings::setPresetCategories (file.get(), TagList::fromText ("b,A"));
        settings::setFavourites (file.get(), URLs (juce::String ("[User]/f.xml,[Fact]/3")));
        settings::setDeletedFactoryPresets (file.get(), URLs (juce::String ("[Fact]/1")));
        // Partsets are kept per named group. The DeletedFactoryPartsets test shows the key is
        // DeletedFactoryPartsets followed by the group name.
        settings::setDeletedFactoryPartsets (file.get(), "Grain", { "[FPrt]/2", "[FPrt]/5" });
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        // The element goes out of scope right after this call, so what is read back later comes
        // from the stored text.
        settings::setAudioSetup (file.get(), &setup);
    }

    const auto file = open();
    EXPECT_EQ (file->getValue ("FullScreen"), "1"); // booleans are stored as "1" and "0"
    EXPECT_EQ (settings::getDefaultPreset (file.get()), "[User]/d.xml");
    EXPECT_EQ (settings::getAuthor (file.get()), "Someone");
    EXPECT_EQ (settings::getWindowPosition (file.get()), juce::Point<int> (-20, 300));
    EXPECT_EQ (settings::getPresetCategories (file.get()).toText(), "A,b");
    EXPECT_EQ (settings::getFavourites (file.get()).toText(), "[User]/f.xml,[Fact]/3");
    EXPECT_EQ (settings::getDeletedFactoryPresets (file.get()).toText(), "[Fact]/1");
    EXPECT_EQ (settings::getDeletedFactoryPartsets (file.get(), "Grain"),
               juce::StringArray ({ "[FPrt]/2", "[FPrt]/5" }));
    const auto setup = settings::getAudioSetup (file.get());
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "ALSA");
}

// An empty PresetCategories value counts as absent and gives the eight built-in categories.
TEST_F (SettingsTest, DefaultsOfAbsentAndEmptyKeys)
{
    const auto file = open();
    file->setValue ("PresetCategories", juce::String());

    EXPECT_EQ (settings::getDefaultPreset (file.get()), "[Fact]/41");
    EXPECT_EQ (settings::getPresetCategories (file.get()).toText(),
               "Comb,Diatonic,Echo,Filter,Harmony,Pitch,Stutter,XY");
    EXPECT_FALSE (settings::hasWindowPosition (file.get()));
    // With no stored position the point is (0, 0), so only hasWindowPosition tells a stored origin
    // from none.
    EXPECT_EQ (settings::getWindowPosition (file.get()), juce::Point<int>());
    EXPECT_FALSE (settings::isFullScreen (file.get()));
    EXPECT_FALSE (settings::isModalPresetBrowser (file.get()));
    EXPECT_TRUE (settings::useCarbonAUInterface (file.get()));
    EXPECT_EQ (settings::getAudioSetup (file.get()), nullptr);
    EXPECT_TRUE (settings::getFavourites (file.get()).isEmpty());
    EXPECT_TRUE (settings::getDeletedFactoryPartsets (file.get(), "Voice").isEmpty());
    EXPECT_EQ (settings::getLibraryRoot (file.get()), "");
}

// With nothing stored, the global crash handler is on only for the standalone wrapper. A stored
// value, whether true or the text 0, overrides that default for any wrapper.
TEST_F (SettingsTest, CrashHandlerDefaultsDependOnTheWrapper)
{
    const auto file = open();
    EXPECT_TRUE (settings::useGlobalCrashHandler (file.get(), juce::AudioProcessor::wrapperType_Standalone));
    EXPECT_FALSE (settings::useGlobalCrashHandler (file.get(), juce::AudioProcessor::wrapperType_VST));
    file->setValue ("GlobalCrashHandler", true);
    EXPECT_TRUE (settings::useGlobalCrashHandler (file.get(), juce::AudioProcessor::wrapperType_VST));
    // The text 0 reads as false, matching how booleans are stored.
    file->setValue ("GlobalCrashHandler", juce::String ("0"));
    EXPECT_FALSE (settings::useGlobalCrashHandler (file.get(), juce::AudioProcessor::wrapperType_Standalone));
}

TEST_F (SettingsTest, DeletedFactoryPartsets)
{
    const auto file = open();
    // Empty and blank entries and the repeated [FPrt]/3 are dropped, and first-seen order is kept.
    file->setValue ("DeletedFactoryPartsetsGrain", juce::String ("[FPrt]/3,,[FPrt]/1,[FPrt]/3, "));
    EXPECT_EQ (settings::getDeletedFactoryPartsets (file.get(), "Grain"),
               juce::StringArray ({ "[FPrt]/3", "[FPrt]/1" }));

    // An empty list removes the key rather than storing empty text.
    settings::setDeletedFactoryPartsets (file.get(), "Grain", {});
    EXPECT_FALSE (file->containsKey ("DeletedFactoryPartsetsGrain"));
}

// Storing text equal to what is already there leaves the file clean; only a different value marks
// it as needing a save.
TEST_F (SettingsTest, StoringTheSameTextChangesNothing)
{
    const auto file = open();
    settings::setAuthor (file.get(), "A");
    ASSERT_TRUE (file->saveIfNeeded());
    EXPECT_FALSE (file->needsToBeSaved());
    settings::setAuthor (file.get(), "A");
    EXPECT_FALSE (file->needsToBeSaved());
    settings::setAuthor (file.get(), "B");
    EXPECT_TRUE (file->needsToBeSaved());
}

// Without an object, getters give fixed fallbacks and setters do nothing. The default preset is
// empty here, unlike [Fact]/41 from an open file, and the crash handler is off even for
// standalone.
TEST (SettingsWithoutObject, GettersGiveDefaultsAndSettersDoNothing)
{
    EXPECT_EQ (settings::getDefaultPreset (nullptr), "");
    // Eight, the size of the built-in list in DefaultsOfAbsentAndEmptyKeys.
    EXPECT_EQ (settings::getPresetCategories (nullptr).size(), 8);
    EXPECT_FALSE (settings::useGlobalCrashHandler (nullptr, juce::AudioProcessor::wrapperType_Standalone));
    EXPECT_TRUE (settings::useCarbonAUInterface (nullptr));
    EXPECT_FALSE (settings::isFullScreen (nullptr));
    EXPECT_FALSE (settings::hasWindowPosition (nullptr));
    EXPECT_EQ (settings::getAuthor (nullptr), "");
    EXPECT_TRUE (settings::getFavourites (nullptr).isEmpty());
    EXPECT_TRUE (settings::getDeletedFactoryPresets (nullptr).isEmpty());
    EXPECT_TRUE (settings::getDeletedFactoryPartsets (nullptr, "Grain").isEmpty());
    EXPECT_EQ (settings::getAudioSetup (nullptr), nullptr);

    // Each setter must simply return; nothing is checked afterwards.
    settings::setAuthor (nullptr, "x");
    settings::setDefaultPreset (nullptr, "x");
    settings::setFullScreen (nullptr, true);
    settings::setWindowPosition (nullptr, { 1, 2 });
    settings::setFavourites (nullptr, URLs());
    settings::setDeletedFactoryPartsets (nullptr, "Grain", { "x" });
    settings::setAudioSetup (nullptr, nullptr);
}

// Openness is stored as text under the key the caller names, and restoring it reopens the items
// that text refers to.
TEST_F (SettingsTest, TreeOpennessIsKeptUnderTheCallersKey)
{
    // getUniqueName gives each item a fixed id, and the saved openness is checked for that id.
    struct Item : juce::TreeViewItem
    {
        explicit Item (juce::String id) : name (std::move (id)) {}
        bool mightContainSubItems() override { return true; }
        juce::String getUniqueName() const override { return name; }
        juce::String name;
    };

    const auto file = open();
    juce::TreeView tree;
    auto root = std::make_unique<Item> ("root");
    // Sub-items added as raw pointers are owned by the root, which alone is held by the
    // unique_ptr.
    auto* child = new Item ("child");
    root->addSubItem (child);
    root->addSubItem (new Item ("other"));
    tree.setRootItem (root.get());
    tree.setRootItemVisible (false);
    child->setOpen (true);

    settings::saveTreeOpenness (file.get(), tree, "PresetBrowserFolders");
    // Only the open child is checked for in the stored text.
    EXPECT_TRUE (file->getValue ("PresetBrowserFolders").contains ("child"));

    child->setOpen (false);
    root->setOpen (false);
    // Both items were closed just before, so each isOpen below comes from the stored text.
    settings::restoreTreeOpenness (file.get(), tree, "PresetBrowserFolders");
    EXPECT_TRUE (child->isOpen());
    EXPECT_TRUE (root->isOpen());

    // Nothing stored yet (or no settings object): a hidden root is still opened, else the tree
    // would show nothing at all.
    for (const juce::PropertySet* source :
         { static_cast<const juce::PropertySet*> (file.get()), static_cast<const juce::PropertySet*> (nullptr) })
    {
        SCOPED_TRACE (source == nullptr ? "no settings" : "empty key");
        root->setOpen (false);
        // The key is absent in both passes, so the open file and the null pointer go through the
        // same fallback.
        settings::restoreTreeOpenness (source, tree, "NothingStoredHere");
        EXPECT_TRUE (root->isOpen());
    }

    // Locals are destroyed in reverse order, so root goes before tree. Detaching it first keeps
    // the tree from holding a dangling root.
    tree.setRootItem (nullptr);
}

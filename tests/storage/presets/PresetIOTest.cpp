/*
 * Tests PresetIO, which turns "[Tag]/path" URLs into preset and partset XML. It draws on the file
 * system, the parser, the factory bank and the partset registry, and it also validates documents,
 * restores host state blocks and saves files. The fixture builds all of these over a fresh folder
 * with a 133-program factory bank and writes test files under the file system's Presets folder.
 * The tests check which URL reaches which program, and the exact messages thrown for foreign,
 * newer and invalid documents. They also check that a refused state keeps the last good bank, that
 * saving leaves no temporary file and keeps old contents when it fails, and that partsets come
 * from user files or per-kind factory lists.
 */
#include "storage/presets/PresetIO.h"
#include "storage/library/FileSystem.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/presets/PresetFileParser.h"
#include "storage/presets/PresetXml.h"
#include "storage/presets/StateBlob.h"
#include "tests/storage/TestSupport.h"
#include "tests/storage/presets/PresetTestFiles.h"
#include "tests/storage/xml/HostileXml.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace preset_testing;

namespace
{
// The exact runtime_error messages the tests expect. They are compared as whole strings.
const char* const notCreatedFor = "Preset could not be loaded because it was not created for Pellin2.";
const char* const newer = "Preset could not be loaded because it was created with a newer version of Pellin2.";
const char* const invalid =
    "Pellin2 preset could not be loaded because the specified file does not appear to contain valid preset data.";
const char* const invalidState =
    "Pellin2 state could not be restored because it does not appear to contain valid preset data.";
const char* const cannotWrite = "Preset could not be saved because Pellin2 cannot write to the specified file.";

/** The message of the runtime_error the call throws, or "" when it throws nothing. */
template <typename F>
std::string thrownBy (F&& call)
{
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return {};
}

// Writes the XML as a state blob, the form restoreState reads back.
juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    presets::writeStateBlob (xml, block);
    return block;
}

class PresetIOTest : public testing::Test
{
protected:
    // Members are initialised in declaration order. So root exists before fileSystem uses its
    // path, and fileSystem, parser, factory and registry are all built before io, which is
    // constructed from them.
    PresetIOTest()
        : fileSystem (filesystem::createFileSystem (root.get().getFullPathName())),
          factory (makeBank (133)->toString()),
          registry (nullptr, *fileSystem),
          io (*fileSystem, parser, factory, registry)
    {
        // User presets live under the data folder the file system reports for "Presets"; the
        // [User] cases read files written there.
        presetsFolder = juce::File (fileSystem->getDataFolder ("Presets"));
    }

    void writeXml (const juce::String& relative, const juce::XmlElement& xml)
    {
        // Creates any missing parent folder first, so that relative names such as "A/user.xml" can
        // be written.
        const auto file = presetsFolder.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (xml.writeTo (file));
    }

    // Turns a null result into "<null>" so that lookups compare as names. Exceptions from
    // loadPreset pass through.
    juce::String nameAt (const juce::String& url)
    {
        const auto xml = io.loadPreset (url);
        return xml != nullptr ? xml->getStringAttribute ("Name") : juce::String ("<null>");
    }

    ScopedFolder root;
    std::unique_ptr<filesystem::FileSystem> fileSystem;
    filesystem::PresetFileParser parser;
    FactoryPresets factory;
    PartsetRegistry registry;
    PresetIO io;
    juce::File presetsFolder;
};
} // namespace

TEST_F (PresetIOTest, EveryTagFindsItsProgram)
{
    // One file per source: a plain program, a three-program XML bank, a program file, a
    // four-program bank file, and a bank file whose chunk is a single program.
    writeXml ("A/user.xml", *makeProgram ("user", {}));
    writeXml ("A/bank.xml", *makeBank (3));
    ASSERT_TRUE (writeBytes (presetsFolder.getChildFile ("A/p.fxp"), makeVstFile (false, [] {
                                 const auto block = blockOf (*makeProgram ("fxp", {}));
                                 return Bytes (static_cast<const std::uint8_t*> (block.getData()),
                                               static_cast<const std::uint8_t*> (block.getData()) + block.getSize());
                             }())));
    const auto bankBlock = blockOf (*makeBank (4));
    const Bytes bankBytes (static_cast<const std::uint8_t*> (bankBlock.getData()),
                           static_cast<const std::uint8_t*> (bankBlock.getData()) + bankBlock.getSize());
    ASSERT_TRUE (writeBytes (presetsFolder.getChildFile ("A/b.fxb"), makeVstFile (true, bankBytes)));
    const auto oneBlock = blockOf (*makeProgram ("whole", {}));
    ASSERT_TRUE (
        writeBytes (presetsFolder.getChildFile ("A/one.fxb"),
                    makeVstFile (true,
                                 Bytes (static_cast<const std::uint8_t*> (oneBlock.getData()),
                                        static_cast<const std::uint8_t*> (oneBlock.getData()) + oneBlock.getSize()))));

    // Bank numbers count from 1, so bank.xml's three programs answer to 1–3 and reject 4 and 0,
    // b.fxb accepts 3 but not 5, and [Fact] accepts 1–133 but not 0, 134 or "x". one.fxb/0 gives
    // its single program. [BkCk] gives nothing before any state is restored. Tags are
    // case-sensitive, and paths climbing out with ".." give nothing.
    const std::pair<const char*, const char*> cases[] = {
        { "[User]/A/user.xml", "user" },
        { "[User]/A/missing.xml", "<null>" },
        { "[UsBk]/A/bank.xml/2", "P2" },
        { "[UsBk]/A/bank.xml/4", "<null>" },
        { "[UsBk]/A/bank.xml/0", "<null>" },
        { "[UsFp]/A/p.fxp", "fxp" },
        { "[UsFb]/A/b.fxb/3", "P3" },
        { "[UsFb]/A/b.fxb/5", "<null>" },
        { "[UsFb]/A/one.fxb/0", "whole" },
        { "[Fact]/1", "P1" },
        { "[Fact]/41", "P41" },
        { "[Fact]/133", "P133" },
        { "[Fact]/0", "<null>" },
        { "[Fact]/134", "<null>" },
        { "[Fact]/x", "<null>" },
        { "[BkCk]/1", "<null>" },
        { "[Host]", "<null>" },
        { "[user]/A/user.xml", "<null>" },
        { "[User]/../../escape.xml", "<null>" },
        { "[UsBk]/../A/bank.xml/1", "<null>" },
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ (nameAt (url), juce::String (name)) << url;

    // [UsFb]/path/0 of a bank file gives the bank itself, which is no preset.
    EXPECT_EQ (io.readPresetXml ("[UsFb]/A/b.fxb/0")->getTagName(), "Bank");
    // loadPreset validates what it reads, so the same bank makes it throw the invalid message
    // instead of returning it.
    EXPECT_EQ (thrownBy ([&] { io.loadPreset ("[UsFb]/A/b.fxb/0"); }), invalid);
}

TEST_F (PresetIOTest, ValidationRefusesForeignNewerAndUnreadablePresets)
{
    struct Case
    {
        const char* what;
        std::unique_ptr<juce::XmlElement> xml;
        const char* error;
    };
    // Version 1 is accepted only when it has Parameters; removing them makes it invalid.
    auto noParameters = makeProgram ("v1", {}, "Pellin2", 1);
    noParameters->deleteAllChildElementsWithTagName ("Parameters");
    // This document is both foreign and newer, and the foreign message is the one expected.
    auto foreignAndNewer = makeProgram ("x", {}, "Other", 3);

    // The application name is matched without regard to case, and "pELLIN" is accepted alongside
    // the current name. Version 1 and the no-version case pass when they have Parameters, version
    // 3 is newer, and lower-case tag names pass too.
    Case cases[] = {
        { "current", makeProgram ("x", {}), "" },
        { "previous product name in other case", makeProgram ("x", {}, "pELLIN"), "" },
        { "product name in capitals", makeProgram ("x", {}, "PELLIN2"), "" },
        { "another application", makeProgram ("x", {}, "Other"), notCreatedFor },
        { "no application", makeProgram ("x", {}, ""), notCreatedFor },
        { "another application is named before the version", std::move (foreignAndNewer), notCreatedFor },
        { "version 3", makeProgram ("x", {}, "Pellin2", 3), newer },
        { "version 1 with parameters is upgraded", makeProgram ("x", {}, "Pellin2", 1), "" },
        { "no version with parameters is upgraded", makeProgram ("x", {}, "Pellin2", -1), "" },
        { "version 1 without parameters", std::move (noParameters), invalid },
        { "version 2 without parameters", juce::parseXML ("<Program Version=\"2\" Application=\"Pellin2\"/>"),
          invalid },
        { "a bank is no preset", juce::parseXML ("<Bank Version=\"2\" Application=\"Pellin2\"><Program/></Bank>"),
          invalid },
        { "lower-case names are presets",
          juce::parseXML ("<program Version=\"2\" Application=\"Pellin2\"><parameters/></program>"), "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (thrownBy ([&] { PresetIO::validatePreset (*c.xml); }), c.error);
        // Every accepted document is at version 2 afterwards, so validatePreset also upgrades in
        // place.
        if (std::string (c.error).empty())
        {
            EXPECT_EQ (presets::getVersion (*c.xml), 2);
        }
    }
}

TEST_F (PresetIOTest, StateBlocksRestoreProgramsAndBanks)
{
    auto bank = makeBank (5);
    // CurrentProgram "2" selects the third program, P3, so it counts from 0, while [BkCk] URLs
    // count from 1: /1 is P1, /5 is P5 and /6 is past the end.
    bank->setAttribute ("CurrentProgram", "2");
    const auto bankBlock = blockOf (*bank);
    const auto restored = io.restoreState (bankBlock.getData(), static_cast<int> (bankBlock.getSize()));
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("Name"), "P3");
    EXPECT_EQ (nameAt ("[BkCk]/1"), "P1");
    EXPECT_EQ (nameAt ("[BkCk]/5"), "P5");
    EXPECT_EQ (nameAt ("[BkCk]/6"), "<null>");

    // Corrupt blocks are refused and keep the bank reachable.
    auto foreign = makeBank (2);
    foreign->getChildElement (0)->setAttribute ("Application", "Other");
    auto noCurrent = makeBank (2);
    // CurrentProgram 7 points past a bank of two programs.
    noCurrent->setAttribute ("CurrentProgram", 7);
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        const char* error;
    };
    // Bytes that are not a block, a partset, a bank without a usable current program, and a
    // lower-case tag give invalidState. A foreign or a newer program gives the same message as
    // loading a file.
    Case bad[] = {
        { "not a block", juce::MemoryBlock ("garbage!garbage", 15), invalidState },
        { "a partset", blockOf (juce::XmlElement ("Partset")), invalidState },
        { "a bank without the current program", blockOf (*noCurrent), invalidState },
        { "a bank whose current program is foreign", blockOf (*foreign), notCreatedFor },
        { "a newer program", blockOf (*makeProgram ("n", {}, "Pellin2", 3)), newer },
        { "lower-case program", blockOf (juce::XmlElement ("program")), invalidState },
    };
    for (auto& c : bad)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (thrownBy ([&] { io.restoreState (c.block.getData(), static_cast<int> (c.block.getSize())); }),
                   c.error);
        // After each refusal, the five-program bank from the good restore is still reachable.
        EXPECT_EQ (nameAt ("[BkCk]/4"), "P4");
    }

    // A plain program drops the bank.
    const auto plain = blockOf (*makeProgram ("plain", {}));
    EXPECT_EQ (io.restoreState (plain.getData(), static_cast<int> (plain.getSize()))->getStringAttribute ("Name"),
               "plain");
    // Restoring a plain program clears the held bank, so [BkCk] lookups now fail.
    EXPECT_EQ (io.getBank(), nullptr);
    EXPECT_EQ (nameAt ("[BkCk]/1"), "<null>");
}

TEST_F (PresetIOTest, HostileStatesAndFilesAreRefusedPromptlyWithTheirMessages)
{
    // A good four-program bank is restored first, so the final check can show that it survives
    // every hostile state.
    const auto bankBlock = blockOf (*makeBank (4));
    ASSERT_NE (io.restoreState (bankBlock.getData(), static_cast<int> (bankBlock.getSize())), nullptr);

    for (const auto& document : xml_testing::hostileDocuments())
    {
        SCOPED_TRACE (document.what);
        const auto block = makeStateBlock (document.text);
        // The lambda captures the block by copy and this for io. It returns the thrown message,
        // which must be invalidState.
        const auto message = xml_testing::resultWithin ([this, block] {
            return thrownBy ([&] { io.restoreState (block.data(), static_cast<int> (block.size())); });
        });
        ASSERT_TRUE (message.has_value()) << "still restoring after the deadline";
        EXPECT_EQ (*message, invalidState);

        // The core reports a preset or partset file that reads as nothing as "Preset could not be loaded."
        ASSERT_TRUE (
            writeBytes (presetsFolder.getChildFile ("H/h.xml"), Bytes (document.text.begin(), document.text.end())));
        // The plain user file and its bank form with program 1 must both return null.
        const auto nothing = xml_testing::resultWithin ([this] {
            return io.loadPreset ("[User]/H/h.xml") == nullptr && io.loadPreset ("[UsBk]/H/h.xml/1") == nullptr;
        });
        ASSERT_TRUE (nothing.has_value()) << "still loading after the deadline";
        EXPECT_TRUE (*nothing);
    }

    EXPECT_EQ (nameAt ("[BkCk]/4"), "P4") << "the bank of the last good state stays";
}

TEST_F (PresetIOTest, SavingWritesTheDocumentAndNeverLosesTheOldFile)
{
    const auto file = presetsFolder.getChildFile ("saved.xml");
    const auto first = makeProgram ("first", { { "Gain", 0.5 } });
    PresetIO::savePreset (*first, file);

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    const auto text = written.toString();
    // The exact bytes are checked: an XML declaration, CRLF, an empty CRLF line, then the Program
    // element with Version="2" as its first attribute, ending in CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Program Version=\"2\""));
    EXPECT_TRUE (text.endsWith ("</Program>\r\n"));
    EXPECT_TRUE (juce::parseXML (file)->isEquivalentTo (first.get(), false));

    PresetIO::savePreset (*makeProgram ("second", {}), file);
    EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("Name"), "second");
    // After two saves the folder holds only saved.xml, and the ".*" search next confirms that no
    // hidden file is left either.
    EXPECT_EQ (presetsFolder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false)
                   .size(),
               1)
        << "no temporary file stays behind";
    EXPECT_EQ (presetsFolder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0);

    // A file whose temporary sibling cannot be created (its name would be too long) keeps its
    // old contents when saving fails.
    const auto longName = presetsFolder.getChildFile (juce::String::repeatedString ("n", 240) + ".xml");
    {
        juce::FileOutputStream out (longName);
        ASSERT_TRUE (out.openedOk());
        out.writeText (first->toString(), false, false, nullptr);
    }
    const auto before = longName.loadFileAsString();
    EXPECT_EQ (thrownBy ([&] { PresetIO::savePreset (*makeProgram ("lost", {}), longName); }), cannotWrite);
    EXPECT_EQ (longName.loadFileAsString(), before);

    // A folder that is a file, and a target that is a folder.
    const auto plainFile = presetsFolder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    // plainFile is a regular file, so nothing can be created beneath it.
    EXPECT_EQ (thrownBy ([&] { PresetIO::savePreset (*first, plainFile.getChildFile ("x.xml")); }), cannotWrite);
    const auto folder = presetsFolder.getChildFile ("folder.xml");
    ASSERT_TRUE (folder.createDirectory());
    // The target is a folder named folder.xml; the save must fail and leave it a directory.
    EXPECT_EQ (thrownBy ([&] { PresetIO::savePreset (*first, folder); }), cannotWrite);
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PresetIOTest, PartsetsComeFromUserFilesAndFactoryLists)
{
    PartsetDescriptor grain;
    grain.id = 0;
    grain.kindName = "Grain";
    registry.registerPartset (0, grain);
    // Three factory entries counted from 1: "one" at version 1, "two" at the newer version 3, and
    // "three" from another application.
    registry.setFactoryPartsets (
        "Grain",
        "<Partsets>"
        "<Partset Name=\"one\" Version=\"1\" Application=\"Pellin2\"><Parameters Size=\"0.1\"/></Partset>"
        "<Partset Name=\"two\" Version=\"3\" Application=\"Pellin2\"><Parameters/></Partset>"
        "<Partset Name=\"three\" Version=\"2\" Application=\"Else\"><Parameters/></Partset>"
        "</Partsets>");
    // The Grain folder exists because registering a Grain descriptor creates it, as the registry
    // tests check.
    const auto partsetsFolder = juce::File (fileSystem->getDataFolder ("Partsets/Grain"));
    juce::XmlElement user ("Partset");
    user.setAttribute ("Version", 2);
    user.setAttribute ("Application", "Pellin2");
    user.setAttribute ("Name", "mine");
    user.createNewChildElement ("Parameters")->setAttribute ("Size", 0.75);
    ASSERT_TRUE (user.writeTo (partsetsFolder.getChildFile ("mine.xml")));

    const auto& d = registry.getDescriptor (0);
    // [Part] paths are relative to the Partsets data folder, with the kind as the first folder.
    EXPECT_EQ (io.loadPartset (d, "[Part]/Grain/mine.xml")->getStringAttribute ("Name"), "mine");
    // Unlike a preset, a version-1 partset comes back as stored, without an upgrade.
    EXPECT_EQ (io.loadPartset (d, "[FPrt]/1")->getStringAttribute ("Version"), "1") << "not upgraded";
    EXPECT_EQ (thrownBy ([&] { io.loadPartset (d, "[FPrt]/2"); }), newer);
    EXPECT_EQ (thrownBy ([&] { io.loadPartset (d, "[FPrt]/3"); }), notCreatedFor);
    // Indices 0 and 4 fall outside the three entries. A missing file, a path climbing out with
    // "..", and a preset URL all give nothing for a partset.
    EXPECT_EQ (io.loadPartset (d, "[FPrt]/0"), nullptr);
    EXPECT_EQ (io.loadPartset (d, "[FPrt]/4"), nullptr);
    EXPECT_EQ (io.loadPartset (d, "[Part]/Grain/none.xml"), nullptr);
    EXPECT_EQ (io.loadPartset (d, "[Part]/../../x.xml"), nullptr);
    EXPECT_EQ (io.loadPartset (d, "[Fact]/1"), nullptr);

    PartsetDescriptor voice;
    voice.kindName = "Voice";
    registry.registerPartset (2, voice);
    // Voice is registered, but no factory list was set for it.
    EXPECT_EQ (io.loadPartset (registry.getDescriptor (2), "[FPrt]/1"), nullptr) << "no list for the kind";
}

TEST_F (PresetIOTest, PartsetsAreSavedUnderTheirKindAndName)
{
    PartsetDescriptor voice (2, "Voice", { 1 }, { "Feedback" });
    registry.registerPartset (2, voice);
    juce::XmlElement partset ("Partset");
    partset.setAttribute ("Version", 2);
    partset.setAttribute ("Application", "Pellin2");
    partset.setAttribute ("Name", "Wide one");
    partset.createNewChildElement ("Parameters")->setAttribute ("Feedback", 0.5);

    // Returns the URL of the written file, built from the kind and the given name, with the space
    // kept.
    const auto url = io.savePartset (partset, voice, "Wide one");
    EXPECT_EQ (url, "[Part]/Voice/Wide one.xml");
    const auto back = io.loadPartset (voice, url);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (&partset, false));

    // Saving again replaces the file; an invalid name writes nothing.
    partset.getChildByName ("Parameters")->setAttribute ("Feedback", 0.25);
    io.savePartset (partset, voice, "Wide one");
    EXPECT_EQ (io.loadPartset (voice, url)->getChildByName ("Parameters")->getStringAttribute ("Feedback"), "0.25");
    // An empty name, one with a slash and one with a backslash are refused with the write message.
    for (const char* name : { "", "a/b", "..\\x" })
        EXPECT_EQ (thrownBy ([&] { io.savePartset (partset, voice, name); }), cannotWrite) << name;
}

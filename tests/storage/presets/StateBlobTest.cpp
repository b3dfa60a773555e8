#include "storage/presets/StateBlob.h"
#include "tests/storage/presets/PresetTestFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

using namespace preset_testing;

TEST (StateBlob, WritesMagicLittleEndianLengthDocumentAndZeroByte)
{
    const auto program = makeProgram (juce::String (juce::CharPointer_UTF8 ("\xc3\x9c"
                                                                            "n"
                                                                            "\xc3\xaf"
                                                                            "code")),
                                      { { "Gain", 0.5 } });
    juce::MemoryBlock block;
    block.setSize (3, true); // replaced, not appended to
    presets::writeStateBlob (*program, block);

    const auto text = program->toString();
    const auto utf8 = text.toStdString();
    ASSERT_EQ (block.getSize(), utf8.size() + 9);

    const auto* b = static_cast<const std::uint8_t*> (block.getData());
    EXPECT_EQ (std::memcmp (b, "VC2!", 4), 0);
    const std::uint32_t n = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t> (b[7]) << 24);
    EXPECT_EQ (n, utf8.size()) << "the length counts UTF-8 bytes without the zero byte";
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (b + 8), n), utf8);
    EXPECT_EQ (b[8 + n], 0);
    EXPECT_EQ (utf8.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Program ", 0), 0u);

    const auto back = presets::readStateBlob (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (program.get(), false));
    EXPECT_EQ (back->getStringAttribute ("Name"), program->getStringAttribute ("Name"));
}

TEST (StateBlob, ReadsOnlyWellFormedBlocks)
{
    const std::string xml = "<Program Name=\"x\"><Parameters/></Program>";
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool readable;
    };
    Bytes wrongMagic = makeStateBlock (xml);
    wrongMagic[3] = '?';
    Bytes nineBytes = makeStateBlock ("");
    Bytes cut = makeStateBlock (xml);
    Bytes eight = makeStateBlock (xml);
    eight.resize (8);
    cut.resize (8 + 16); // inside the quoted name

    const Case cases[] = {
        { "whole block", makeStateBlock (xml), true },
        { "length beyond the data reads what is there", makeStateBlock (xml, 100000), true },
        { "length shorter than the text cuts it", makeStateBlock (xml, 10), false },
        { "length of one byte", makeStateBlock (xml, 1), false },
        { "zero length", nineBytes, false },
        { "top bit of the length", makeStateBlock (xml, 0x80000000ll | static_cast<std::int64_t> (xml.size())), false },
        { "wrong magic", wrongMagic, false },
        { "eight bytes", eight, false },
        { "text cut in the middle", cut, false },
        { "not XML", makeStateBlock ("hello"), false },
        { "empty text with a length", makeStateBlock ("", 4), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The XML library repairs some cut documents, so a cut block may still give an element;
        // what matters is that nothing beyond the length or the data is read.
        const auto read = presets::readStateBlob (c.bytes.data(), static_cast<int> (c.bytes.size()));
        EXPECT_EQ (read != nullptr && read->getStringAttribute ("Name") == "x", c.readable);
    }

    EXPECT_EQ (presets::readStateBlob (nullptr, 100), nullptr);
    const auto block = makeStateBlock (xml);
    EXPECT_EQ (presets::readStateBlob (block.data(), -1), nullptr);
}

TEST (StateBlob, JucesOwnHelperReadsOurBlocksAndWeReadItsBlocks)
{
    const auto program = makeProgram ("juce", { { "Gain", 0.25 } });
    juce::MemoryBlock ours;
    presets::writeStateBlob (*program, ours);
    const auto viaJuce = juce::AudioProcessor::getXmlFromBinary (ours.getData(), static_cast<int> (ours.getSize()));
    ASSERT_NE (viaJuce, nullptr);
    EXPECT_TRUE (viaJuce->isEquivalentTo (program.get(), false));

    juce::MemoryBlock theirs;
    juce::AudioProcessor::copyXmlToBinary (*program, theirs);
    const auto viaUs = presets::readStateBlob (theirs.getData(), static_cast<int> (theirs.getSize()));
    ASSERT_NE (viaUs, nullptr);
    EXPECT_TRUE (viaUs->isEquivalentTo (program.get(), false));
}

TEST (StateBlob, OnlyAaxSkipsTheDefaultPreset)
{
    for (int type = 0; type < 10; ++type)
        EXPECT_EQ (presets::loadsDefaultPreset (type), type != 6) << type;
}

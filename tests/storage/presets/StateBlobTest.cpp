/*
 * Checks presets::writeStateBlob and readStateBlob against blocks built byte by byte in
 * PresetTestFiles.h. The tests cover the written bytes, which blocks read and which do not,
 * hostile and randomly damaged documents that must neither hang nor yield broken characters, and
 * exchange with JUCE's own binary XML helpers. Reads that might hang run through
 * xml_testing::resultWithin, whose empty result means the deadline passed.
 * holdsOnlyWholeCharacters walks a read tree and rejects any string that is not whole UTF-8.
 */
#include "storage/presets/StateBlob.h"
#include "tests/storage/presets/PresetTestFiles.h"
#include "tests/storage/xml/HostileXml.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <random>

using namespace preset_testing;

namespace
{
/** Whether every name, value and text of the tree is whole UTF-8, which every walk over a string
    (stepping a character by the length its first byte announces) needs to stop at its end. */
bool holdsOnlyWholeCharacters (const juce::XmlElement& element)
{
    // The limit reaches the terminating zero, so every byte of the string is checked and the check
    // stops at its end.
    const auto whole = [] (const juce::String& s) {
        const auto* bytes = s.toRawUTF8();
        return juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (std::strlen (bytes)) + 1);
    };

    // A text node is judged by its text, every other element by its tag name; attributes and
    // children follow.
    if (! whole (element.isTextElement() ? element.getText() : element.getTagName()))
        return false;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! whole (element.getAttributeName (i)) || ! whole (element.getAttributeValue (i)))
            return false;

    for (auto* child : element.getChildIterator())
        if (! holdsOnlyWholeCharacters (*child))
            return false;

    return true;
}
} // namespace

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
    // The block is nine bytes longer than the UTF-8 text: four of magic, four of length and the
    // closing zero. Each two-byte character in the name counts as two bytes.
    ASSERT_EQ (block.getSize(), utf8.size() + 9);

    const auto* b = static_cast<const std::uint8_t*> (block.getData());
    EXPECT_EQ (std::memcmp (b, "VC2!", 4), 0);
    // The length is decoded by hand, low byte first, rather than with the code under test.
    const std::uint32_t n = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t> (b[7]) << 24);
    EXPECT_EQ (n, utf8.size()) << "the length counts UTF-8 bytes without the zero byte";
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (b + 8), n), utf8);
    EXPECT_EQ (b[8 + n], 0);
    // rfind from position 0 checks that the text starts with the XML declaration, a blank line
    // written as CR LF pairs, and the Program tag.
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
    // makeStateBlock writes the text's own length unless a length field is given, so cases can
    // make the length disagree with the data.
    Bytes wrongMagic = makeStateBlock (xml);
    wrongMagic[3] = '?';
    // Nine bytes: magic, a zero length and the closing zero.
    Bytes nineBytes = makeStateBlock ("");
    Bytes cut = makeStateBlock (xml);
    Bytes eight = makeStateBlock (xml);
    eight.resize (8);
    // 8 + 16 keeps the header and the first 16 text bytes, which end on the x of the name, before
    // its closing quote.
    cut.resize (8 + 16); // inside the quoted name

    // A case counts as readable when an element comes back with Name "x". A length past the data
    // still reads the whole text, while a length short of the text leaves the element unfinished.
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
    // A negative size reads as nothing, even though the data is a whole block.
    EXPECT_EQ (presets::readStateBlob (block.data(), -1), nullptr);
}

TEST (StateBlob, HostileBlocksReadAsNothingPromptly)
{
    for (const auto& document : xml_testing::hostileDocuments())
    {
        SCOPED_TRACE (document.what);
        // Each hostile document is wrapped in a well-formed block, so only the XML inside is
        // hostile.
        const auto block = makeStateBlock (document.text);
        const auto read = xml_testing::resultWithin (
            [block] { return presets::readStateBlob (block.data(), static_cast<int> (block.size())) == nullptr; });
        // An empty result means the read had not returned by the deadline.
        ASSERT_TRUE (read.has_value()) << "still reading after the deadline";
        EXPECT_TRUE (*read);
    }
}

TEST (StateBlob, AStrayByteInANameDoesNotDerailTheRestOfTheBlock)
{
    // JUCE steps over a lead byte by the length it announces, here past the closing quote.
    const std::string text = "<Program Version=\"2\" Application=\"Pellin2\" Name=\"Caf\xe9\">"
                             "<Parameters Gain=\"0.5\"/></Program>";
    const auto block = makeStateBlock (text);
    const auto read = presets::readStateBlob (block.data(), static_cast<int> (block.size()));
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("Application"), "Pellin2");
    // The stray 0xE9 comes back as the replacement character after "Caf", and the attributes and
    // child after it still read.
    EXPECT_EQ (read->getStringAttribute ("Name"), juce::String (juce::CharPointer_UTF8 ("Caf\xef\xbf\xbd")));
    ASSERT_NE (read->getChildByName ("Parameters"), nullptr);
    EXPECT_EQ (read->getChildByName ("Parameters")->getDoubleAttribute ("Gain"), 0.5);
}

TEST (StateBlob, DamagedCopiesOfARealBlockNeverReadOutsideTheirText)
{
    // Cut, overwritten and spliced copies of a block as the product writes it. Under
    // AddressSanitizer any read past a text's end fails the run; everywhere, a hang does.
    auto program =
        makeProgram (juce::CharPointer_UTF8 ("Fuzz \xc3\xa9\xe2\x82\xac"), { { "Gain", 0.5 }, { "Tune1", 0.25 } });
    // The program change list, with its linked name and URL, adds nested elements, text nodes and
    // an escaped ampersand for the damage to land in.
    auto* list = program->createNewChildElement ("MIDIProgramChangeList");
    list->setAttribute ("Version", 2);
    auto* link = list->createNewChildElement ("Link");
    link->setAttribute ("Index", 3);
    link->createNewChildElement ("Name")->addTextElement ("a & b");
    link->createNewChildElement ("Url")->addTextElement ("[User]/x.xml");
    juce::MemoryBlock written;
    presets::writeStateBlob (*program, written);
    const Bytes original (static_cast<const std::uint8_t*> (written.getData()),
                          static_cast<const std::uint8_t*> (written.getData()) + written.getSize());

    const auto finished = xml_testing::resultWithin (
        [original] {
            const std::string splices[] = { "<?x?>", "&#x", "\xf0", "\xe2\x82", "<a>", "</", "<!--", "&", "\"", "<" };
            // A fixed seed makes the 3000 damaged copies the same on every run, so a failure can
            // be reproduced.
            std::mt19937 random (20261214);
            int read = 0;

            for (int round = 0; round < 3000; ++round)
            {
                auto block = original;
                const auto pick = [&] (std::size_t n) {
                    return std::uniform_int_distribution<std::size_t> (0, n - 1) (random);
                };

                // Each copy gets one to four edits: overwrite a byte with a random value, insert
                // one of the splices, cut the block off, or erase a byte.
                for (int edit = 0, edits = 1 + static_cast<int> (pick (4)); edit < edits; ++edit)
                {
                    // Positions run from 8 to two before the end, so edits never touch the magic
                    // or the length field.
                    const auto at = 8 + pick (block.size() - 9);

                    switch (pick (4))
                    {
                        case 0:
                            block[at] = static_cast<std::uint8_t> (pick (256));
                            break;
                        case 1:
                        {
                            const auto& s = splices[pick (std::size (splices))];
                            block.insert (block.begin() + static_cast<std::ptrdiff_t> (at), s.begin(), s.end());
                            break;
                        }
                        case 2:
                            block.resize (at);
                            break;
                        default:
                            block.erase (block.begin() + static_cast<std::ptrdiff_t> (at));
                            break;
                    }

                    // Under 10 bytes, block.size() - 9 would be 0 or wrap around, and pick would
                    // be asked for a range it cannot draw from, so editing stops.
                    if (block.size() < 10)
                        break;
                }

                // The length field keeps its value, so it may reach past the data or stop short.
                if (const auto xml = presets::readStateBlob (block.data(), static_cast<int> (block.size())))
                {
                    // -1 ends the run at the first read tree holding a broken character and cannot
                    // be confused with a count of reads.
                    if (! holdsOnlyWholeCharacters (*xml))
                        return -1;

                    ++read;
                }
            }

            return read;
        },
        std::chrono::seconds (120));

    ASSERT_TRUE (finished.has_value()) << "still reading after the deadline";
    ASSERT_NE (*finished, -1) << "a text read from a damaged copy holds a broken character";
    EXPECT_GT (*finished, 0) << "some copies are damaged only in their values and still read";
}

TEST (StateBlob, JucesOwnHelperReadsOurBlocksAndWeReadItsBlocks)
{
    const auto program = makeProgram ("juce", { { "Gain", 0.25 } });
    juce::MemoryBlock ours;
    presets::writeStateBlob (*program, ours);
    // JUCE's getXmlFromBinary reads our block, and the block from copyXmlToBinary reads through
    // us, so both sides share one layout.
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
    // Among the type values 0 to 9, only 6 returns false.
    for (int type = 0; type < 10; ++type)
        EXPECT_EQ (presets::loadsDefaultPreset (type), type != 6) << type;
}

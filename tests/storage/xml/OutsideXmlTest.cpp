/*
 * Tests parseOutsideXml, isSafeToParse and outsideXmlText, which read XML from outside bytes.
 * Hostile texts must give nullptr within a deadline, and texts JUCE's own reader can take must
 * give an element equivalent to what juce::XmlDocument makes of them. parseBytes feeds in raw
 * bytes, parseWithJuce gives the reference result, and sameResult compares the two, treating null
 * as equal only to null. Further tests cover the depth and byte limits, refused constructs, the
 * replacement of broken UTF-8, the embedded factory documents, and random markup checked against
 * JUCE whenever isSafeToParse lets it through.
 */
#include "storage/xml/OutsideXml.h"
#include "storage/packages/StringResourceHolder.h"
#include "tests/storage/xml/HostileXml.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace xml_testing;

namespace
{
// Gives the parser the exact bytes and their length, broken UTF-8 and zero bytes included, reading
// the whole document unless reach says otherwise.
std::unique_ptr<juce::XmlElement> parseBytes (const std::string& text, XmlReach reach = XmlReach::wholeDocument)
{
    return parseOutsideXml (text.data(), text.size(), reach);
}

/** What JUCE's reader itself makes of a text it can take. */
std::unique_ptr<juce::XmlElement> parseWithJuce (const std::string& text, XmlReach reach)
{
    juce::XmlDocument document (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    // rootElementOnly maps to JUCE's onlyReadOuterDocumentElement flag, so both readers are asked
    // for the same reach.
    return document.getDocumentElement (reach == XmlReach::rootElementOnly);
}

bool sameResult (const juce::XmlElement* a, const juce::XmlElement* b)
{
    // Two nulls count as the same result. Otherwise both must exist and be equivalent, with
    // attribute order taken into account.
    return a == nullptr ? b == nullptr : b != nullptr && a->isEquivalentTo (b, false);
}
} // namespace

// Every hostile document must give nullptr both as raw bytes and as a juce::String made from them,
// each within resultWithin's default 60 seconds.
TEST (OutsideXml, HostileDocumentsGiveNothingPromptly)
{
    for (const auto& document : hostileDocuments())
    {
        SCOPED_TRACE (document.what);
        // Copied so that each lambda owns its text, since resultWithin may leave a hung call
        // running after the loop moves on.
        const auto text = document.text;

        // Returns only a bool, so nothing the thread built is handed back across it.
        const auto fromBytes = resultWithin ([text] { return parseBytes (text) == nullptr; });
        ASSERT_TRUE (fromBytes.has_value()) << "still parsing after the deadline";
        EXPECT_TRUE (*fromBytes);

        // A string JUCE made from outside bytes, broken characters and all.
        const auto fromString = resultWithin ([text] {
            return parseOutsideXml (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))) == nullptr;
        });
        ASSERT_TRUE (fromString.has_value()) << "still parsing after the deadline";
        EXPECT_TRUE (*fromString);
    }
}

// Each case is read in both reaches and must match JUCE. isSafeToParse must accept it whenever
// JUCE finds an element. hasElement records whether the whole-document read gives any element:
// "text<a/>" gives none, while "<a/>trailing ..." gives <a>.
TEST (OutsideXml, DocumentsJuceCanTakeReadAsJuceReadsThem)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool hasElement;
    };

    // A document that JUCE itself builds and writes, with characters that need escaping in a value
    // and in text, so its toString output carries JUCE's own escapes.
    juce::XmlElement written ("Program");
    written.setAttribute ("Name", juce::CharPointer_UTF8 ("\xc3\x9cnicode & <quotes> \"'\t"));
    written.createNewChildElement ("Parameters")->setAttribute ("Gain", 0.25);
    auto* list = written.createNewChildElement ("MIDIProgramChangeList");
    list->createNewChildElement ("Url")->addTextElement ("[User]/a & b.xml");

    const Case cases[] = {
        { "a document as the product writes it", written.toString().toStdString(), true },
        { "comments and instructions before the root and comments in it",
          "<!-- c --><?pi x?>\n<a><!-- c --><b/><!-- c -->text<!-- c --></a>", true },
        { "an instruction followed by an element", "<a><?pi?><b/><?pi?>\n<c/></a>", true },
        { "character data section", "<a><![CDATA[<not/> & ?>]]></a>", true },
        { "references of every kind", "<a n='&AMP;&lt;&#65;&#x42;&#X1F600;'>&gt;&quot;&apos;&#10;</a>", true },
        { "close tags are not matched by name", "<a><b></a></b>", true },
        { "a root start tag cut off", "<Program Name=\"x\"", true },
        { "an attribute without quotes ends the element", "<a x=1>", true },
        { "a close tag without its '>'", "<a><b>text</", true },
        { "text after the root is ignored", "<a/>trailing <?pi?> junk", true },
        { "text before the root", "text<a/>", false },
        { "nothing but a declaration", "<?xml version=\"1.0\"?>", false },
        { "an element left open", "<a><b/>", false },
        { "a tag name missing", "<a>< /></a>", false },
        { "64 nested elements", nested (maxOutsideXmlDepth, "x"), true },
        { "references in values of nested elements and text between them",
          "<a x='&lt;1&gt;' y='plain'>t&amp;<b z=\"&#12354;&#x3044;\n\"/><![CDATA[c]]><b/>&#10;<c "
          "q='&apos;&quot;'/></a>",
          true },
        { "two attributes of one name, one with a reference", "<a n='&amp;1' n='2' m='&#65;'><b n='&lt;'/></a>", true },
        { "an attribute without quotes after one with a reference", "<a><b x='&amp;' y=1>text</a>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        for (const auto reach : { XmlReach::wholeDocument, XmlReach::rootElementOnly })
        {
            const auto expected = parseWithJuce (c.text, reach);
            const auto read = parseBytes (c.text, reach);
            EXPECT_TRUE (sameResult (read.get(), expected.get()));
            // isSafeToParse may refuse a text only when JUCE gives nothing for it.
            EXPECT_TRUE (
                isSafeToParse (juce::String::fromUTF8 (c.text.data(), static_cast<int> (c.text.size())), reach) ||
                expected == nullptr);
        }

        // hasElement is checked for the whole-document reach only.
        EXPECT_EQ (parseBytes (c.text) != nullptr, c.hasElement);
    }
}

// The value's "&amp;" references must each decode to one '&', 1600000 characters in all, within
// the deadline. isSafeToParse refuses the text, so JUCE is never given it, but accepts one of
// 20000 references.
TEST (OutsideXml, AValueFullOfReferencesIsReadWholeInLinearTime)
{
    // JUCE given this text would take more than a minute; read here it takes a moment.
    const auto text = valueOfReferences();
    // The text must stay within the byte limit; otherwise it would be refused for its size and the
    // timing would prove nothing.
    ASSERT_LE (text.size(), maxOutsideXmlBytes);
    const auto notesLength = resultWithin ([text] {
        const auto xml = parseBytes (text);
        return xml == nullptr ? -1 : xml->getStringAttribute ("Notes").length();
    });
    ASSERT_TRUE (notesLength.has_value()) << "still parsing after the deadline";
    EXPECT_EQ (*notesLength, 1600000);

    const auto asString = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    EXPECT_FALSE (isSafeToParse (asString)) << "JUCE may not be given it to read itself";
    EXPECT_TRUE (isSafeToParse (juce::String::fromUTF8 (valueOfReferences (20000).c_str()))) << "a short one it may";
}

// maxOutsideXmlDepth + 1 levels are refused for the whole document and by isSafeToParse. Reading
// the root alone still gives <a>, with no children, because its content is not read.
TEST (OutsideXml, NestingDeeperThanTheLimitIsRefusedButTheRootAloneStillReads)
{
    const auto deep = nested (maxOutsideXmlDepth + 1, "x");
    EXPECT_EQ (parseBytes (deep), nullptr);
    EXPECT_FALSE (isSafeToParse (deep));

    const auto root = parseBytes (deep, XmlReach::rootElementOnly);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 0);
}

// Each of these texts must give nullptr; the note beside each gives the reason it is refused.
TEST (OutsideXml, ConstructsJuceMishandlesAreRefused)
{
    const char* const refused[] = {
        "<a><?pi?>text</a>",               // would loop for ever
        "<a>\n<?pi?>\n<!-- c -->text</a>", // the same behind space and a comment
        "<!DOCTYPE a><a/>",                // entities of a document type
        "<a>&unknown;</a>",                // JUCE makes text or elements of such names
        "<a x='&'/>",                      // a bare ampersand
        "<a>&#;</a>",                      // no digits
        "<a>&#x110000;</a>",               // beyond Unicode
        "<a>&#xD800;</a>",                 // a surrogate
        "<a>&#0;</a>",                     // no character at all
        "<a>&#x123456789;</a>",            // more digits than JUCE reads
        "<a><!-- unterminated</a>",        // JUCE reads on from inside the comment
        "<a x='unterminated/>",            // JUCE may read the opening quote as the value
        "<a><![CDATA[unterminated</a>",    // JUCE reports it, after reading to the end
        "<a \xc3\xa9='1'/>",               // JUCE's answer for such a name depends on the locale
        "<a\xc3\xa9/>",                    // the same in the tag name
    };

    for (const auto* text : refused)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parseBytes (text), nullptr);
    }
}

// outsideXmlText replaces broken sequences with the replacement character and stops at a zero
// byte. Per the cases, a three-byte lead with one continuation and then 'z' yields two replacement
// characters and keeps the 'z'; each byte of an overlong form, a surrogate or a value beyond
// U+10FFFF yields one.
TEST (OutsideXml, BrokenUtf8BecomesReplacementCharactersAndTheRestReadsAsWritten)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* text;
    };

    const Case cases[] = {
        { "well-formed text stays", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z",
          "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z" },
        { "a Latin-1 byte", "caf\xe9 noir", "caf\xef\xbf\xbd noir" },
        { "a lead byte cut off by the end", "ab\xf0", "ab\xef\xbf\xbd" },
        { "a lead byte without its continuations", "a\xe2\x82z", "a\xef\xbf\xbd\xef\xbf\xbdz" },
        { "an overlong form", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd" },
        { "a surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "a zero byte ends the text", std::string ("ab\0cd", 5), "ab" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (outsideXmlText (c.bytes.data(), c.bytes.size()).toStdString(), std::string (c.text));
    }

    // A stray byte in a value no longer makes JUCE skip the closing quote and what follows it.
    const std::string preset = "<Program Name=\"Caf\xe9\"><Parameters Gain=\"0.5\"/></Program>";
    // The Latin-1 byte in Name becomes one replacement character, and the closing quote and the
    // Parameters child after it still read.
    const auto read = parseBytes (preset);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("Name"), juce::String (juce::CharPointer_UTF8 ("Caf\xef\xbf\xbd")));
    ASSERT_NE (read->getChildByName ("Parameters"), nullptr);
    EXPECT_EQ (read->getChildByName ("Parameters")->getDoubleAttribute ("Gain"), 0.5);
}

// A text of more than maxOutsideXmlBytes is refused by both parseOutsideXml and outsideXmlText.
TEST (OutsideXml, TextsLongerThanTheLimitAreRefusedBeforeTheyAreRead)
{
    auto text = "<a>" + std::string (maxOutsideXmlBytes, ' ') + "</a>";
    EXPECT_EQ (parseBytes (text), nullptr);
    EXPECT_TRUE (outsideXmlText (text.data(), text.size()).isEmpty());

    // The bytes after a zero byte do not count.
    text[40] = '\0';
    // With a zero byte at offset 40 only the first 40 bytes count, so the same oversized buffer
    // now reads as <a>ok</a> followed by spaces.
    text.replace (0, 10, "<a>ok</a> ");
    const auto read = parseBytes (text);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getAllSubText(), "ok");
}

// Each embedded factory document must read as juce::parseXML reads it, and each child program,
// written out alone, must read back equivalent.
TEST (OutsideXml, TheEmbeddedFactoryDocumentsAndEachFactoryProgramReadAsBefore)
{
    for (const auto* name : { "default.xml", "grain.xml", "tracking.xml", "voice.xml" })
    {
        SCOPED_TRACE (name);
        const auto* text = StringResourceHolder::getInstance()->get (juce::String ("plugin/") + name);
        ASSERT_NE (text, nullptr);
        const auto expected = juce::parseXML (*text);
        ASSERT_NE (expected, nullptr);
        const auto read = parseOutsideXml (*text);
        ASSERT_NE (read, nullptr);
        EXPECT_TRUE (read->isEquivalentTo (expected.get(), false));

        // Each program as a preset file, a state block or a VST chunk carries it.
        for (auto* program : expected->getChildIterator())
        {
            const auto alone = program->toString().toStdString();
            const auto back = parseBytes (alone);
            ASSERT_NE (back, nullptr) << program->getStringAttribute ("Name");
            EXPECT_TRUE (back->isEquivalentTo (program, false)) << program->getStringAttribute ("Name");
        }
    }
}

// Runs 20000 rounds of random texts made from markup pieces, with every even round starting with
// "<r>". For each text isSafeToParse accepts, parseBytes must match juce::parseXML. The whole run
// sits in resultWithin, so a text JUCE hangs on fails the test. -1 reports a mismatch; otherwise
// the count of accepted texts must exceed 1000, so the check cannot pass by refusing almost
// everything.
TEST (OutsideXml, RandomMarkupThatPassesTheCheckNeverHoldsJuceUp)
{
    // Texts strung together from the pieces JUCE's reader treats specially. Whatever the check lets
    // through, JUCE itself must read to its end at once.
    const auto result = resultWithin (
        [] {
            const char* const pieces[] = { "<a>",   "</a>", "<b/>", "<?x?>", "<!--c-->",  "<![CDATA[d]]>",
                                           "t",     " ",    "\n",   "&amp;", "&#x41;",    "&",
                                           "<",     ">",    "\"",   "'",     "=",         " x='1'",
                                           "<a x=", "/",    "<!",   "?>",    "-->",       "\xc3\xa9",
                                           "<?",    "</",   "&#",   ";",     " x='&lt;'", " y=\"a&#x3042;b&amp;\"" };
            // A fixed seed makes every run build the same texts, so a failure repeats.
            std::mt19937 random (1214);
            int accepted = 0;

            for (int round = 0; round < 20000; ++round)
            {
                std::string text = round % 2 == 0 ? "<r>" : "";

                // Each text gets between 1 and 24 pieces.
                for (int k = 0, count = static_cast<int> (random() % 24) + 1; k < count; ++k)
                    text += pieces[random() % std::size (pieces)];

                const auto asString = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));

                // Refused texts are skipped; only what the check lets through is given to JUCE.
                if (! isSafeToParse (asString))
                    continue;

                ++accepted;
                const auto expected = juce::parseXML (asString);

                if (! sameResult (parseBytes (text).get(), expected.get()))
                    return -1;
            }

            return accepted;
        },
        std::chrono::seconds (60));

    ASSERT_TRUE (result.has_value()) << "JUCE was still reading a text the check let through";
    ASSERT_NE (*result, -1) << "the check changed what JUCE reads";
    EXPECT_GT (*result, 1000);
}

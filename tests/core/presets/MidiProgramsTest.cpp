/*
 * Checks the XML form of MidiPrograms: writing a version 2 list in program order, reading version
 * 1 and version 2 lists with their limits, and the result and number of change notifications each
 * read gives. withList wraps a list fragment in a Program element next to an empty Parameters
 * child, and describe flattens the links into one string, so every case compares a single text
 * against the expected links. An empty fragment gives a preset with no list at all.
 */
#include "core/presets/MidiPrograms.h"

#include <gtest/gtest.h>

namespace
{
// Counts broadcasts, so a case can check how many notifications one readXml call sends.
struct ChangeCounter : Broadcaster::Listener
{
    void changed (Broadcaster*) override { ++count; }
    int count = 0;
};

std::unique_ptr<juce::XmlElement> withList (const juce::String& list)
{
    return juce::parseXML ("<Program><Parameters/>" + list + "</Program>");
}

// Lists each linked program from 0 to 127 as "index:name=url", joined by spaces, so an empty list
// gives "" and two lists compare by content; a link at 4 named a with URL u gives "4:a=u".
juce::String describe (const presets::MidiPrograms& programs)
{
    juce::StringArray parts;
    for (int i = 0; i < 128; ++i)
        if (programs.hasLink (i))
            parts.add (juce::String (i) + ":" + programs.getName (i) + "=" + programs.getUrl (i));
    return parts.joinIntoString (" ");
}
} // namespace

TEST (MidiPrograms, WritesVersionTwoInProgramOrder)
{
    presets::MidiPrograms programs;
    juce::XmlElement empty ("Program");
    programs.writeXml (empty);
    // Writing an empty list adds no element at all, not even an empty MIDIProgramChangeList.
    EXPECT_EQ (empty.getNumChildElements(), 0) << "an empty list writes nothing";

    programs.setLink (9, "Nine", "[User]/nine.xml");
    programs.setLink (0, "Zero & co", "[Fact]/1");
    // The expected text holds only 0 and 9, so links outside 0 to 127 are dropped. The links come
    // out in index order although 9 was set first, and the & in the name is escaped.
    programs.setLink (128, "ignored", "[Fact]/2");
    programs.setLink (-1, "ignored", "[Fact]/2");
    juce::XmlElement parent ("Program");
    programs.writeXml (parent);
    EXPECT_EQ (
        parent.getChildByName ("MIDIProgramChangeList")
            ->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<MIDIProgramChangeList Version=\"2\"><Link Index=\"0\"><Name>Zero &amp; co</Name><Url>[Fact]/1</Url></Link>"
        "<Link Index=\"9\"><Name>Nine</Name><Url>[User]/nine.xml</Url></Link></MIDIProgramChangeList>");

    presets::MidiPrograms back;
    // Parsing the written text again checks that a written list reads back to the same links.
    EXPECT_TRUE (back.readXml (*juce::parseXML (parent.toString())));
    EXPECT_EQ (describe (back), describe (programs));
}

TEST (MidiPrograms, ReadsBothVersionsWithTheirLimits)
{
    // A version 1 list gives each program by its position under Links and has 130 entries, two
    // more than the 128 programs. Entry 3 has no name and entry 5 has no URL.
    juce::String v1 = "<MIDIProgramChangeList Application=\"Pellin\" Version=\"1\"><Links>";
    for (int i = 0; i < 130; ++i)
        v1 << "<Program Name=\"" << (i == 3 ? "" : "n" + juce::String (i)) << "\" Url=\""
           << (i == 5 ? "" : "[Fact]/" + juce::String (i)) << "\"/>";
    v1 << "</Links></MIDIProgramChangeList>";

    struct Case
    {
        const char* what;
        juce::String list;
        bool result;
        // When null, the link set up before the read must still be there and be the only one.
        const char* links; // null: unchanged
        int notifications;
    };
    // Every accepted version 2 list sends two notifications, even when reading it fails part way.
    // A missing list or a rejected version sends none and keeps the old link.
    const Case cases[] = {
        { "no list keeps the links", "", true, nullptr, 0 },
        { "version 2",
          "<MIDIProgramChangeList Version=\"2\"><Link "
          "Index=\"4\"><Name>a</Name><Url>u</Url></Link></MIDIProgramChangeList>",
          true, "4:a=u", 2 },
        { "version 2 without name and url links empty texts",
          "<MIDIProgramChangeList Version=\"2\"><Link Index=\"7\"/></MIDIProgramChangeList>", true, "7:=", 2 },
        { "a later link replaces an earlier one",
          "<MIDIProgramChangeList Version=\"2\"><Link Index=\"1\"><Name>a</Name></Link><Link "
          "Index=\"1\"><Name>b</Name></Link></MIDIProgramChangeList>",
          true, "1:b=", 2 },
        { "index 128 stops the reading",
          "<MIDIProgramChangeList Version=\"2\"><Link Index=\"2\"><Name>a</Name><Url>u</Url></Link><Link "
          "Index=\"128\"/><Link Index=\"3\"/></MIDIProgramChangeList>",
          false, "2:a=u", 2 },
        { "missing index", "<MIDIProgramChangeList Version=\"2\"><Link/></MIDIProgramChangeList>", false, "", 2 },
        { "version 3 changes nothing",
          "<MIDIProgramChangeList Version=\"3\"><Link Index=\"1\"/></MIDIProgramChangeList>", false, nullptr, 0 },
        { "no version changes nothing", "<MIDIProgramChangeList><Link Index=\"1\"/></MIDIProgramChangeList>", false,
          nullptr, 0 },
        { "version 1 without Links", "<MIDIProgramChangeList Version=\"1\"/>", false, nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets::MidiPrograms programs;
        // The link at 100 shows whether a read replaced the list: the index 128 and missing index
        // cases return false but still leave only what they read.
        programs.setLink (100, "old", "[Fact]/9");
        ChangeCounter counter;
        programs.addListener (&counter);
        EXPECT_EQ (programs.readXml (*withList (c.list)), c.result);
        EXPECT_EQ (describe (programs), c.links != nullptr ? juce::String (c.links) : "100:old=[Fact]/9");
        EXPECT_EQ (counter.count, c.notifications);
        programs.removeListener (&counter);
    }

    presets::MidiPrograms programs;
    EXPECT_TRUE (programs.readXml (*withList (v1)));
    // Entries 128 and 129 are past the last program and are skipped. Of the 128 read, entries 3
    // and 5 give no link, which leaves 126.
    EXPECT_EQ (programs.getNumLinks(), 126) << "128 positions read, 3 without a name and 5 without a URL";
    EXPECT_FALSE (programs.hasLink (3));
    EXPECT_FALSE (programs.hasLink (5));
    EXPECT_EQ (programs.getName (127), "n127");
    EXPECT_EQ (programs.getUrl (4), "[Fact]/4");
}

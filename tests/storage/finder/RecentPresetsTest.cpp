/*
 * Tests a preset list that keeps the newest entry first, holds no duplicates and is capped at a
 * maximum size. It also tests how the list is saved to and loaded from a juce::PropertySet.
 * Entries are added with add and read back in order through size and get. Saving writes a PRESETS
 * element with one PRESET child per entry. Loading reads that XML form or an older quoted text
 * form, and does nothing when the settings pointer is null.
 */
#include "storage/presets/RecentPresets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies the list into std::strings in index order, so whole lists can be compared and printed by
// gtest in one EXPECT_EQ.
std::vector<std::string> entries (const RecentPresets& recent)
{
    std::vector<std::string> result;
    for (int i = 0; i < recent.size(); ++i)
        result.push_back (recent.get (i).toStdString());
    return result;
}

TEST (RecentPresets, AddKeepsNewestFirstWithinTheMaximum)
{
    struct Case
    {
        int maximum;
        std::vector<const char*> added;
        std::vector<std::string> expected;
    };

    // Entries are added in the listed order and expected newest first. Re-adding an entry moves it
    // to the front instead of duplicating it: z,y,x then y gives y,x,z. With a maximum of 3,
    // adding w then drops the oldest entry, z, giving w,y,x.
    const std::vector<Case> cases {
        { 3, { "z", "y", "x" }, { "x", "y", "z" } },
        { 3, { "z", "y", "x", "y" }, { "y", "x", "z" } },
        { 3, { "z", "y", "x", "y", "w" }, { "w", "y", "x" } },
        { 3, { "a", "A" }, { "A", "a" } }, // case is significant
        { 3, { "a", "a", "a" }, { "a" } },
        { 1, { "a", "b" }, { "b" } },
        { 0, { "a", "b" }, { "b" } }, // a maximum below 1 counts as 1
        { 20,
          { "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
            "12", "13", "14", "15", "16", "17", "18", "19", "20", "21" },
          { "21", "20", "19", "18", "17", "16", "15", "14", "13", "12",
            "11", "10", "9",  "8",  "7",  "6",  "5",  "4",  "3",  "2" } },
    };

    for (const auto& c : cases)
    {
        RecentPresets recent (c.maximum);
        for (const auto* url : c.added)
            recent.add (url);
        // The maximum and the number of added entries identify the failing case in the output.
        EXPECT_EQ (entries (recent), c.expected) << c.maximum << " " << c.added.size();
    }
}

TEST (RecentPresets, SavesAndLoadsThePresetsElement)
{
    juce::PropertySet settings;
    RecentPresets recent (20);
    // Two of the paths contain a comma or a bank program suffix, which the XML attribute form
    // stores as they are.
    for (const auto* url : { "[Fact]/3", "[User]/A/b, c.xml", "[UsBk]/x.xml/2" })
        recent.add (url);
    recent.save (&settings);

    const auto xml = settings.getXmlValue ("RecentPresets");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PRESETS");
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PRESET");
    // The first child is the last entry added, so the saved order is the list order, newest first.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("path"), "[UsBk]/x.xml/2");

    RecentPresets loaded (20);
    loaded.load (&settings);
    EXPECT_EQ (entries (loaded), entries (recent));
}

TEST (RecentPresets, LoadKeepsRoomForOneMoreAndSkipsEmptyPaths)
{
    struct Case
    {
        int maximum;
        int stored;
        int expected;
    };

    // Load keeps at most maximum minus one entries, leaving room for one more add: 20 or 25 stored
    // with a maximum of 20 give 19, while 18 stored give 18. A maximum of 1 keeps none. The empty
    // path written first is skipped, so entry 0 is "[Fact]/1".
    for (const auto& c : { Case { 20, 20, 19 }, Case { 20, 25, 19 }, Case { 20, 19, 19 }, Case { 20, 18, 18 },
                           Case { 3, 3, 2 }, Case { 1, 4, 0 } })
    {
        juce::XmlElement xml ("PRESETS");
        xml.createNewChildElement ("PRESET")->setAttribute ("path", "");
        for (int i = 0; i < c.stored; ++i)
            xml.createNewChildElement ("PRESET")->setAttribute ("path", "[Fact]/" + juce::String (i + 1));

        juce::PropertySet settings;
        settings.setValue ("RecentPresets", &xml);
        RecentPresets recent (c.maximum);
        // Load replaces what the list held: with 18 stored the size stays 18, so "old" is not kept
        // beside them.
        recent.add ("old");
        recent.load (&settings);

        ASSERT_EQ (recent.size(), c.expected) << c.maximum << " " << c.stored;
        if (c.expected > 0)
        {
            EXPECT_EQ (recent.get (0), "[Fact]/1");
        }
    }
}

TEST (RecentPresets, ReadsTheOlderQuotedTextForm)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> expected;
    };

    // In the older form, entries are quoted and separated by commas, and a comma inside quotes
    // stays part of the entry. An empty quoted entry is dropped, and empty text gives an empty
    // list.
    const std::vector<Case> cases {
        { "\"[User]/a, b.xml\",\"[Fact]/2\"", { "[User]/a, b.xml", "[Fact]/2" } },
        { "\"[Fact]/1\"", { "[Fact]/1" } },
        { "", {} },
        { "\"\",\"[Fact]/4\"", { "[Fact]/4" } },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue ("RecentPresets", c.text);
        RecentPresets recent (20);
        recent.load (&settings);
        EXPECT_EQ (entries (recent), c.expected) << c.text;
    }
}

// With a null settings pointer, both calls leave the list as it was.
TEST (RecentPresets, WithoutSettingsLoadAndSaveDoNothing)
{
    RecentPresets recent (5);
    recent.add ("a");
    recent.load (nullptr);
    recent.save (nullptr);
    EXPECT_EQ (entries (recent), (std::vector<std::string> { "a" }));
}
} // namespace

/*
 * Tests the comma-separated text used to store lists in settings, where a comma inside an entry is
 * escaped with a backslash and a backslash is doubled. split reads text with no escapes exactly as
 * the older unescaped form did. join followed by split gives back any list. The settings getters
 * and setters for favourites, preset categories and deleted factory presets go through this form,
 * so names containing commas survive.
 */
#include "storage/library/CommaText.h"
#include "storage/library/TagList.h"
#include "storage/library/URLs.h"
#include "storage/settings/Settings.h"

#include <gtest/gtest.h>

namespace
{
// One stored text and the entries that split must return for it.
struct SplitCase
{
    const char* stored;
    std::vector<std::string> entries;
};

std::vector<std::string> entriesOf (const juce::StringArray& a)
{
    std::vector<std::string> v;
    for (const auto& s : a)
        v.push_back (s.toStdString());
    return v;
}
} // namespace

TEST (CommaText, ListsWrittenBeforeEscapingReadUnchanged)
{
    // Empty text gives no entries, while empty fields between or after commas are kept. Spaces are
    // not trimmed. A backslash followed by neither a comma nor a backslash stays as it is, even at
    // the end.
    const SplitCase cases[] = {
        { "", {} },
        { "a", { "a" } },
        { "[User]/A/x.xml,[Fact]/3", { "[User]/A/x.xml", "[Fact]/3" } },
        { "a,,b", { "a", "", "b" } },
        { "a,", { "a", "" } },
        { " a , b", { " a ", " b" } },
        { "C:\\x,y", { "C:\\x", "y" } }, // a lone backslash stays
        { "end\\", { "end\\" } },
    };

    for (const auto& c : cases)
    {
        // The round-trip check is skipped for texts containing a backslash, because join doubles
        // every backslash and would not give back the stored text.
        EXPECT_EQ (entriesOf (commatext::split (c.stored)), c.entries) << c.stored;
        // Without commas or backslashes inside entries, the stored form is the old one.
        if (! juce::String (c.stored).containsChar ('\\'))
        {
            EXPECT_EQ (commatext::join (commatext::split (c.stored)), juce::String (c.stored)) << c.stored;
        }
    }
}

TEST (CommaText, EntriesWithCommasAndBackslashesSurviveARoundTrip)
{
    const juce::StringArray entries { "[User]/Pads, warm/Soft, slow.xml", "a\\,b", "\\", ",", "", "plain", "x\\\\" };
    const auto stored = commatext::join (entries);
    // Each comma inside an entry becomes backslash-comma, and each backslash becomes two
    // backslashes. The entry a, backslash, comma, b is therefore stored as a, two backslashes,
    // backslash-comma, b. An empty entry leaves two separating commas side by side.
    EXPECT_EQ (stored, "[User]/Pads\\, warm/Soft\\, slow.xml,a\\\\\\,b,\\\\,\\,,,plain,x\\\\\\\\");
    EXPECT_EQ (commatext::split (stored), entries);
}

TEST (CommaText, FavouritesCategoriesAndDeletedPresetsKeepNamesWithCommas)
{
    juce::PropertySet settings;

    URLs favourites;
    favourites.add ("[User]/Pads, warm/Soft, slow.xml");
    favourites.add ("[Fact]/4");
    settings::setFavourites (&settings, favourites);
    const auto readBack = settings::getFavourites (&settings);
    ASSERT_EQ (readBack.size(), 2);
    EXPECT_EQ (readBack.get (0), "[User]/Pads, warm/Soft, slow.xml");
    EXPECT_TRUE (readBack.contains ("[Fact]/4"));

    // Categories are sorted ignoring case, so the added "Dub, Reggae" comes back first, ahead of
    // Echo and Pitch.
    auto tags = TagList::fromText ("Echo,Pitch");
    tags.add ("Dub, Reggae");
    settings::setPresetCategories (&settings, tags);
    const auto categories = settings::getPresetCategories (&settings);
    ASSERT_EQ (categories.size(), 3);
    EXPECT_EQ (categories.get (0), "Dub, Reggae");
    EXPECT_TRUE (categories.contains ("Echo"));

    URLs deleted;
    deleted.add ("[User]/a,b.xml");
    settings::setDeletedFactoryPresets (&settings, deleted);
    EXPECT_EQ (settings::getDeletedFactoryPresets (&settings).get (0), "[User]/a,b.xml");

    // A list stored by an earlier version reads as before.
    settings.setValue ("Favourites", "[Fact]/1,[User]/A/b.xml");
    // A plain comma list without escapes still splits into its two entries.
    const auto old = settings::getFavourites (&settings);
    ASSERT_EQ (old.size(), 2);
    EXPECT_EQ (old.get (1), "[User]/A/b.xml");
}

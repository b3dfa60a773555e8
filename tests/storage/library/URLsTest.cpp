/*
 * Tests a list of URLs that compares entries ignoring case. Parsing comma text drops empty and
 * blank entries and any later duplicate. A StringArray is copied as it is. Add, remove and
 * contains ignore case, next and previous wrap around the ends, and one thread can write the list
 * while another copies it.
 */
#include "storage/library/URLs.h"

#include <gtest/gtest.h>

#include <thread>

TEST (URLs, ParsingDropsEmptyBlankAndLaterDuplicates)
{
    // Empty and blank entries go, and "A" is dropped as a later duplicate of "a", leaving a,b,c.
    const URLs urls (juce::String (",a,,A,b, ,c"));
    EXPECT_EQ (urls.size(), 3);
    EXPECT_EQ (urls.toText(), "a,b,c");
    EXPECT_TRUE (URLs (juce::String()).isEmpty());
}

TEST (URLs, StringArrayIsCopiedUnchanged)
{
    // The StringArray form keeps duplicates and empty entries. get with an index out of range
    // returns an empty string.
    const URLs urls (juce::StringArray ({ "a", "A", "" }));
    EXPECT_EQ (urls.size(), 3);
    EXPECT_EQ (urls.get (1), "A");
    EXPECT_EQ (urls.get (3), "");
    EXPECT_EQ (urls.get (-1), "");
}

TEST (URLs, AddRemoveContainIgnoreCase)
{
    URLs urls (juce::String ("[User]/a.xml"));
    urls.add ("[USER]/A.XML");
    EXPECT_EQ (urls.size(), 1);
    urls.add ("[Fact]/2");
    EXPECT_TRUE (urls.contains ("[fact]/2"));
    // assign replaces the contents, and remove("x") takes out both "x" and "X".
    urls.assign ({ "x", "X", "y" });
    urls.remove ("x");
    EXPECT_EQ (urls.toText(), "y");
    urls.clear();
    EXPECT_FALSE (urls.contains (""));
}

TEST (URLs, NextAndPreviousWrapAround)
{
    const URLs urls (juce::String ("a,b,c"));
    // "B" finds "b" ignoring case. For an absent URL, next is the first entry and previous is the
    // last.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // url, next, previous
        { "a", "b", "c" }, { "b", "c", "a" }, { "c", "a", "b" }, { "B", "c", "a" }, { "absent", "a", "c" },
    };

    for (const auto& [url, next, previous] : cases)
    {
        SCOPED_TRACE (url);
        EXPECT_EQ (urls.getNext (url), next);
        EXPECT_EQ (urls.getPrevious (url), previous);
    }

    // An empty list gives empty results, and a single entry is its own neighbour.
    EXPECT_EQ (URLs().getNext ("a"), "");
    EXPECT_EQ (URLs().getPrevious ("a"), "");
    const URLs single (juce::String ("only"));
    EXPECT_EQ (single.getNext ("only"), "only");
    EXPECT_EQ (single.getPrevious ("only"), "only");
}

TEST (URLs, SharedBetweenThreads)
{
    URLs urls;
    // The writer adds the same 50 URLs over and over while this thread reads the text and copies
    // the list. Duplicates are never added, so no snapshot can hold more than 50.
    std::thread writer ([&urls] {
        for (int i = 0; i < 2000; ++i)
            urls.add ("[User]/" + juce::String (i % 50) + ".xml");
    });

    for (int i = 0; i < 2000; ++i)
    {
        const auto text = urls.toText();
        const URLs copy (urls);
        EXPECT_LE (copy.size(), 50);
        juce::ignoreUnused (text);
    }

    writer.join();
    EXPECT_EQ (urls.size(), 50);
}

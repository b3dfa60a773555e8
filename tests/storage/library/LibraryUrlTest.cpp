/*
 * Tests the helpers for library URLs, which start with a bracketed tag that names the kind of
 * entry, optionally followed by "/" and a path. Each predicate accepts only its own tag, matched
 * exactly and with case, at the very start. Other helpers swap the tag, find the parent folder's
 * URL, split and join path segments, and check names for files and folders.
 */
#include "storage/library/LibraryUrl.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A predicate, a name for trace output, and the one tag the predicate must accept.
struct PredicateCase
{
    const char* name;
    std::function<bool (const juce::String&)> predicate;
    const char* tag;
};

// Eleven distinct tags, so the nested loop below checks every predicate against the ten tags that
// are not its own.
const PredicateCase predicates[] = {
    { "user", filesystem::isUserPreset, "[User]" },
    { "favourites", filesystem::isFavourites, "[Fvrt]" },
    { "recents", filesystem::isRecents, "[Rcnt]" },
    { "factory", filesystem::isFactoryPreset, "[Fact]" },
    { "categories", filesystem::isCategories, "[Ctgr]" },
    { "bank chunk", filesystem::isBankChunkPreset, "[BkCk]" },
    { "user bank", filesystem::isUserBankPreset, "[UsBk]" },
    { "fxp", filesystem::isUserFxpPreset, "[UsFp]" },
    { "fxb", filesystem::isUserFxbPreset, "[UsFb]" },
    { "user partset", filesystem::isUserPartset, "[Part]" },
    { "factory partset", filesystem::isFactoryPartset, "[FPrt]" },
};
} // namespace

TEST (LibraryUrl, EachPredicateAcceptsOnlyItsOwnTagWithCase)
{
    for (const auto& c : predicates)
    {
        SCOPED_TRACE (c.name);
        // The tag is accepted with or without a path after it. It is refused in lower or upper
        // case, after another character, or when the URL is empty.
        EXPECT_TRUE (c.predicate (juce::String (c.tag) + "/A/b.xml"));
        EXPECT_TRUE (c.predicate (c.tag));
        EXPECT_FALSE (c.predicate (juce::String (c.tag).toLowerCase() + "/A/b.xml"));
        EXPECT_FALSE (c.predicate (juce::String (c.tag).toUpperCase() + "/A/b.xml"));
        EXPECT_FALSE (c.predicate ("x" + juce::String (c.tag)));
        EXPECT_FALSE (c.predicate ({}));

        for (const auto& other : predicates)
        {
            if (&other != &c)
            {
                EXPECT_FALSE (c.predicate (juce::String (other.tag) + "/1")) << other.tag;
            }
        }
    }

    // "[Host]" is not in the table, and user presets do not accept it.
    EXPECT_FALSE (filesystem::isUserPreset ("[Host]"));
}

TEST (LibraryUrl, ReplaceTag)
{
    EXPECT_EQ (filesystem::replaceTag ("[User]/Banks/b.xml/2", "[UsBk]"), "[UsBk]/Banks/b.xml/2");
    EXPECT_EQ (filesystem::replaceTag ("[User]", "[UsFp]"), "[UsFp]");
    // Text without a tag gives an empty result instead of a new URL.
    EXPECT_EQ (filesystem::replaceTag ("abc", "[User]"), "");
}

TEST (LibraryUrl, ParentFolderUrl)
{
    // Most URLs lose their last segment. Bank URLs ([UsBk], [UsFb]) lose both the program number
    // and the bank's file name, so "[UsBk]/A/b.xml/3" gives "[UsBk]/A". Bank chunk and user
    // partset URLs give an empty result.
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },
        { "[Fact]/12", "[Fact]" },
        { "[User]/x.xml", "[User]" },
        { "[User]/A/B/x.xml", "[User]/A/B" },
        { "[UsFp]/A/x.fxp", "[UsFp]/A" },
        { "[UsBk]/A/b.xml/3", "[UsBk]/A" },
        { "[UsFb]/x.fxb/0", "[UsFb]" },
        { "[BkCk]/4", "" },
        { "[Part]/Grain/x.xml", "" },
        { "[User]", "[User]" },       // no "/": the cut changes nothing
        { "[UsBk]/b.xml", "[UsBk]" }, // only one "/": the second cut changes nothing
    };

    for (const auto& [url, parent] : cases)
        EXPECT_EQ (filesystem::getParentFolderUrl (url), parent) << url;
}

TEST (LibraryUrl, SplitPathAppendsSegments)
{
    // splitPath appends the tag and each segment to what the array already holds. An empty path
    // adds nothing.
    juce::StringArray segments { "before" };
    filesystem::splitPath ("[User]/A/B", segments);
    EXPECT_EQ (segments, juce::StringArray ({ "before", "[User]", "A", "B" }));

    juce::StringArray none;
    filesystem::splitPath ({}, none);
    EXPECT_TRUE (none.isEmpty());

    EXPECT_EQ (filesystem::joinPath ("[User]/A", "b.xml"), "[User]/A/b.xml");
}

TEST (LibraryUrl, ValidNames)
{
    // Empty names, "." and "..", and names containing a slash, a backslash or a control character
    // (tab, newline, bell, DEL) are refused. A name built from UTF-8 bytes, names with dots, and
    // "..." are allowed.
    const std::pair<juce::String, bool> cases[] = {
        { "My preset", true },
        { juce::String (juce::CharPointer_UTF8 ("\xc3\x9cn\xc3\xaf"
                                                "code")),
          true },
        { "a.b", true },
        { "...", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "a/b", false },
        { "a\\b", false },
        { "tab\there", false },
        { "new\nline", false },
        { juce::String ("bell") + juce::String::charToString (7), false },
        { "del\x7f", false },
    };

    for (const auto& [name, valid] : cases)
        EXPECT_EQ (filesystem::isValidName (name), valid) << name;

    // The label text is checked as a fixed string.
    EXPECT_EQ (filesystem::getShowDirectoryText(), "Show Directory");
}

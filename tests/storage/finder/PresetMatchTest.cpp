/*
 * Checks how search text is split into terms, and the predicate that decides whether one preset
 * passes a term filter or a URL-list filter.
 */
#include "storage/finder/PresetMatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Turns the terms into std::string, so that EXPECT_EQ can compare them with the expected vector
// and print both on failure.
std::vector<std::string> toVector (const juce::StringArray& terms)
{
    std::vector<std::string> result;
    for (const auto& t : terms)
        result.push_back (t.toStdString());
    return result;
}

struct TermsCase
{
    const char* text;
    std::vector<std::string> terms;
};

TEST (SearchTerms, SplitsAtBlanksAndCommasKeepingQuotedTextWhole)
{
    // Blanks and commas both separate terms, and empty terms are dropped. Double quotes hold
    // blanks together and are removed along with outer padding. Single quotes are stripped around
    // a one-word term.
    const std::vector<TermsCase> cases {
        { "echo, \"long tail\"", { "echo", "long tail" } },
        { "echo,\"long tail\"", { "echo", "long tail" } },
        { "a,b,,c", { "a", "b", "c" } },
        { "  spaced   out\tterms\n", { "spaced", "out", "terms" } },
        { "'single'", { "single" } },
        { "\"  padded  \"", { "padded" } },
        { "\"\" , ''", {} },
        { "", {} },
        { ",,,", {} },
        { "\"a, b\" c", { "a  b", "c" } }, // commas count as blanks even inside quotes
        { "\"x y\" z", { "x y", "z" } },
        { "'two words'", { "'two", "words'" } }, // only double quotes hold blanks together
    };

    for (const auto& c : cases)
        EXPECT_EQ (toVector (presetfinder::splitSearchTerms (c.text)), c.terms) << c.text;
}

struct MatchCase
{
    const char* what;
    int filter;
    std::vector<const char*> terms;
    const char* url;
    const char* name;
    const char* tags;
    const char* author;
    bool expected;
};

TEST (PresetMatch, SearchesUrlBaseNameTagsAndAuthorButNeverNotes)
{
    // Filter 1 needs each term to occur, ignoring case, in the URL without its extension, the
    // name, the tags or the author, where different terms may hit different fields. Filter 0
    // accepts everything, and the unknown filter 7 still searches terms. The factory case shows
    // that the URL's tag is searched too.
    const std::vector<MatchCase> cases {
        { "no terms", 1, {}, "[User]/a.xml", "", "", "", true },
        { "name, any case", 1, { "echo" }, "[User]/x.xml", "Big ECHO", "", "", true },
        { "tags", 1, { "tail" }, "[User]/x.xml", "", "Long Tail", "", true },
        { "author", 1, { "ann" }, "[User]/x.xml", "", "", "Joanna", true },
        { "file name in the URL", 1, { "dusty" }, "[User]/Dusty.xml", "", "", "", true },
        { "folder in the URL", 1, { "drums" }, "[User]/Drums/a.xml", "", "", "", true },
        { "the extension is not searched", 1, { "xml" }, "[User]/a.xml", "", "", "", false },
        { "a dot in a folder ends the base there", 1, { "b.c" }, "[User]/b.c/a.xml", "", "", "", true },
        { "factory URL without a dot", 1, { "fact" }, "[Fact]/7", "", "", "", true },
        { "every term must occur", 1, { "echo", "long tail" }, "[User]/x.xml", "Echo", "long tail", "", true },
        { "one term missing", 1, { "echo", "long tail" }, "[User]/x.xml", "Echo", "short", "", false },
        { "terms in different fields", 1, { "echo", "joe" }, "[User]/x.xml", "", "echo", "Joe", true },
        { "unknown filters search terms", 7, { "zzz" }, "[User]/x.xml", "abc", "", "", false },
        { "accept all ignores terms", 0, { "zzz" }, "[User]/x.xml", "abc", "", "", true },
    };

    // An empty URL list, which filters other than the URL-list filter do not consult.
    const URLs none;

    for (const auto& c : cases)
    {
        juce::StringArray terms;
        for (const auto* t : c.terms)
            terms.add (t);

        EXPECT_EQ (presetfinder::matches (c.filter, none, terms, c.url, c.name, c.tags, c.author), c.expected)
            << c.what;
    }
}

TEST (PresetMatch, UrlListFilterComparesIgnoringCase)
{
    const URLs list ("[User]/A/one.xml,[Fact]/3");

    // Filter 2 matches a whole URL from the list, ignoring case. [Fact]/33 fails although [Fact]/3
    // is its prefix, and a term that matches the name does not help in this mode.
    EXPECT_TRUE (presetfinder::matches (2, list, {}, "[user]/a/ONE.xml", "", "", ""));
    EXPECT_TRUE (presetfinder::matches (2, list, {}, "[Fact]/3", "", "", ""));
    EXPECT_FALSE (presetfinder::matches (2, list, {}, "[Fact]/33", "", "", ""));
    EXPECT_FALSE (presetfinder::matches (2, list, { "one" }, "[User]/A/two.xml", "one", "", ""));
}
} // namespace

/*
 * Turns search text into terms and tests one preset against the filter; the terms splitSearchTerms
 * builds are what matches compares, so quote stripping decides what a term must contain.
 */
#include "storage/finder/PresetMatch.h"

namespace presetfinder
{
namespace
{
bool isQuote (juce::juce_wchar c) { return c == '"' || c == '\''; }

juce::String withoutEnclosingQuotes (const juce::String& piece)
{
    // The length check keeps a lone quote from being stripped to nothing; mismatched quotes such
    // as 'abc" are stripped as well.
    if (piece.length() >= 2 && isQuote (piece[0]) && isQuote (piece[piece.length() - 1]))
        return piece.substring (1, piece.length() - 1);

    return piece;
}
} // namespace

juce::StringArray splitSearchTerms (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text.replaceCharacter (',', ' '), true);

    juce::StringArray terms;

    for (const auto& piece : pieces)
    {
        const auto term = withoutEnclosingQuotes (piece.trim()).trim();

        if (term.isNotEmpty())
            terms.add (term);
    }

    return terms;
}

bool matches (int filter, const URLs& urls, const juce::StringArray& terms, const juce::String& url,
              const juce::String& name, const juce::String& tags, const juce::String& author)
{
    if (filter == acceptAll)
        return true;

    if (filter == urlList)
        return urls.contains (url);

    // Only the text from the last dot on is dropped, so "[User]/Pads/Warm.v2.xml" is searched as
    // "[User]/Pads/Warm.v2".
    const auto base = url.containsChar ('.') ? url.upToLastOccurrenceOf (".", false, false) : url;

    for (const auto& term : terms)
        if (! (base.containsIgnoreCase (term) || name.containsIgnoreCase (term) || tags.containsIgnoreCase (term) ||
               author.containsIgnoreCase (term)))
            return false;

    return true;
}
} // namespace presetfinder

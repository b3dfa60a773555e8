#pragma once

#include "storage/library/URLs.h"

#include <juce_core/juce_core.h>

namespace presetfinder
{
/** What a search keeps. */
enum Filter
{
    acceptAll = 0,
    searchTerms = 1,
    urlList = 2
};

/** The terms of a search text: commas count as blanks, the text splits at white space with double
    quoted parts kept whole, each piece loses one pair of enclosing quotes (single or double) and its
    surrounding blanks, and empty pieces are dropped. */
juce::StringArray splitSearchTerms (const juce::String& text);

/** Whether a preset passes the filter: all for acceptAll; for urlList when the list holds the URL
    (ignoring case); otherwise when every term occurs, ignoring case, in the URL without its
    extension, the name, the tags or the author. Notes are never searched. */
bool matches (int filter, const URLs& urls, const juce::StringArray& terms, const juce::String& url,
              const juce::String& name, const juce::String& tags, const juce::String& author);
} // namespace presetfinder

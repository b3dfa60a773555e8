/*
 * split undoes what join writes, except that a list holding one empty entry joins to empty text
 * and reads back as no entries.
 */
#include "storage/library/CommaText.h"

namespace commatext
{
juce::String join (const juce::StringArray& entries)
{
    juce::String text;

    for (int i = 0; i < entries.size(); ++i)
    {
        if (i > 0)
            text << ",";

        // Backslashes are doubled first; escaping commas first would double the backslash just
        // added.
        text << entries[i].replace ("\\", "\\\\").replace (",", "\\,");
    }

    return text;
}

juce::StringArray split (const juce::String& text)
{
    juce::StringArray entries;

    if (text.isEmpty())
        return entries;

    juce::String current;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();

        // For example, a\,b,c splits into "a,b" and "c".
        if (c == '\\' && (*p == ',' || *p == '\\'))
            current << juce::String::charToString (p.getAndAdvance());
        else if (c == ',')
        {
            entries.add (current);
            current.clear();
        }
        else
            current << juce::String::charToString (c);
    }

    // The last entry is kept even when empty, so "a," gives "a" and "".
    entries.add (current);
    return entries;
}
} // namespace commatext

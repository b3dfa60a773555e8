/*
 * Keeps category names in a StringArray that every adding or renaming call re-sorts ignoring case.
 * Parsing from and writing to comma text both go through commatext.
 */
#include "storage/library/TagList.h"

#include "storage/library/CommaText.h"

#include <algorithm>

TagList TagList::fromText (const juce::String& commaText)
{
    TagList list;

    if (commaText.isEmpty())
        return list;

    // The duplicate test is case-sensitive and the blank test trims, but the token is stored
    // untrimmed.
    for (const auto& token : commatext::split (commaText))
        if (token.trim().isNotEmpty() && ! list.tags.contains (token))
            list.tags.add (token);

    list.sort();
    return list;
}

void TagList::sort()
{
    // Stable, so that names equal ignoring case keep the order in which they were given.
    std::stable_sort (tags.begin(), tags.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });
}

void TagList::add (const juce::String& tag)
{
    tags.add (tag);
    sort();
}

// Case is ignored, so removing "Pads" also removes "pads".
void TagList::remove (const juce::String& tag) { tags.removeString (tag, true); }

bool TagList::rename (const juce::String& oldName, const juce::String& newName)
{
    // Equal names succeed even when oldName is absent.
    if (oldName == newName)
        return true;

    if (tags.contains (newName))
        return false;

    const auto index = tags.indexOf (oldName);

    if (index < 0)
        return false;

    tags.set (index, newName);
    sort();
    return true;
}

// Case is ignored here, unlike the duplicate test in rename and fromText.
bool TagList::contains (const juce::String& tag) const { return ! tags.isEmpty() && tags.contains (tag, true); }

juce::String TagList::toText() const { return commatext::join (tags); }

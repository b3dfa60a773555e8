#pragma once

#include <juce_core/juce_core.h>

/** The preset category names, kept sorted ignoring case. Message thread only; no lock. */
class TagList
{
public:
    TagList() = default;

    /** Splits at unescaped commas (see CommaText.h), drops exact duplicates (the first stays), empty and blank entries,
       then sorts ignoring case. */
    static TagList fromText (const juce::String& commaText);

    /** Appends and re-sorts; a duplicate is not refused. */
    void add (const juce::String& tag);

    /** Removes every entry equal to the tag ignoring case. */
    void remove (const juce::String& tag);

    /** Replaces the first entry equal to oldName by newName. True when the names are equal or the
        rename happened; false when an entry already equals newName or oldName is absent. */
    bool rename (const juce::String& oldName, const juce::String& newName);

    bool contains (const juce::String& tag) const;
    int size() const { return tags.size(); }
    juce::String get (int index) const { return tags[index]; }
    bool isEmpty() const { return tags.isEmpty(); }
    juce::String toText() const;

private:
    void sort();

    juce::StringArray tags;
};

#pragma once

#include <juce_core/juce_core.h>

/** A list of library URLs kept in stored order, written as comma-separated text. Safe to share
    between threads: every operation holds the list's recursive lock. */
class URLs
{
public:
    URLs() = default;

    /** Parses comma text (unescaped commas separate, see CommaText.h): order kept, empty and blank entries dropped, later duplicates (ignoring
        case) dropped. */
    explicit URLs (const juce::String& commaText);

    /** An unchanged copy of the entries. */
    explicit URLs (const juce::StringArray& entries);

    URLs (const URLs& other);
    URLs& operator= (const URLs& other);

    void assign (const juce::StringArray& entries);
    int size() const;
    juce::String get (int index) const;
    bool isEmpty() const;
    void add (const juce::String& url);
    void remove (const juce::String& url);
    bool contains (const juce::String& url) const;
    juce::String toText() const;
    void clear();

    /** The entry after the URL, wrapping to the first; the first when the URL is absent. */
    juce::String getNext (const juce::String& url) const;

    /** The entry before the URL, wrapping to the last; the last when the URL is absent. */
    juce::String getPrevious (const juce::String& url) const;

private:
    juce::StringArray copyEntries() const;

    juce::StringArray entries;
    juce::CriticalSection lock;
};

/*
 * Stores library URLs in a StringArray guarded by a CriticalSection that each public call holds
 * for its whole body. Copying reads the other list under that list's own lock first. Comma text
 * goes through commatext for both parsing and writing.
 */
#include "storage/library/URLs.h"

#include "storage/library/CommaText.h"

URLs::URLs (const juce::String& commaText)
{
    for (const auto& token : commatext::split (commaText))
        if (token.trim().isNotEmpty() && ! entries.contains (token, true))
            entries.add (token);
}

// Unlike the comma-text constructor, this one keeps blanks and duplicates.
URLs::URLs (const juce::StringArray& initial) : entries (initial) {}

URLs::URLs (const URLs& other) : entries (other.copyEntries()) {}

URLs& URLs::operator= (const URLs& other)
{
    // The other list is copied under its lock, and that lock is released before this one is taken,
    // so no thread ever holds two lists' locks at once.
    if (this != &other)
        assign (other.copyEntries());

    return *this;
}

juce::StringArray URLs::copyEntries() const
{
    const juce::ScopedLock sl (lock);
    return entries;
}

void URLs::assign (const juce::StringArray& newEntries)
{
    const juce::ScopedLock sl (lock);
    entries = newEntries;
}

int URLs::size() const
{
    const juce::ScopedLock sl (lock);
    return entries.size();
}

juce::String URLs::get (int index) const
{
    const juce::ScopedLock sl (lock);
    return entries[index];
}

bool URLs::isEmpty() const
{
    const juce::ScopedLock sl (lock);
    return entries.isEmpty();
}

void URLs::add (const juce::String& url)
{
    const juce::ScopedLock sl (lock);

    if (! entries.contains (url, true))
        entries.add (url);
}

void URLs::remove (const juce::String& url)
{
    const juce::ScopedLock sl (lock);
    entries.removeString (url, true);
}

bool URLs::contains (const juce::String& url) const
{
    const juce::ScopedLock sl (lock);
    return entries.contains (url, true);
}

juce::String URLs::toText() const
{
    const juce::ScopedLock sl (lock);
    return commatext::join (entries);
}

void URLs::clear()
{
    const juce::ScopedLock sl (lock);
    entries.clear();
}

juce::String URLs::getNext (const juce::String& url) const
{
    const juce::ScopedLock sl (lock);

    if (entries.isEmpty())
        return {};

    // An absent URL gives index -1, so the result is the first entry; with a, b, c, the entry
    // after c is index 3, which wraps to a.
    const auto next = entries.indexOf (url, true) + 1;
    return next < entries.size() ? entries[next] : entries[0];
}

juce::String URLs::getPrevious (const juce::String& url) const
{
    const juce::ScopedLock sl (lock);

    if (entries.isEmpty())
        return {};

    const auto previous = entries.indexOf (url, true) - 1;
    // An absent URL gives -2, so the result is the last entry; before a is -1, which wraps to c.
    return previous < 0 ? entries[entries.size() - 1] : entries[previous];
}

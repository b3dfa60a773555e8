#pragma once

#include <juce_core/juce_core.h>

/**
    The stored form of the comma-separated lists in the settings (favourites, deleted factory
    presets, categories). A comma inside an entry is written as "\," and a backslash as "\\", so a
    preset, folder or category name with a comma stays one entry. Lists written before this form
    hold no backslashes (names cannot contain one), so they read exactly as they always did.
*/
namespace commatext
{
/** The entries as stored text; entries are taken as they are, empty ones included. */
juce::String join (const juce::StringArray& entries);

/** Splits stored text at unescaped commas and undoes the escapes. A backslash before any other
    character, or at the end, is kept as it is. Empty text gives no entries. */
juce::StringArray split (const juce::String& text);
} // namespace commatext

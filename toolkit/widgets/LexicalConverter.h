#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Turns values into texts and texts back into values for the widgets that show and edit them. */
template <typename Value>
class LexicalConverter
{
public:
    virtual ~LexicalConverter() = default;

    virtual juce::String toText (Value value) const = 0;

    /** The value a text stands for, none when the text cannot be read. */
    virtual std::optional<Value> fromText (const juce::String&) const { return std::nullopt; }
};

#pragma once

#include <juce_graphics/juce_graphics.h>

/** Something that takes a row of a properties display: a name and the row it was last given. */
class PropertyObject
{
public:
    explicit PropertyObject (const juce::String& objectName) : name (objectName) {}
    virtual ~PropertyObject() = default;

    const juce::String& getName() const noexcept { return name; }
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }
    void setBounds (juce::Rectangle<int> newBounds) noexcept { bounds = newBounds; }

private:
    juce::String name;
    juce::Rectangle<int> bounds;
};

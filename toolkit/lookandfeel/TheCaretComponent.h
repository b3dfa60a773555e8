#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The text caret of every editor: one unit wide, one unit left of the character position. */
class TheCaretComponent : public juce::CaretComponent
{
public:
    explicit TheCaretComponent (juce::Component* keyFocusOwner);

    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;
};

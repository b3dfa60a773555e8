#pragma once

#include "toolkit/widgets/PushButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A text push button of the editor's header ("New", "A/B", "Save", "Save as..."): its text in the
    palette's text colour, in the palette's hover text colour while the pointer is over it or it
    is pressed, underlined by a bar as wide as the text while the keyboard focus came by Tab.
    Message thread only.
*/
class TopMenuButton : public brel::PushButton
{
public:
    /** The regular typeface at size step 1. */
    explicit TopMenuButton (const juce::String& text);

    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }

    /** The colour the text is drawn in for the current state. */
    juce::Colour getTextColour() const;

    void paint (juce::Graphics& g) override;

private:
    juce::String text;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopMenuButton)
};

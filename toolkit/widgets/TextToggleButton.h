/*
 * Declares TextToggleButton. A map holds one colour pair per combination of button state and
 * toggle state. Setters change a single pair, and a pair never set draws as transparent.
 */
#pragma once

#include "toolkit/widgets/ToggleButton.h"

#include <map>
#include <utility>

namespace brel
{
/** A toggle button drawn as a text over a background, with a colour pair for each combination
    of button state and toggle state. [message thread] */
class TextToggleButton : public ToggleButton
{
public:
    explicit TextToggleButton (const juce::String& text);
    TextToggleButton (const juce::String& onText, const juce::String& offText);

    void setText (const juce::String& onText, const juce::String& offText);
    const juce::String& getOnText() const noexcept { return onText; }
    const juce::String& getOffText() const noexcept { return offText; }

    void setFont (const juce::Font& newFont);
    void setJustification (juce::Justification j);

    void setTextColour (bool toggleState, State buttonState, juce::Colour c);
    void setBackgroundColour (bool toggleState, State buttonState, juce::Colour c);
    void setColours (bool toggleState, State buttonState, juce::Colour text, juce::Colour background);

    void paint (juce::Graphics& g) override;

private:
    // Both colours start transparent, so an unset combination paints no background and invisible
    // text.
    struct Colours
    {
        juce::Colour text { juce::Colours::transparentBlack };
        juce::Colour background { juce::Colours::transparentBlack };
    };

    // Non-const, because a lookup inserts a default pair.
    Colours& entry (State buttonState, bool toggleState);

    juce::String onText, offText;
    juce::Font font;
    juce::Justification justification { juce::Justification::centred };
    // The key is ordered as (button state, toggle state), while the public setters take the toggle
    // state first.
    std::map<std::pair<int, bool>, Colours> colours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextToggleButton)
};
} // namespace brel

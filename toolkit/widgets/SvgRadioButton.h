#pragma once

#include "toolkit/widgets/RadioButton.h"

#include <map>
#include <memory>
#include <utility>

namespace brel
{
/** A radio button drawn as one drawable and background per button state and selection.
    [message thread] */
class SvgRadioButton : public RadioButton
{
public:
    SvgRadioButton (int groupId, int value);
    SvgRadioButton (int groupId, int value, const juce::String& svgPath);

    /** Unselected icons in palette 11, 12 under the pointer or pressed; selected ones in 9. */
    void setSvg (const juce::String& svgPath);

    void setDrawable (bool isSelected, State buttonState, std::unique_ptr<juce::Drawable> drawable,
                      juce::Colour background = juce::Colours::transparentBlack);
    juce::Drawable* getDrawable (bool isSelected, State buttonState) const;

    void setInset (float newInset);

    void paint (juce::Graphics& g) override;

private:
    struct Entry
    {
        std::unique_ptr<juce::Drawable> drawable;
        juce::Colour background;
    };

    std::map<std::pair<int, bool>, Entry> entries;
    float inset = 3.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgRadioButton)
};
} // namespace brel

#pragma once

#include "toolkit/widgets/ToggleButton.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace brel
{
/** A toggle button drawn as one drawable per button state and toggle state. [message thread] */
class SvgToggleButton : public ToggleButton
{
public:
    SvgToggleButton() = default;
    explicit SvgToggleButton (const juce::String& svgPath, std::optional<juce::Colour> onColour = std::nullopt,
                              std::optional<juce::Colour> offColour = std::nullopt);
    SvgToggleButton (const juce::String& onPath, const juce::String& offPath,
                     std::optional<juce::Colour> onColour = std::nullopt,
                     std::optional<juce::Colour> offColour = std::nullopt);

    /** On icons in the on colour (palette 9 by default), 8 darker under the pointer; off icons in
        the off colour (palette 11 by default), 8 lighter under the pointer. */
    void setSvgs (const juce::String& onPath, const juce::String& offPath,
                  std::optional<juce::Colour> onColour = std::nullopt,
                  std::optional<juce::Colour> offColour = std::nullopt);

    void setDrawable (bool toggleState, State buttonState, std::unique_ptr<juce::Drawable> drawable);
    juce::Drawable* getDrawable (bool toggleState, State buttonState) const;

    void setInset (float newInset);

    void paint (juce::Graphics& g) override;

private:
    std::map<std::pair<int, bool>, std::unique_ptr<juce::Drawable>> drawables;
    float inset = 3.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgToggleButton)
};
} // namespace brel

#pragma once

#include "toolkit/widgets/PushButton.h"

#include <array>
#include <memory>
#include <optional>

namespace brel
{
/** A push button drawn as one drawable per button state, usually recoloured copies of one
    packaged SVG icon. [message thread] */
class SvgPushButton : public PushButton
{
public:
    SvgPushButton() = default;
    explicit SvgPushButton (const juce::String& svgPath, std::optional<juce::Colour> normalColour = std::nullopt,
                            std::optional<juce::Colour> overColour = std::nullopt);

    /** Normal and down in the normal colour (palette 9 by default), over in the over colour
        (by default the normal colour 32 darker per channel). */
    void setSvg (const juce::String& svgPath, std::optional<juce::Colour> normalColour = std::nullopt,
                 std::optional<juce::Colour> overColour = std::nullopt);

    void setDrawable (State state, std::unique_ptr<juce::Drawable> drawable);
    juce::Drawable* getDrawable (State state) const;

    void setInset (float newInset);
    float getInset() const noexcept { return inset; }

    void paint (juce::Graphics& g) override;

private:
    std::array<std::unique_ptr<juce::Drawable>, 3> drawables;
    float inset = 3.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgPushButton)
};

/** The colour with red, green and blue each moved by delta and kept within 0 to 255. */
juce::Colour shiftChannels (juce::Colour colour, int delta);

/** The local bounds shrunk by the inset on every side. */
juce::Rectangle<float> insetArea (const juce::Component& component, float inset);
} // namespace brel

#include "editor/frame/TopMenuButton.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

#include <algorithm>

namespace
{
constexpr float minimumHorizontalScale = 0.7f;
}

TopMenuButton::TopMenuButton (const juce::String& buttonText)
    : text (buttonText), font (FontHolder::getInstance()->getRegularTypeface().withHeight (getFontSize (1)))
{}

juce::Colour TopMenuButton::getTextColour() const
{
    const auto shown = getState();
    return theme::colour (shown == over || shown == down ? 6u : 5u);
}

void TopMenuButton::paint (juce::Graphics& g)
{
    g.setColour (getTextColour());
    g.setFont (font);
    // The header's fixed slots are a little narrower than some texts in the packaged font; a text
    // squeezed slightly reads better than one missing its last glyph.
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1, minimumHorizontalScale);

    if (isShowingFocus())
    {
        const auto textWidth = std::min (font.getStringWidthFloat (text), static_cast<float> (getWidth()));
        g.setColour (theme::colour (3));
        g.fillRect (juce::Rectangle<float> ((static_cast<float> (getWidth()) - textWidth) * 0.5f,
                                            static_cast<float> (getHeight() - 2), textWidth, 1.0f));
    }
}

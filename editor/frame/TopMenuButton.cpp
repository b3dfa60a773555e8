#include "editor/frame/TopMenuButton.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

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
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);

    if (isShowingFocus())
    {
        const auto textWidth = font.getStringWidthFloat (text);
        g.setColour (theme::colour (3));
        g.fillRect (juce::Rectangle<float> ((static_cast<float> (getWidth()) - textWidth) * 0.5f,
                                            static_cast<float> (getHeight() - 2), textWidth, 1.0f));
    }
}

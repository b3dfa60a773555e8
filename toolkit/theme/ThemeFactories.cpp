#include "toolkit/theme/ThemeFactories.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

namespace theme
{
namespace
{
juce::Label* makeLabel (const juce::String& text, const juce::Font& font)
{
    auto* label = new juce::Label (text, text);
    label->setMinimumHorizontalScale (1.0f);
    label->setBorderSize ({ 0, 0, 0, 0 });
    label->setFont (font);
    return label;
}
} // namespace

juce::Label* createCaptionLabel (const juce::String& text, int sizeStep)
{
    return makeLabel (text, boldFont (getFontSize (sizeStep)));
}

juce::Label* createLabel (const juce::String& text)
{
    return makeLabel (text, regularFont (FontHolder::defaultHeight));
}
} // namespace theme

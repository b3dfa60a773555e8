/*
 * Makes the house buttons and labels as new objects that the caller must own. Each icon button is
 * a brel::SvgPushButton on a packaged SVG path, drawn in palette 9 and 10. Every label goes
 * through makeLabel.
 */
#include "toolkit/theme/ThemeFactories.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/SvgPushButton.h"

namespace theme
{
namespace
{
juce::Label* makeLabel (const juce::String& text, const juce::Font& font)
{
    // The text also becomes the component's name.
    auto* label = new juce::Label (text, text);
    label->setMinimumHorizontalScale (1.0f);
    label->setBorderSize ({ 0, 0, 0, 0 });
    label->setFont (font);
    return label;
}

brel::SvgPushButton* makeIconButton (const char* svgPath)
{
    return new brel::SvgPushButton (svgPath, colour (9), colour (10));
}
} // namespace

brel::SvgPushButton* createAddButton() { return makeIconButton ("framework/add.svg"); }
brel::SvgPushButton* createRemoveButton() { return makeIconButton ("framework/remove.svg"); }
brel::SvgPushButton* createFullAddButton() { return makeIconButton ("framework/full-add.svg"); }
brel::SvgPushButton* createCloseButton() { return makeIconButton ("framework/close.svg"); }
brel::SvgPushButton* createFullCloseButton() { return makeIconButton ("framework/full-close.svg"); }

juce::Label* createCaptionLabel (const juce::String& text, int sizeStep)
{
    return makeLabel (text, boldFont (getFontSize (sizeStep)));
}

juce::Label* createLabel (const juce::String& text)
{
    // The regular height is FontHolder's default rather than a size step.
    return makeLabel (text, regularFont (FontHolder::defaultHeight));
}
} // namespace theme

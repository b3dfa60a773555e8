#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brel
{
class SvgPushButton;
}

namespace theme
{
/** Icon push buttons for add, remove and close actions, in palette 9 with palette 10 under the
    mouse; the caller owns each. [message thread] */
brel::SvgPushButton* createAddButton();
brel::SvgPushButton* createRemoveButton();
brel::SvgPushButton* createFullAddButton();
brel::SvgPushButton* createCloseButton();
brel::SvgPushButton* createFullCloseButton();

/** A caption in the bold typeface at the height of the size step, never squeezed and without a
    border; the caller owns it. */
juce::Label* createCaptionLabel (const juce::String& text, int sizeStep);

/** The same label in the regular font of height 14.5. */
juce::Label* createLabel (const juce::String& text);
} // namespace theme

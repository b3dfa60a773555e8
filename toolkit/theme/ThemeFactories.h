#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace theme
{
/** A caption in the bold typeface at the height of the size step, never squeezed and without a
    border; the caller owns it. */
juce::Label* createCaptionLabel (const juce::String& text, int sizeStep);

/** The same label in the regular font of height 14.5. */
juce::Label* createLabel (const juce::String& text);
} // namespace theme

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The image that follows the pointer while presets are dragged: the text in white bold letters
    on a blue pill, set below and right of the top-left corner so that the pointer does not hide
    it. [message thread] */
juce::Image createDragBadge (const juce::String& text, float scale);

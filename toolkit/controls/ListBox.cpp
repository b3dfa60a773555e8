/*
 * Keeps `focused` up to date by listening to every desktop focus change. It repaints only when
 * focus moves into the list or its children, or out of them.
 */
#include "toolkit/controls/ListBox.h"

namespace wex
{
ListBox::ListBox (const juce::String& name, juce::ListBoxModel* listModel) : juce::ListBox (name, listModel)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

// The listener must come off the desktop before this object dies, or later focus changes would
// reach a destroyed object.
ListBox::~ListBox() { juce::Desktop::getInstance().removeFocusChangeListener (this); }

void ListBox::globalFocusChanged (juce::Component*)
{
    const auto nowFocused = hasKeyboardFocus (true);

    if (nowFocused != focused)
    {
        focused = nowFocused;
        repaint();
    }
}
} // namespace wex

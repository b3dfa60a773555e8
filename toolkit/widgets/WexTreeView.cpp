/*
 * Registers with the desktop for focus changes and unregisters in the destructor, repainting only
 * when focus on it or a child flips.
 */
#include "toolkit/widgets/WexTreeView.h"

WexTreeView::WexTreeView() : juce::TreeView (juce::String())
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

WexTreeView::~WexTreeView() { juce::Desktop::getInstance().removeFocusChangeListener (this); }

void WexTreeView::globalFocusChanged (juce::Component*)
{
    const auto now = hasKeyboardFocus (true);

    if (now == hasFocus)
        return;

    hasFocus = now;
    repaint();
}

// Fills with the tree's background colour.
void WexTreeView::paint (juce::Graphics& g) { g.fillAll (findColour (juce::TreeView::backgroundColourId)); }

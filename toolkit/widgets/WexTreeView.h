#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tree view every tree of the user interface uses. It repaints when the keyboard focus
    enters or leaves it, so that its rows can show their selection in the focused or unfocused
    colour. [message thread] */
class WexTreeView : public juce::TreeView, private juce::FocusChangeListener
{
public:
    WexTreeView();
    ~WexTreeView() override;

    /** The focus state the tree last repainted for: whether it or a child has the focus. */
    bool isDrawnFocused() const noexcept { return hasFocus; }

    void paint (juce::Graphics& g) override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    bool hasFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexTreeView)
};

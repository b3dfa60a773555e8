#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wex
{
/** A list box that knows whether the keyboard focus is inside it, so that subclasses can draw a
    focus outline. It repaints once when the focus enters and once when it leaves. */
class ListBox : public juce::ListBox, public juce::FocusChangeListener
{
public:
    ListBox (const juce::String& name, juce::ListBoxModel* listModel);
    ~ListBox() override;

    void globalFocusChanged (juce::Component* focusedComponent) override;

protected:
    bool focused = false;
};
} // namespace wex

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Remembers which component inside a component holds the keyboard focus and, when it goes away,
    gives the focus back to the component with the same ID; the components between may have been
    rebuilt meanwhile. */
class FocusRestorer
{
public:
    explicit FocusRestorer (juce::Component& root);
    ~FocusRestorer();

    FocusRestorer (const FocusRestorer&) = delete;
    FocusRestorer& operator= (const FocusRestorer&) = delete;

private:
    juce::Component::SafePointer<juce::Component> root;
    juce::String focusedId;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The product editor's body: the plain area behind the panels and widgets of the editor. It only
    holds children, which it owns: its destructor deletes every child still attached. The product
    editor sizes it when the editor is resized. Message thread only.
*/
class UiBody : public juce::Component
{
public:
    UiBody() = default;
    ~UiBody() override;

    UiBody (const UiBody&) = delete;
    UiBody& operator= (const UiBody&) = delete;
};

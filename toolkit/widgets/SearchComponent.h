#pragma once

#include "toolkit/widgets/ListenerVector.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <memory>

/** The pill-shaped search field: a borderless text editor followed by a magnifier button. Every
    edit and the keys Return, Escape, Up and Down become notifications, so that a list beside it
    can filter and move its selection while the field keeps the focus. [message thread] */
class SearchComponent : public juce::Component, private juce::TextEditor::Listener, private brel::PushButton::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void searchTextChanged (SearchComponent*, const juce::String&) {}
        virtual void searchUpKey (SearchComponent*) {}
        virtual void searchDownKey (SearchComponent*) {}
        virtual void searchReturnKey (SearchComponent*) {}
        virtual void searchEscapeKey (SearchComponent*) {}
        virtual void searchButtonClicked (SearchComponent*) {}
    };

    /** The field's editor: Up and Down go to the field's listeners, whatever modifiers are held. */
    class SpecialTextEditor : public juce::TextEditor
    {
    public:
        explicit SpecialTextEditor (SearchComponent& owner);
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        SearchComponent& owner;
    };

    SearchComponent();
    ~SearchComponent() override;

    juce::String getText() const;

    /** Sets the text (the change notification follows from the editor's message) and gives the
        editor the keyboard focus. */
    void setText (const juce::String& text);

    void setEscapeAndReturnKeysConsumed (bool consumed);

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    SpecialTextEditor& getEditor() noexcept { return *editor; }
    brel::SvgPushButton& getButton() noexcept { return *button; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void pushButtonClicked (brel::PushButton*) override;

    std::unique_ptr<SpecialTextEditor> editor;
    ListenerVector<Listener> listeners;
    std::unique_ptr<brel::SvgPushButton> button;
    juce::Colour fillColour, ringColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchComponent)
};

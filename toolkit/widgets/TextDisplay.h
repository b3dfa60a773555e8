/*
 * Declares TextDisplay and its listener interface. The text and placeholder, together with the
 * multi-line flag, decide which paint path runs. The scroll bar and the editor are owned children
 * that exist only while they are needed. Focus on the modal editor sets the order: showEditor
 * opens it, and hideEditor, or the destructor, ends the modal state.
 */
#pragma once

#include "toolkit/widgets/ListenerVector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A text label that can word-wrap with a scroll bar and be edited in place. While the editor is
    open the display is modal, so the first click elsewhere commits. [message thread] */
class TextDisplay : public juce::Component, private juce::ScrollBar::Listener, private juce::TextEditor::Listener
{
public:
    /* Called only when an edit is committed with text different from before; setText never calls
       it. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void textDisplayChanged (TextDisplay*, const juce::String& newText) = 0;
    };

    TextDisplay();
    ~TextDisplay() override;

    /** Sets the text silently. */
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** The text shown while the text is empty. */
    void setEmptyText (const juce::String& newText);
    /* Returns the placeholder while the text is empty. */
    const juce::String& getDisplayedText() const noexcept { return text.isEmpty() ? emptyText : text; }

    void setFont (const juce::Font& f);
    void setJustification (juce::Justification j);
    void setIndents (int left, int top);

    /** Takes effect at the next layout update. */
    void setMultiLine (bool m) noexcept { multiLine = m; }
    bool isMultiLine() const noexcept { return multiLine; }

    void setTextColour (juce::Colour c);
    void setBackgroundColour (juce::Colour c);
    void setScrollBarAllowed (bool allowed);

    juce::Rectangle<int> getTextArea() const;
    int getSingleLineOffset() const;
    void updateLayout();

    /* Null in single-line mode, when the text fits, or when bars are not allowed. */
    juce::ScrollBar* getScrollBar() const noexcept { return scrollBar.get(); }
    /* Null whenever no edit is under way. */
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

    void showEditor();
    void hideEditor (bool commit);

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void handleCommandMessage (int commandId) override;
    void inputAttemptWhenModal() override;

    /* Posted by showEditor so that handleCommandMessage selects the editor's text. */
    static constexpr int selectAllCommand = 4096;

private:
    void scrollBarMoved (juce::ScrollBar*, double) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    void layOutGlyphs (float maxWidth);

    ListenerVector<Listener> listeners;
    juce::Font font;
    /* Used only by single-line drawing; multi-line glyphs are always left-aligned. */
    juce::Justification justification { juce::Justification::centredLeft };
    juce::Colour textColour { 0xff323232 };
    juce::Colour backgroundColour { juce::Colours::transparentBlack };
    /* In pixels. leftIndent applies in both modes; topIndent applies only in multi-line mode and
       to the editor. */
    int leftIndent = 4, topIndent = 3;
    juce::String text, emptyText;
    bool multiLine = false;
    std::unique_ptr<juce::ScrollBar> scrollBar;
    /* Holds component coordinates and is valid only after a multi-line updateLayout. */
    juce::GlyphArrangement glyphs;
    bool scrollBarAllowed = true;
    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDisplay)
};

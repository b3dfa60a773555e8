#include "editor/text/InlineEditor.h"

#include "storage/packages/FontHolder.h"

class InlineEditor::Contents final : public juce::Component, public juce::TextEditor::Listener
{
public:
    explicit Contents (InlineEditor& editorOwner) : owner (editorOwner)
    {
        textEditor = std::make_unique<juce::TextEditor> (juce::String(), 0);
    }

    ~Contents() override
    {
        // The text editor is deleted before the component base, so that no late callback of it can
        // reach a half-destroyed popup.
        textEditor->removeListener (this);
        textEditor.reset();
    }

    juce::TextEditor& getTextEditor() noexcept { return *textEditor; }

    void resized() override { textEditor->setBounds (getLocalBounds()); }

    void inputAttemptWhenModal() override
    {
        if (textEditor != nullptr)
            owner.close (true); // deletes this popup; nothing may follow
    }

    void textEditorReturnKeyPressed (juce::TextEditor&) override { owner.close (true); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { owner.close (false); }
    void textEditorFocusLost (juce::TextEditor&) override { owner.close (true); }

private:
    InlineEditor& owner;
    std::unique_ptr<juce::TextEditor> textEditor;
};

InlineEditor::InlineEditor (Listener* l) : listener (l) {}

InlineEditor::~InlineEditor()
{
    if (contents != nullptr && contents->isCurrentlyModal (false))
        contents->exitModalState (0);

    contents.reset();
}

void InlineEditor::show (const juce::String& text, juce::Rectangle<int> area, bool multiLine, juce::Component* parent,
                         bool selectAll, const Options& options)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A popup without a parent would float nowhere, modal and unreachable by the mouse.
    if (parent == nullptr)
        return;

    // The earlier popup goes silently; its late focus-loss message finds no text editor.
    if (auto previous = std::move (contents))
    {
        if (previous->isCurrentlyModal (false))
            previous->exitModalState (0);

        previous.reset();
    }

    initialText = text;

    auto popup = std::make_unique<Contents> (*this);
    popup->setAlwaysOnTop (true);

    auto& editor = popup->getTextEditor();
    editor.getProperties().set ("has-no-highlight", true);

    parent->addAndMakeVisible (*popup);

    popup->setBounds (area);
    popup->addAndMakeVisible (editor);

    if (options.textColour)
        editor.setColour (juce::TextEditor::textColourId, *options.textColour);

    if (options.backgroundColour)
        editor.setColour (juce::TextEditor::backgroundColourId, *options.backgroundColour);

    if (options.justification)
        editor.setJustification (*options.justification);

    editor.setFont (options.font ? *options.font : FontHolder::getInstance()->getRegularTypeface());

    if (options.allowedCharacters)
        editor.setInputRestrictions (options.maxLength.value_or (0), *options.allowedCharacters);
    else if (options.maxLength)
        editor.setInputRestrictions (*options.maxLength);

    editor.setMultiLine (multiLine, true);
    editor.setText (text, false);
    editor.addListener (popup.get());

    contents = std::move (popup);

    editor.grabKeyboardFocus();
    editor.setPopupMenuEnabled (false);
    editor.setBorder (juce::BorderSize<int> (0));

    if (selectAll)
        editor.setHighlightedRegion ({ 0, editor.getTotalNumChars() });

    editor.setBounds (contents->getLocalBounds());
    contents->repaint();
    contents->enterModalState (false, nullptr, false);
    editor.grabKeyboardFocus();
}

void InlineEditor::close (bool commit)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (contents == nullptr)
        return;

    // Detached first: the report may reopen this editor, close it again (focus moves as the popup
    // goes) or delete the owner together with this object.
    auto closing = std::move (contents);
    const auto text = closing->getTextEditor().getText();
    const auto changed = commit && text != initialText;

    if (listener != nullptr)
        listener->textEntered (this, changed, text);

    if (closing->isCurrentlyModal (false))
        closing->exitModalState (0);

    closing.reset();
}

juce::TextEditor* InlineEditor::getTextEditor() const noexcept
{
    return contents != nullptr ? &contents->getTextEditor() : nullptr;
}

bool InlineEditor::isEditing() const noexcept { return contents != nullptr && contents->isCurrentlyModal (true); }

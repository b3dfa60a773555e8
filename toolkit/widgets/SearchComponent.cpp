/*
 * Builds the search field from a borderless text editor and a magnifier button laid out inside a
 * pill that this component paints itself. The editor's key, text and Return/Escape messages and
 * the button's click all come back here and go out as one set of notifications to this component's
 * listeners. Up and Down are taken in the editor subclass before the editor's own handling, so a
 * list beside the field can move its selection while the caret stays put. The ring that shows the
 * focus depends on repaints when the focus moves among the children.
 */
#include "toolkit/widgets/SearchComponent.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"

SearchComponent::SpecialTextEditor::SpecialTextEditor (SearchComponent& o) : juce::TextEditor ({}, 0), owner (o) {}

bool SearchComponent::SpecialTextEditor::keyPressed (const juce::KeyPress& key)
{
    // Up and Down move the selection of the list beside the field, never the caret.
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        owner.listeners.call (&SearchComponent::Listener::searchUpKey, &owner);
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        owner.listeners.call (&SearchComponent::Listener::searchDownKey, &owner);
        return true;
    }

    // Every other key keeps the editor's own handling, including Return and Escape, which come
    // back here through the editor listener.
    return juce::TextEditor::keyPressed (key);
}

SearchComponent::SearchComponent()
{
    editor = std::make_unique<SpecialTextEditor> (*this);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);

    button = std::make_unique<brel::SvgPushButton>();

    // The fill and ring colours are read from the look and feel once, here.
    fillColour = getLookAndFeel().findColour (juce::TextEditor::backgroundColourId);
    ringColour = getLookAndFeel().findColour (juce::TextEditor::focusedOutlineColourId);

    editor->setFont (FontHolder::getInstance()->getRegularTypeface());
    editor->addListener (this);
    editor->setIndents (5, 3);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // The pill and its ring are painted by this component, so the editor's own outlines are made
    // transparent.
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (*editor);

    button->setInset (0.0f);
    // Normal uses palette 9; over and down share palette 10.
    button->setDrawable (brel::Button::normal, gfx::loadIcon ("framework/search.svg", theme::colour (9)));
    button->setDrawable (brel::Button::over, gfx::loadIcon ("framework/search.svg", theme::colour (10)));
    button->setDrawable (brel::Button::down, gfx::loadIcon ("framework/search.svg", theme::colour (10)));
    // Without focus of its own, a click on the button does not take the keyboard focus from the
    // editor.
    button->setWantsKeyboardFocus (false);
    button->addListener (this);
    addAndMakeVisible (*button);
}

SearchComponent::~SearchComponent()
{
    // Unhooks from both children, then destroys them in a set order rather than leaving it to
    // member destruction order.
    button->removeListener (this);
    editor->removeListener (this);
    button.reset();
    editor.reset();
}

juce::String SearchComponent::getText() const { return editor->getText(); }

void SearchComponent::setText (const juce::String& text)
{
    // Passing true makes the editor send its change message, which reaches textEditorTextChanged
    // and so this component's listeners.
    editor->setText (text, true);
    editor->grabKeyboardFocus();
}

void SearchComponent::setEscapeAndReturnKeysConsumed (bool consumed)
{
    editor->setEscapeAndReturnKeysConsumed (consumed);
}

void SearchComponent::paint (juce::Graphics& g)
{
    // A corner radius of half the height makes both ends of the pill semicircular.
    const auto r = static_cast<float> (getHeight()) / 2.0f;

    // Passing true counts focus held by the editor, so the ring shows while typing;
    // focusOfChildComponentChanged repaints when that focus changes.
    if (hasKeyboardFocus (true))
    {
        g.setColour (ringColour);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), r);
    }

    g.setColour (fillColour);
    // The fill is drawn 1 pixel in from the edge, so the ring shows as a 1-pixel border.
    g.fillRoundedRectangle (getLocalBounds().reduced (1).toFloat(), r);
}

void SearchComponent::resized()
{
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    // Both children sit between the rounded ends, 1 pixel in from top and bottom, and the button
    // is five eighths of the inner height wide; for example, 200 by 24 gives r 12, inner 176, e 22
    // and f 13, so the editor is 163 wide at x 12 and the button 13 wide at x 175.
    const auto r = h / 2;
    const auto inner = juce::jmax (0, w - 2 * r);
    auto e = h - 2;
    auto f = 0;

    // At a height of 2 or less there is no room, and both children get zero height while the
    // button also gets zero width.
    if (e <= 0)
        e = 0;
    else
        f = juce::jmin (inner, (5 * e) / 8);

    editor->setBounds (x + r, y + 1, inner - f, e);
    button->setBounds (x + r + inner - f, y + 1, f, e);
}

void SearchComponent::focusOfChildComponentChanged (FocusChangeType) { repaint(); }

void SearchComponent::textEditorTextChanged (juce::TextEditor&)
{
    // Listeners get the whole current text with each change.
    listeners.call (&Listener::searchTextChanged, this, editor->getText());
}

void SearchComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    listeners.call (&Listener::searchReturnKey, this);
}

void SearchComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    listeners.call (&Listener::searchEscapeKey, this);
}

void SearchComponent::pushButtonClicked (brel::PushButton*) { listeners.call (&Listener::searchButtonClicked, this); }

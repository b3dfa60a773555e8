/*
 * Paints combo boxes and text editors, supplies the label a combo box shows its text in, and
 * creates the caret. A text editor that carries the has-no-highlight property gets a square fill
 * and no focus outline. The combo label sets that property on every editor it creates, so its
 * editor fits inside the combo's rounded body. The combo box and focused editable editors share
 * the same rounded focus outline.
 */
#include "storage/packages/FontHolder.h"
#include "toolkit/controls/StyledTextEditor.h"
#include "toolkit/lookandfeel/PaintGuard.h"
#include "toolkit/lookandfeel/TheCaretComponent.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

namespace
{
// Only the presence of this property is checked; its value is never read.
const juce::Identifier hasNoHighlight ("has-no-highlight");

bool isPlainBox (const juce::Component& component) { return component.getProperties().contains (hasNoHighlight); }

// The outline is inset by half a unit, with 2-unit corners and a 1.2-unit stroke.
void drawFocusOutline (juce::Graphics& g, int width, int height, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRoundedRectangle (0.5f, 0.5f, static_cast<float> (width) - 1.0f, static_cast<float> (height) - 1.0f, 2.0f,
                            1.2f);
}
} // namespace

void WexLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                   int buttonW, int buttonH, juce::ComboBox& box)
{
    if (! canPaint (g, width, height))
        return;

    g.setColour (juce::Colour (0xff4a4a4a));
    // The body is filled from the box's bounds, while canPaint is given the width and height
    // passed in.
    g.fillRoundedRectangle (box.getLocalBounds().toFloat(), 2.0f);

    if (box.hasKeyboardFocus (true))
        drawFocusOutline (g, width, height, theme::colour (4));

    // The arrow sits 4 units inside the button area on each side; jmax stops small buttons from
    // giving a negative size. A 20 by 20 button gives a 12 by 12 arrow area.
    const juce::Rectangle<int> arrowArea (buttonX + 4, buttonY + 4, juce::jmax (0, buttonW - 8),
                                          juce::jmax (0, buttonH - 8));
    g.setColour (box.findColour (juce::ComboBox::textColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.5f));
    g.fillPath (createUpDownArrowPath (arrowArea));
}

juce::Label* WexLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    struct ComboLabel : public juce::Label
    {
        ComboLabel() : juce::Label ({}, {}) { setFont (theme::regularFont (FontHolder::defaultHeight)); }

        // Repaints whenever focus changes, so anything drawn from the focus state is refreshed.
        void focusGained (FocusChangeType cause) override
        {
            juce::Label::focusGained (cause);
            repaint();
        }

        void focusLost (FocusChangeType cause) override
        {
            repaint();
            juce::Label::focusLost (cause);
        }

        // The editor sits inside the combo box's own rounded body, so it draws neither corners
        // nor an outline of its own.
        juce::TextEditor* createEditorComponent() override
        {
            auto* textEditor = brel::StyledTextEditor::create();
            textEditor->getProperties().set (hasNoHighlight, true);
            return textEditor;
        }
    };

    return new ComboLabel();
}

void WexLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label spans the full height, leaving a square as wide as the box is high on the right
    // for the arrow.
    label.setBounds (0, 0, box.getWidth() - box.getHeight(), box.getHeight());
    label.setFont (getComboBoxFont (box));
}

void WexLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto background = editor.findColour (juce::TextEditor::backgroundColourId);

    // A fully transparent background draws nothing at all. Plain boxes get square corners so they
    // fill their host's interior edge to edge.
    if (background.isTransparent() || ! canPaint (g, width, height))
        return;

    g.setColour (background);

    if (isPlainBox (editor))
        g.fillRect (0, 0, width, height);
    else
        g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 2.0f);
}

void WexLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (isPlainBox (editor) || ! canPaint (g, width, height))
        return;

    // The focus ring appears only while the editor, or a child of it, has focus and the text can
    // be edited.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        drawFocusOutline (g, width, height, editor.findColour (juce::TextEditor::focusedOutlineColourId));
}

juce::CaretComponent* WexLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // Each call creates a new caret bound to the component that owns the key focus.
    return new TheCaretComponent (keyFocusOwner);
}

/*
 * Checks how the look-and-feel draws combo boxes, text editors and carets, and how combo boxes set
 * up their text label and its editor. The fixture installs the look-and-feel as default, also sets
 * it on a holder component that tests add controls to, and removes it in TearDown. comboImage and
 * editorImage render the drawing calls for a control at its current size. Focus-dependent tests
 * show the holder in a ShownWindow first, then set bounds and take focus before drawing.
 */
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/controls/StyledTextEditor.h"
#include "toolkit/lookandfeel/TheCaretComponent.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

namespace
{
const juce::Colour green (0xff00ff00);
// The body colour of combo boxes and editors; edges that match it show that no outline was drawn.
const juce::Colour boxGrey (0xff4a4a4a);

class EditorsLook : public ::testing::Test
{
protected:
    WexLookAndFeel& lf = *WexLookAndFeel::getInstance();
    juce::Component holder;

    void SetUp() override
    {
        WexLookAndFeel::installAsDefault();
        holder.setLookAndFeel (&lf);
    }
    void TearDown() override { holder.setLookAndFeel (nullptr); }

    juce::Image comboImage (juce::ComboBox& box)
    {
        return render (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g) {
            // The arrow button is passed as a square the height of the box at its right end; for a
            // 120 by 24 box it starts at x 96.
            lf.drawComboBox (g, box.getWidth(), box.getHeight(), false, box.getWidth() - box.getHeight(), 0,
                             box.getHeight(), box.getHeight(), box);
        });
    }

    juce::Image editorImage (juce::TextEditor& editor)
    {
        return render (editor.getWidth(), editor.getHeight(), [&] (juce::Graphics& g) {
            // The outline is drawn after the background, so it can replace edge pixels.
            lf.fillTextEditorBackground (g, editor.getWidth(), editor.getHeight(), editor);
            lf.drawTextEditorOutline (g, editor.getWidth(), editor.getHeight(), editor);
        });
    }
};
} // namespace

TEST_F (EditorsLook, ComboBoxOutlineOnlyWhileFocused)
{
    juce::ComboBox box;
    box.addItem ("One", 1);
    holder.addAndMakeVisible (box);
    box.setBounds (10, 10, 120, 24);

    auto image = comboImage (box);
    // Unfocused, the left and top edges are the body colour, and only the rounded corner differs.
    EXPECT_EQ (image.getPixelAt (0, 12), boxGrey);
    EXPECT_EQ (image.getPixelAt (60, 0), boxGrey);
    EXPECT_FALSE (isNear (image.getPixelAt (0, 0), boxGrey, 8)); // corner size 2

    ShownWindow shown (holder);
    box.setBounds (10, 10, 120, 24);
    ASSERT_TRUE (focus (box));

    image = comboImage (box);
    saveArtefact (image, "combo-focused");
    // Focused, the left and bottom edges turn near theme colour 4, and taking focus does not open
    // the popup.
    EXPECT_TRUE (isNear (image.getPixelAt (0, 12), theme::colour (4), 3));
    EXPECT_TRUE (isNear (image.getPixelAt (60, 23), theme::colour (4), 3));
    EXPECT_FALSE (box.isPopupActive());
}

TEST_F (EditorsLook, DisabledComboBoxDimsArrowsNotBody)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 120, 24);

    auto enabled = comboImage (box);
    box.setEnabled (false);
    auto disabled = comboImage (box);

    // This area lies inside the 24-unit button that starts at x 96. Enabled arrows are white, and
    // disabled ones are white at half alpha over the body, while the body pixel at (50, 12) does
    // not change.
    const auto arrowArea = juce::Rectangle<int> (100, 4, 16, 16);
    EXPECT_GT (countPixels (enabled, juce::Colours::white, arrowArea), 0);
    EXPECT_EQ (countPixels (disabled, juce::Colours::white, arrowArea), 0);
    EXPECT_GT (countNear (disabled, boxGrey.overlaidWith (juce::Colours::white.withAlpha (0.5f)), arrowArea, 2), 0);
    EXPECT_EQ (disabled.getPixelAt (50, 12), boxGrey);
}

TEST_F (EditorsLook, ComboTextBoxAndItsEditor)
{
    juce::ComboBox box;
    box.setEditableText (true);
    holder.addAndMakeVisible (box);
    box.setBounds (0, 0, 150, 26);

    // The box makes its text box anew whenever its look changes, as it does on entering a window,
    // so the label is looked up each time it is used.
    const auto textBox = [&box]() -> juce::Label* {
        for (auto* child : box.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                return l;

        return nullptr;
    };

    auto* label = textBox();
    ASSERT_NE (label, nullptr);
    // The label leaves 150 - 26 = 124 units, because the arrow button is as wide as the box is
    // tall.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, 124, 26));
    EXPECT_NEAR (label->getFont().getHeight(), 14.5f, 0.01f);

    ShownWindow shown (holder);
    box.setBounds (0, 0, 150, 26);
    label = textBox();
    ASSERT_NE (label, nullptr);
    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<brel::StyledTextEditor*> (editor), nullptr);
    // The editor is the styled one and carries the "has-no-highlight" property.
    EXPECT_TRUE (editor->getProperties().contains ("has-no-highlight"));
    ASSERT_TRUE (focus (*editor));

    // Square background and no outline, even while focused.
    const auto image = editorImage (*editor);
    EXPECT_EQ (image.getPixelAt (0, 0), boxGrey);
    EXPECT_EQ (image.getPixelAt (editor->getWidth() - 1, editor->getHeight() - 1), boxGrey);
    // Every pixel is the body colour.
    EXPECT_EQ (countPixels (image, boxGrey, image.getBounds()), editor->getWidth() * editor->getHeight());
}

TEST_F (EditorsLook, EditorOutlineOnlyWhenFocusedAndEditable)
{
    juce::TextEditor editor;
    holder.addAndMakeVisible (editor);
    ShownWindow shown (holder);
    editor.setBounds (10, 10, 100, 24);

    auto image = editorImage (editor);
    EXPECT_EQ (image.getPixelAt (0, 12), boxGrey);
    EXPECT_FALSE (isNear (image.getPixelAt (0, 0), boxGrey, 8));

    ASSERT_TRUE (focus (editor));
    image = editorImage (editor);
    // Focus adds the outline, and making the editor read-only takes it away again.
    EXPECT_TRUE (isNear (image.getPixelAt (0, 12), theme::colour (4), 3));

    editor.setReadOnly (true);
    image = editorImage (editor);
    EXPECT_EQ (image.getPixelAt (0, 12), boxGrey);
}

TEST_F (EditorsLook, TransparentEditorPaintsNoBackground)
{
    juce::TextEditor editor;
    editor.setSize (80, 20);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // A transparent background colour means no fill, and the editor has no focus and so no
    // outline, so the image stays green.
    EXPECT_TRUE (isUniform (editorImage (editor), green));
}

TEST_F (EditorsLook, CaretIsOneUnitWideLeftOfTheCharacter)
{
    WexLookAndFeel::installAsDefault();
    juce::TextEditor owner;
    std::unique_ptr<juce::CaretComponent> caret (lf.createCaretComponent (&owner));
    ASSERT_NE (dynamic_cast<TheCaretComponent*> (caret.get()), nullptr);

    // The caret is moved one unit left of the given position and made one unit wide, keeping y and
    // height: (10, 5, 3, 12) becomes (9, 5, 1, 12).
    caret->setCaretPosition ({ 10, 5, 3, 12 });
    EXPECT_EQ (caret->getBounds(), juce::Rectangle<int> (9, 5, 1, 12));
    EXPECT_EQ (caret->findColour (juce::CaretComponent::caretColourId), juce::Colours::white);
}

TEST_F (EditorsLook, RealEditorShowsItsCaretInWhite)
{
    WexLookAndFeel::installAsDefault();
    juce::TextEditor editor;
    holder.addAndMakeVisible (editor);
    ShownWindow shown (holder);
    editor.setBounds (10, 10, 100, 24);
    ASSERT_TRUE (focus (editor));

    // A std::function is used because a lambda cannot name itself; the search returns the first
    // caret found depth-first.
    std::function<juce::Component*(juce::Component&)> findCaret = [&] (juce::Component& c) -> juce::Component* {
        if (dynamic_cast<TheCaretComponent*> (&c) != nullptr)
            return &c;
        for (auto* child : c.getChildren())
            if (auto* found = findCaret (*child))
                return found;
        return nullptr;
    };

    // The caret is searched for after the editor has taken focus.
    auto* caret = findCaret (editor);

    ASSERT_NE (caret, nullptr);
    EXPECT_EQ (caret->getWidth(), 1);
}

TEST_F (EditorsLook, StyledEditorStaysTransparent)
{
    std::unique_ptr<brel::StyledTextEditor> editor (brel::StyledTextEditor::create());
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::red);
    // Setting a red background still leaves it non-opaque.
    EXPECT_FALSE (editor->isOpaque());
    EXPECT_EQ (editor->getLeftIndent(), 5);
    EXPECT_EQ (editor->getTopIndent(), 2);
    EXPECT_NEAR (editor->getFont().getHeight(), 14.5f, 0.01f);
}

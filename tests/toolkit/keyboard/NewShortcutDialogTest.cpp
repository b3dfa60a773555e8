/*
 * Tests the dialog that the shortcut editor opens in a hover box to capture a new key for one
 * command. The fixture registers the command table, builds an editor over it and shows the editor
 * in a 600 by 500 window. open() asks the editor for the dialog and takes it out of the hover box,
 * capture() focuses the key display and plays a key into it, and closed() pumps events until the
 * box is gone. The tests cover texts and layout, conflict listing and resizing, OK, Cancel, Escape
 * and outside clicks, keys that would otherwise move focus, and teardown of an open dialog.
 */
#include "toolkit/keyboard/NewShortcutDialog.h"

#include "tests/toolkit/keyboard/KeyboardTestSupport.h"
#include "toolkit/keyboard/ShortcutEditor.h"

using namespace keytest;
using comp::NewShortcutDialog;
using juce::KeyPress;

namespace
{
/** A shortcut editor over the full command table in a real window. */
class NewShortcutDialogTest : public testing::Test
{
protected:
    // The command table is registered before the editor is built, so the editor starts over a
    // filled registry.
    NewShortcutDialogTest()
    {
        registerCommandTable (registry);
        editor = std::make_unique<comp::ShortcutEditor> (registry);
        window = std::make_unique<ShownWindow> (*editor, 600, 500);
    }

    // The window was given the editor by reference, so it is reset first and never holds an editor
    // that has already been deleted.
    ~NewShortcutDialogTest() override
    {
        window.reset();
        editor.reset();
    }

    // Returns null when the editor shows no hover box, as for a fixed command, or when the box
    // holds some other content.
    NewShortcutDialog* open (const juce::String& id)
    {
        editor->showNewShortcutDialog (id);
        auto* box = editor->getHoverBox();
        return box != nullptr ? dynamic_cast<NewShortcutDialog*> (box->getContent()) : nullptr;
    }

    /** Focuses the key display, which starts capture, and plays the key press. */
    void capture (NewShortcutDialog& dialog, const KeyPress& k)
    {
        auto& display = dialog.getKeyDisplay();

        // After an earlier capture the display already has focus, so a click at (30, 12), inside
        // its 24 pixel high bounds, restarts capture instead.
        if (display.hasKeyboardFocus (false))
            click (display, { 30, 12 });
        else
            display.grabKeyboardFocus();

        // A fatal failure here returns from capture() only, so the calling test goes on with the
        // key unplayed.
        ASSERT_TRUE (pumpUntil ([&] { return display.isCapturing(); }));
        EXPECT_TRUE (press (display, k));
    }

    bool closed()
    {
        // The box is removed through the event loop, so it is polled rather than checked once.
        return pumpUntil ([this] { return editor->getHoverBox() == nullptr; });
    }

    // Members are destroyed in reverse order, so the registry outlives the editor and window built
    // over it.
    keyboard::Shortcuts registry;
    std::unique_ptr<comp::ShortcutEditor> editor;
    std::unique_ptr<ShownWindow> window;
};

// Each conflicting command follows this prefix as "Category > Description" on its own line.
const juce::String conflictIntro = "Key binding is already assigned to the following function(s):\n\n";
} // namespace

TEST_F (NewShortcutDialogTest, TextsSizeAndPlace)
{
    auto* dialog = open ("file--new");
    ASSERT_NE (dialog, nullptr);

    EXPECT_EQ (dialog->getTitle().getText(), "New Key Binding");
    EXPECT_EQ (dialog->getPrompt().getText(),
               "Press the key or combination of keys that will be assigned to the \"File > New\" function.");
    EXPECT_TRUE (dialog->getConflicts().getText().isEmpty());
    EXPECT_EQ (dialog->getOkButton().getButtonText(), "OK");
    EXPECT_EQ (dialog->getCancelButton().getButtonText(), "Cancel");
    // The height is the prompt plus the conflict text plus 140 fixed pixels, so an empty conflict
    // list adds nothing.
    EXPECT_EQ (dialog->getWidth(), 400);
    EXPECT_EQ (dialog->getHeight(), dialog->getPrompt().getHeight() + dialog->getConflicts().getHeight() + 140);
    EXPECT_GT (dialog->getPrompt().getHeight(), 0);

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (dialog->getKeyDisplay().isKeyAllowed (i));

    const auto promptBottom = dialog->getPrompt().getBottom();
    // 384 is the 400 pixel width less an 8 pixel margin on each side. The conflicts then start 48
    // below the prompt: 8 above the display, its 24 pixels, and a 16 pixel gap.
    EXPECT_EQ (dialog->getKeyDisplay().getBounds(), juce::Rectangle<int> (8, promptBottom + 8, 384, 24));
    EXPECT_EQ (dialog->getConflicts().getPosition(), juce::Point<int> (8, promptBottom + 48));
    // Cancel ends at x 388 and OK ends 8 pixels before it, both 32 pixels up from the dialog's
    // bottom.
    EXPECT_EQ (dialog->getOkButton().getBounds(), juce::Rectangle<int> (252, dialog->getHeight() - 32, 64, 24));
    EXPECT_EQ (dialog->getCancelButton().getBounds(), juce::Rectangle<int> (324, dialog->getHeight() - 32, 64, 24));

    // The box is centred on the editor.
    auto* box = editor->getHoverBox();
    // The box is 2 pixels wider than its 400 pixel content. On the 600 by 500 editor it sits at x
    // = 300 - 201 = 99, with y centred the same way.
    EXPECT_EQ (box->getWidth(), 402);
    EXPECT_EQ (box->getX(), 300 - 402 / 2);
    EXPECT_EQ (box->getY(), 250 - box->getHeight() / 2);
}

TEST_F (NewShortcutDialogTest, FixedCommandGetsNoDialog)
{
    // edit--delete is fixed, so no dialog and no hover box appear at all.
    EXPECT_EQ (open ("edit--delete"), nullptr);
    EXPECT_EQ (editor->getHoverBox(), nullptr);
}

TEST_F (NewShortcutDialogTest, ConflictIsListedAndOkBindsBoth)
{
    auto* dialog = open ("file--new");
    ASSERT_NE (dialog, nullptr);
    // This is the height with no conflicts, used to measure how much the conflict text adds.
    const auto plainHeight = dialog->getHeight();

    capture (*dialog, key ('s', ctrl));
    EXPECT_EQ (dialog->getConflicts().getText(), conflictIntro + "File > Save\n");
    EXPECT_GT (dialog->getConflicts().getHeight(), 0);
    EXPECT_EQ (dialog->getHeight(), plainHeight + dialog->getConflicts().getHeight());
    // The box height tracks the dialog, again with 2 extra pixels.
    EXPECT_EQ (editor->getHoverBox()->getHeight(), dialog->getHeight() + 2) << "the box follows the dialog";

    // A key bound twice lists both commands in id order.
    capture (*dialog, key ('z', ctrl | shift));
    EXPECT_EQ (dialog->getConflicts().getText(), conflictIntro + "Edit > Redo\n");

    // The last captured key is the one OK binds; earlier captures are replaced.
    capture (*dialog, key ('s', ctrl));
    click (dialog->getOkButton(), { 10, 10 });
    ASSERT_TRUE (closed());
    // Binding a key that is already used does not take it from file--save; both commands keep it,
    // and file--new now has two keys.
    EXPECT_TRUE (registry.matches ("file--new", key ('s', ctrl)));
    EXPECT_TRUE (registry.matches ("file--save", key ('s', ctrl)));
    EXPECT_EQ (registry.getKeyText ("file--new"), "CTRL + N, CTRL + S");
    EXPECT_EQ (registry.getCommandsUsingKey (key ('s', ctrl)), juce::StringArray ("file--new", "file--save"));
}

// A command's own key counts as a conflict, and OK adds no second copy of an equal key, so the
// count stays at 1.
TEST_F (NewShortcutDialogTest, OwnKeyIsAConflictAndOkAddsNothing)
{
    auto* dialog = open ("file--new");
    ASSERT_NE (dialog, nullptr);
    capture (*dialog, key ('n', ctrl));
    EXPECT_EQ (dialog->getConflicts().getText(), conflictIntro + "File > New\n");
    click (dialog->getOkButton(), { 10, 10 });
    ASSERT_TRUE (closed());
    EXPECT_EQ (registry.getNumKeys ("file--new"), 1);
}

TEST_F (NewShortcutDialogTest, ClearedKeyEmptiesConflictsAndOkStaysOpen)
{
    auto* dialog = open ("file--new");
    ASSERT_NE (dialog, nullptr);
    const auto plainHeight = dialog->getHeight();
    capture (*dialog, key ('s', ctrl));
    ASSERT_GT (dialog->getHeight(), plainHeight);

    auto& clear = dialog->getKeyDisplay().getClearButton();
    // Clearing the key removes the conflict text and shrinks the dialog back to its plain height.
    click (clear, clear.getLocalBounds().getCentre());
    EXPECT_TRUE (dialog->getConflicts().getText().isEmpty());
    EXPECT_EQ (dialog->getHeight(), plainHeight);

    // OK with no key keeps the box open and leaves the binding unchanged.
    click (dialog->getOkButton(), { 10, 10 });
    pump (50);
    EXPECT_NE (editor->getHoverBox(), nullptr);
    EXPECT_EQ (registry.getKeyText ("file--new"), "CTRL + N");
}

TEST_F (NewShortcutDialogTest, CancelClosesWithoutChange)
{
    auto* dialog = open ("edit--undo");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getPrompt().getText(),
               "Press the key or combination of keys that will be assigned to the \"Edit > Undo\" function.");
    // Cancel drops the captured key; edit--undo keeps only its default.
    capture (*dialog, key ('u', ctrl));
    click (dialog->getCancelButton(), { 10, 10 });
    ASSERT_TRUE (closed());
    EXPECT_EQ (registry.getKeyText ("edit--undo"), "CTRL + Z");
}

TEST_F (NewShortcutDialogTest, OpensCapturingSoEscapeIsCaptured)
{
    auto* dialog = open ("file--open");
    ASSERT_NE (dialog, nullptr);

    // The box hands its focus to the key display, which starts capturing at once.
    ASSERT_TRUE (pumpUntil ([&] { return dialog->getKeyDisplay().isCapturing(); }));
    // While the display captures, Escape is taken as the new key instead of closing the box, and
    // it conflicts with Edit > Cancel.
    EXPECT_TRUE (press (*editor, key (KeyPress::escapeKey)));
    EXPECT_EQ (dialog->getKeyDisplay().getKeyPress(), key (KeyPress::escapeKey));
    EXPECT_EQ (dialog->getConflicts().getText(), conflictIntro + "Edit > Cancel\n");
    pump (50);
    EXPECT_NE (editor->getHoverBox(), nullptr);
}

TEST_F (NewShortcutDialogTest, EscapeOutsideTheKeyDisplayCloses)
{
    auto* dialog = open ("file--open");
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return dialog->getKeyDisplay().isCapturing(); }));

    // A click outside first ends the capture; OK without a key keeps the dialog open and takes
    // the focus, and then Escape reaches the box.
    click (*editor, { 5, 5 });
    EXPECT_FALSE (dialog->getKeyDisplay().isCapturing());
    EXPECT_NE (editor->getHoverBox(), nullptr);
    click (dialog->getOkButton(), { 10, 10 });
    pump (30);
    ASSERT_NE (editor->getHoverBox(), nullptr);
    EXPECT_TRUE (press (*editor, key (KeyPress::escapeKey)));
    ASSERT_TRUE (closed());
    EXPECT_EQ (registry.getKeyText ("file--open"), "CTRL + O");
}

// Capture is stopped first so the outside click reaches the box and closes it.
TEST_F (NewShortcutDialogTest, ClickOutsideCloses)
{
    auto* dialog = open ("file--open");
    ASSERT_NE (dialog, nullptr);
    dialog->getKeyDisplay().stopCapture();
    click (*editor, { 5, 5 });
    EXPECT_TRUE (closed());
}

TEST_F (NewShortcutDialogTest, TabAndBackspaceAreCaptured)
{
    auto* dialog = open ("edit--duplicate");
    ASSERT_NE (dialog, nullptr);

    // Each of these keys must end up in the display as a key press, not move focus, clear the
    // display or confirm the dialog.
    for (const auto k : { key (KeyPress::tabKey), key (KeyPress::backspaceKey), key (KeyPress::returnKey, shift) })
    {
        capture (*dialog, k);
        EXPECT_EQ (dialog->getKeyDisplay().getKeyPress(), k);
    }

    click (dialog->getOkButton(), { 10, 10 });
    ASSERT_TRUE (closed());
    EXPECT_TRUE (registry.matches ("edit--duplicate", key (KeyPress::returnKey, shift)));
}

TEST_F (NewShortcutDialogTest, EditorDeletionTakesTheOpenDialog)
{
    ASSERT_NE (open ("file--new"), nullptr);
    // A SafePointer is used so the test can see the box being deleted without touching freed
    // memory.
    juce::Component::SafePointer<HoverBox> box (editor->getHoverBox());
    window.reset();
    editor.reset();
    pump (20);
    // Deleting the editor also deletes its open hover box.
    EXPECT_EQ (box.getComponent(), nullptr);
}

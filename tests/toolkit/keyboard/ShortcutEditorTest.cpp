/*
 * Tests the shortcut editor's tree, which has one group per command category and one row per
 * command, each row holding key buttons and, for editable commands, an add button. The fixture
 * builds the editor over the full command table in a 600 by 700 window. target() finds a row's
 * tree item through the groups that are currently open and unfiltered. row() waits for the tree to
 * lay out the component drawn for that item. Changes made straight to the registry are followed by
 * sendChange() so that the editor rebuilds its rows. The tests cover tree structure, row geometry
 * and painting, the add and remove buttons, filtering, keyboard actions, selection, and saving
 * bindings to XML and reading them back.
 */
#include "toolkit/keyboard/ShortcutEditor.h"

#include "storage/packages/FontHolder.h"
#include "tests/toolkit/keyboard/KeyboardTestSupport.h"
#include "toolkit/keyboard/NewShortcutDialog.h"
#include "toolkit/theme/Theme.h"

using namespace keytest;
using comp::ShortcutEditor;
using juce::KeyPress;

namespace
{
/** A shortcut editor over the full command table in a real window. */
class ShortcutEditorTest : public testing::Test
{
protected:
    ShortcutEditorTest()
    {
        registerCommandTable (registry);
        editor = std::make_unique<ShortcutEditor> (registry);
        window = std::make_unique<ShownWindow> (*editor, 600, 700);
    }

    ~ShortcutEditorTest() override
    {
        window.reset();
        editor.reset();
    }

    juce::TreeViewItem& root() { return editor->getRoot(); }

    // Only the groups' current sub-items are searched, so a command that is filtered out or sits
    // in a closed group returns null.
    ShortcutEditor::Target* target (const juce::String& id)
    {
        for (int g = 0; g < root().getNumSubItems(); ++g)
            for (int i = 0; i < root().getSubItem (g)->getNumSubItems(); ++i)
                if (auto* t = dynamic_cast<ShortcutEditor::Target*> (root().getSubItem (g)->getSubItem (i)))
                    if (t->getCommandId() == id)
                        return t;

        return nullptr;
    }

    // The static_cast relies on every sub-item of a group being a Target row.
    juce::StringArray rowIds (int group)
    {
        juce::StringArray ids;
        auto* g = root().getSubItem (group);

        for (int i = 0; i < g->getNumSubItems(); ++i)
            ids.add (static_cast<ShortcutEditor::Target*> (g->getSubItem (i))->getCommandId());

        return ids;
    }

    /** The row component the tree shows for a command, once the tree has laid out. */
    ShortcutEditor::TargetComponent* row (const juce::String& id)
    {
        ShortcutEditor::TargetComponent* found = nullptr;
        pumpUntil ([&] {
            auto* t = target (id);
            auto* itemComponent = t != nullptr ? editor->getTree().getItemComponent (t) : nullptr;
            found = itemComponent != nullptr && itemComponent->getNumChildComponents() > 0
                ? dynamic_cast<ShortcutEditor::TargetComponent*> (itemComponent->getChildComponent (0))
                : nullptr;
            return found != nullptr;
        });
        // The result of pumpUntil is ignored, so this returns null when the row never appeared.
        return found;
    }

    bool focusTree()
    {
        editor->getTree().grabKeyboardFocus();
        // Focus moves through the event loop, so the helper waits until the tree or a child
        // reports it.
        return pumpUntil ([this] { return editor->getTree().hasKeyboardFocus (true); });
    }

    // Widths are measured with the same font the key buttons use, so the expected sizes match the
    // editor's own sums.
    static int keyWidth (const juce::String& text)
    {
        return comp::KeyPressComponent::getKeyFont().getStringWidth (text);
    }

    keyboard::Shortcuts registry;
    std::unique_ptr<ShortcutEditor> editor;
    std::unique_ptr<ShownWindow> window;
};

/** The unique names of tree items are not used by the editor; a group's name is its paint text,
    so the groups are told apart by the ids of their first rows instead. */
juce::String firstId (juce::TreeViewItem& group)
{
    // An empty group, or one whose first item is not a Target, gives an empty string.
    auto* t = group.getNumSubItems() > 0 ? dynamic_cast<ShortcutEditor::Target*> (group.getSubItem (0)) : nullptr;
    return t != nullptr ? t->getCommandId() : juce::String();
}
} // namespace

TEST_F (ShortcutEditorTest, GroupsAndRowsFollowTheRegistry)
{
    // The four groups follow category registration order, each identified by its first command.
    ASSERT_EQ (root().getNumSubItems(), 4);
    EXPECT_EQ (firstId (*root().getSubItem (0)), "file--new");
    EXPECT_EQ (firstId (*root().getSubItem (1)), "edit--activate");
    EXPECT_EQ (firstId (*root().getSubItem (2)), "menu--options");
    EXPECT_EQ (firstId (*root().getSubItem (3)), "browser--show-as-list");
    EXPECT_EQ (
        rowIds (0),
        juce::StringArray ("file--new", "file--open", "file--save", "file--save-as", "file--prev", "file--next"));
    // The edit group holds 12 commands; the menu and browser groups hold 3 and 2.
    EXPECT_EQ (root().getSubItem (1)->getNumSubItems(), 12);
    EXPECT_EQ (root().getSubItem (0)->getItemHeight(), 22);
    EXPECT_EQ (target ("file--new")->getItemHeight(), 22);
    // The tree is inset by 1 pixel on each side of the editor.
    EXPECT_EQ (editor->getTree().getBounds(), editor->getLocalBounds().reduced (1));
    // Every group is open by default, so the rows are the 4 group rows plus the 23 command rows.
    EXPECT_EQ (editor->getTree().getNumRowsInTree(), 4 + 6 + 12 + 3 + 2);
}

TEST_F (ShortcutEditorTest, RowWidthsAndKeyButtons)
{
    // free: every key removable.
    const auto prevText = juce::String ("SHIFT + ALT + CURSOR LEFT");
    EXPECT_EQ (registry.getKeyText ("file--prev"), prevText);
    // A free row is 148 pixels before its first key, then the key text width plus 26 for the
    // button, plus 26 more at the end for the add button.
    EXPECT_EQ (target ("file--prev")->getItemWidth(), 148 + keyWidth (prevText) + 26 + 26);

    auto* prev = row ("file--prev");
    ASSERT_NE (prev, nullptr);
    ASSERT_EQ (prev->getNumKeyButtons(), 1);
    auto& prevKey = prev->getKeyButton (0);
    EXPECT_EQ (prevKey.getText(), prevText);
    EXPECT_FALSE (prevKey.isFixed());
    ASSERT_NE (prevKey.getRemoveButton(), nullptr);
    EXPECT_EQ (prevKey.getBounds(), juce::Rectangle<int> (148, 0, keyWidth (prevText) + 26, 22));
    // The 14 by 14 remove button sits 2 pixels from the key button's right edge and 4 from its
    // top.
    EXPECT_EQ (prevKey.getRemoveButton()->getBounds(), juce::Rectangle<int> (prevKey.getWidth() - 16, 4, 14, 14));
    ASSERT_NE (prev->getAddButton(), nullptr);
    // The add button starts 4 pixels after the key button, which ends at 148 + width + 26.
    EXPECT_EQ (prev->getAddButton()->getBounds(), juce::Rectangle<int> (148 + keyWidth (prevText) + 30, 1, 20, 20));

    // fixed: no add button, no remove buttons.
    auto* del = row ("edit--delete");
    ASSERT_NE (del, nullptr);
    EXPECT_EQ (del->getAddButton(), nullptr);
    ASSERT_EQ (del->getNumKeyButtons(), 2);
    EXPECT_TRUE (del->getKeyButton (0).isFixed());
    EXPECT_EQ (del->getKeyButton (0).getRemoveButton(), nullptr);
    EXPECT_EQ (del->getKeyButton (1).getText(), "BACKSPACE");
    const auto w0 = keyWidth ("DELETE");
    // Fixed key buttons are text width plus 12, with no remove button, and are 4 pixels apart, so
    // the second starts at 148 + w0 + 12 + 4.
    EXPECT_EQ (del->getKeyButton (1).getX(), 148 + w0 + 16);
    // The row still keeps 26 pixels at the end although a fixed command has no add button.
    EXPECT_EQ (target ("edit--delete")->getItemWidth(), 148 + w0 + 12 + keyWidth ("BACKSPACE") + 12 + 4 + 26);

    // keepDefaults: defaults fixed, the user's key removable.
    registry.addKey ("edit--redo", key ('r', ctrl | alt));
    registry.sendChange();
    auto* redo = row ("edit--redo");
    ASSERT_NE (redo, nullptr);
    ASSERT_EQ (redo->getNumKeyButtons(), 3);
    EXPECT_EQ (redo->getKeyButton (0).getText(), "CTRL + Y");
    EXPECT_EQ (redo->getKeyButton (1).getText(), "CTRL + SHIFT + Z");
    EXPECT_TRUE (redo->getKeyButton (0).isFixed());
    EXPECT_TRUE (redo->getKeyButton (1).isFixed());
    EXPECT_FALSE (redo->getKeyButton (2).isFixed());
    EXPECT_NE (redo->getKeyButton (2).getRemoveButton(), nullptr);
    EXPECT_EQ (registry.getKeyText ("edit--redo"), "CTRL + Y, CTRL + SHIFT + Z, CTRL + ALT + R");

    // A command without keys.
    registry.clearKeys ("file--save");
    registry.sendChange();
    // With no keys the width is 148 + 26 = 174.
    EXPECT_EQ (target ("file--save")->getItemWidth(), 174);
    EXPECT_EQ (row ("file--save")->getNumKeyButtons(), 0);
}

TEST_F (ShortcutEditorTest, PillIsDrawnOnlyForRemovableKeys)
{
    registry.addKey ("edit--cut", key ('k', ctrl));
    registry.sendChange();
    auto* cut = row ("edit--cut");
    ASSERT_NE (cut, nullptr);
    ASSERT_EQ (cut->getNumKeyButtons(), 3);

    // The pill colour is theme colour 1 brightened. The render uses a black background, so only
    // the pill's own pixels match.
    const auto pill = theme::colour (1).brighter (0.14f);
    auto count = [&] (comp::KeyPressComponent& b) {
        const auto image = render (
            b.getWidth(), b.getHeight(), [&] (juce::Graphics& g) { b.paintEntireComponent (g, false); },
            juce::Colour (0xff000000));
        return countPixels (image, pill, image.getBounds());
    };

    // Button 0 is a default of a keepDefaults command and draws no pill; button 2 is the user's
    // key and does.
    EXPECT_EQ (count (cut->getKeyButton (0)), 0);
    EXPECT_GT (count (cut->getKeyButton (2)), 50);
}

TEST_F (ShortcutEditorTest, AddButtonSelectsAndOpensTheDialog)
{
    auto* save = row ("file--save");
    ASSERT_NE (save, nullptr);
    // Another row is selected first to show that the add button replaces the selection with its
    // own row.
    target ("file--open")->setSelected (true, true);
    click (*save->getAddButton(), { 10, 10 });
    EXPECT_EQ (editor->getSelectedIds(), juce::StringArray ("file--save"));
    ASSERT_NE (editor->getHoverBox(), nullptr);
    auto* dialog = dynamic_cast<comp::NewShortcutDialog*> (editor->getHoverBox()->getContent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->getPrompt().getText().contains ("\"File > Save\""));

    // A key pressed into the dialog and OK: the row gets a new key button.
    ASSERT_TRUE (pumpUntil ([&] { return dialog->getKeyDisplay().isCapturing(); }));
    // The dialog is capturing, so a key pressed on the editor lands in its key display.
    press (*editor, key ('w', ctrl | alt));
    click (dialog->getOkButton(), { 10, 10 });
    ASSERT_TRUE (pumpUntil ([this] { return editor->getHoverBox() == nullptr; }));
    EXPECT_EQ (row ("file--save")->getNumKeyButtons(), 2);
    EXPECT_EQ (row ("file--save")->getKeyButton (1).getText(), "CTRL + ALT + W");
}

TEST_F (ShortcutEditorTest, RemoveButtonRemovesAfterTheClick)
{
    registry.addKey ("edit--copy", key ('j', ctrl));
    registry.sendChange();
    auto* copy = row ("edit--copy");
    ASSERT_NE (copy, nullptr);
    ASSERT_EQ (copy->getNumKeyButtons(), 3);
    const auto wide = target ("edit--copy")->getItemWidth();

    // The row widens with its keys.
    EXPECT_EQ (copy->getWidth(), target ("edit--copy")->getItemWidth());
    ASSERT_GE (copy->getWidth(), copy->getKeyButton (2).getRight());
    // The key button is deleted only after its own click has finished, so the test waits on a
    // SafePointer instead of checking at once.
    juce::Component::SafePointer<juce::Component> button (&copy->getKeyButton (2));
    auto* remove = copy->getKeyButton (2).getRemoveButton();
    ASSERT_NE (remove, nullptr);
    click (*remove, { 7, 7 });
    ASSERT_TRUE (pumpUntil ([&] { return button == nullptr; }));
    // Only the user's ctrl+J goes; the keepDefaults defaults stay.
    EXPECT_EQ (registry.getKeyText ("edit--copy"), "CTRL + C, CTRL + INSERT");
    EXPECT_EQ (row ("edit--copy")->getNumKeyButtons(), 2);
    // The row narrows with one key fewer, and the row component keeps the same width as its item.
    EXPECT_LT (target ("edit--copy")->getItemWidth(), wide);
    EXPECT_EQ (row ("edit--copy")->getWidth(), target ("edit--copy")->getItemWidth());
    // The row that was edited stays selected.
    EXPECT_EQ (editor->getSelectedIds(), juce::StringArray ("edit--copy"));
}

TEST_F (ShortcutEditorTest, FilterByCategoryDescriptionAndKeyText)
{
    // A category name match keeps the whole group, as the message on the next check says.
    editor->setFilter ("file");
    ASSERT_EQ (root().getNumSubItems(), 1);
    EXPECT_EQ (root().getSubItem (0)->getNumSubItems(), 6) << "a matching category keeps all its commands";

    // Matching ignores case and also searches key text: only commands with a CTRL key stay, so
    // edit--activate goes and the file group loses its two cursor commands.
    editor->setFilter ("CtRl");
    ASSERT_EQ (root().getNumSubItems(), 4);
    EXPECT_EQ (rowIds (0), juce::StringArray ("file--new", "file--open", "file--save", "file--save-as"));
    EXPECT_EQ (target ("edit--activate"), nullptr);
    EXPECT_NE (target ("edit--cut"), nullptr);

    // "cursor" matches only the key text of the previous and next commands.
    editor->setFilter ("cursor");
    ASSERT_EQ (root().getNumSubItems(), 1);
    EXPECT_EQ (rowIds (0), juce::StringArray ("file--prev", "file--next"));

    editor->setFilter ("alt");
    ASSERT_EQ (root().getNumSubItems(), 2);
    EXPECT_EQ (rowIds (1), juce::StringArray ("edit--alt-activate", "edit--ab"));

    // "--" is in every id but in no description, category or key text, so nothing is left.
    editor->setFilter ("--");
    EXPECT_EQ (root().getNumSubItems(), 0) << "ids are not searched";

    // An empty filter restores every group and row.
    editor->setFilter ({});
    ASSERT_EQ (root().getNumSubItems(), 4);
    EXPECT_EQ (rowIds (0).size(), 6);
    EXPECT_EQ (rowIds (1).size(), 12);
    EXPECT_EQ (firstId (*root().getSubItem (2)), "menu--options");
}

TEST_F (ShortcutEditorTest, ClosedGroupHasNoRowsAndReopensThem)
{
    auto* file = root().getSubItem (0);
    // Closing a group removes its rows as sub-items, and reopening builds them again.
    file->setOpen (false);
    EXPECT_EQ (file->getNumSubItems(), 0);
    file->setOpen (true);
    EXPECT_EQ (rowIds (0).size(), 6);
}

TEST_F (ShortcutEditorTest, DeleteKeyClearsTheUserKeysOfTheSelection)
{
    // The same user key goes on a keepDefaults, a free and a fixed command; the fixed one refuses
    // it.
    for (const auto* id : { "edit--cut", "file--open", "edit--delete" })
        registry.addKey (id, key ('q', ctrl | alt));

    registry.addKey ("edit--cut", key ('e', ctrl | alt));
    registry.sendChange();

    ASSERT_TRUE (focusTree());
    target ("edit--cut")->setSelected (true, true);
    target ("file--open")->setSelected (true, false);
    target ("edit--delete")->setSelected (true, false);

    // Backspace clears user keys only: edit--cut keeps its defaults, free file--open loses every
    // key including its default, and fixed edit--delete is unchanged.
    EXPECT_TRUE (press (*editor, key (KeyPress::backspaceKey)));
    EXPECT_EQ (registry.getKeyText ("edit--cut"), "CTRL + X, SHIFT + DELETE");
    EXPECT_EQ (registry.getNumKeys ("file--open"), 0);
    EXPECT_EQ (registry.getKeyText ("edit--delete"), "DELETE, BACKSPACE");
    // No sendChange is sent here, so the editor refreshes the rows it changed by itself.
    EXPECT_EQ (row ("edit--cut")->getNumKeyButtons(), 2);

    registry.addKey ("file--new", key ('q', ctrl | alt));
    target ("file--new")->setSelected (true, true);
    // The Delete key clears keys the same way as Backspace.
    EXPECT_TRUE (press (*editor, key (KeyPress::deleteKey)));
    EXPECT_EQ (registry.getNumKeys ("file--new"), 0);

    // With nothing selected the key is still used.
    editor->getTree().clearSelectedItems();
    EXPECT_TRUE (press (*editor, key (KeyPress::deleteKey)));
}

TEST_F (ShortcutEditorTest, ReturnOpensTheDialogForTheSelectedCommand)
{
    ASSERT_TRUE (focusTree());
    // keyPressed returns false here so the key can go on to other handlers.
    EXPECT_FALSE (editor->keyPressed (key (KeyPress::returnKey))) << "nothing selected";

    target ("edit--activate")->setSelected (true, true);
    EXPECT_TRUE (press (*editor, key (KeyPress::returnKey)));
    // Return is consumed for a fixed command but opens nothing.
    EXPECT_EQ (editor->getHoverBox(), nullptr) << "fixed commands get no dialog";

    root().getSubItem (0)->setSelected (true, true);
    // With a group row selected, Shift+Return is consumed and opens no dialog either.
    EXPECT_TRUE (editor->keyPressed (key (KeyPress::returnKey, shift)));
    EXPECT_EQ (editor->getHoverBox(), nullptr);

    target ("menu--options")->setSelected (true, true);
    EXPECT_TRUE (press (*editor, key (KeyPress::returnKey)));
    ASSERT_NE (editor->getHoverBox(), nullptr);
    auto* dialog = dynamic_cast<comp::NewShortcutDialog*> (editor->getHoverBox()->getContent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->getPrompt().getText().contains ("\"Menu > Show Options\""));
}

TEST_F (ShortcutEditorTest, DoubleClickOpensTheDialog)
{
    auto* options = row ("menu--options");
    ASSERT_NE (options, nullptr);
    // The event is built by hand with a click count of 2, and the row component is given as both
    // event and origin component.
    target ("menu--options")
        ->itemDoubleClicked (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                               0.0f, 0.0f, 0.0f, options, options, juce::Time::getCurrentTime(), {},
                                               juce::Time::getCurrentTime(), 2, false));
    EXPECT_NE (editor->getHoverBox(), nullptr);
}

TEST_F (ShortcutEditorTest, SelectAllSelectsEveryRowAndTravelsOn)
{
    ASSERT_TRUE (focusTree());
    // Ctrl+A selects every row but returns false, so the key still travels on to other handlers.
    EXPECT_FALSE (editor->keyPressed (key ('a', ctrl)));
    EXPECT_EQ (editor->getTree().getNumSelectedItems(), editor->getTree().getNumRowsInTree());
    // The selected ids hold commands only: the 29 selected rows less 4 groups give 23.
    EXPECT_EQ (editor->getSelectedIds().size(), 23);

    editor->getTree().clearSelectedItems();
    // Ctrl with an upper case A selects everything too.
    press (*editor, key ('A', ctrl));
    EXPECT_EQ (editor->getSelectedIds().size(), 23);
}

TEST_F (ShortcutEditorTest, PreviousAndNextRow)
{
    target ("file--open")->setSelected (true, true);
    // Next and previous move the selection one row through the flat list of rows.
    editor->selectNextRow();
    EXPECT_EQ (editor->getSelectedIds(), juce::StringArray ("file--save"));
    editor->selectPreviousRow();
    editor->selectPreviousRow();
    EXPECT_EQ (editor->getSelectedIds(), juce::StringArray ("file--new"));
}

TEST_F (ShortcutEditorTest, BindingsSurviveWritingAndReading)
{
    registry.addKey ("file--new", key ('s', ctrl));
    registry.removeKey ("file--open", key ('o', ctrl));
    registry.addKey ("edit--redo", key (KeyPress::leftKey, shift | alt));

    juce::XmlElement saved ("Settings");
    // All three kinds of change are written: an added key, a removed default, and a key added to a
    // keepDefaults command.
    registry.writeBindings (saved);
    const auto text = saved.toString();

    keyboard::Shortcuts fresh;
    registerCommandTable (fresh);
    // The fresh registry gets its own editor, so the read is checked with an editor listening to
    // it.
    ShortcutEditor freshEditor (fresh);
    const auto parsed = juce::parseXML (text);
    ASSERT_NE (parsed, nullptr);
    EXPECT_TRUE (fresh.readBindings (*parsed));
    fresh.sendChange();

    // Changed and unchanged commands must read back with the same key text as the original
    // registry.
    for (const auto* id : { "file--new", "file--open", "edit--redo", "menu--reset-ui-size", "file--prev" })
        EXPECT_EQ (fresh.getKeyText (id), registry.getKeyText (id)) << id;

    EXPECT_EQ (fresh.getKeyText ("edit--redo"), "CTRL + Y, CTRL + SHIFT + Z, SHIFT + ALT + CURSOR LEFT");
    // A tooltip appends a blank line, the %SMALL% marker and the key text to the description.
    EXPECT_EQ (keyboard::makeTooltip ("Redo", fresh, "edit--redo"),
               "Redo\n\n%SMALL%CTRL + Y, CTRL + SHIFT + Z, SHIFT + ALT + CURSOR LEFT");
    // file--open has no keys after its default was removed, so its tooltip is the bare
    // description.
    EXPECT_EQ (keyboard::makeTooltip ("Open", fresh, "file--open"), "Open");
}

TEST_F (ShortcutEditorTest, SelectedRowsShowWhetherTheTreeHasTheFocus)
{
    auto* t = target ("file--save");
    auto* group = root().getSubItem (1);
    auto paintRow = [] (juce::TreeViewItem& item) {
        return render (
            300, 22, [&item] (juce::Graphics& g) { item.paintItem (g, 300, 22); }, juce::Colour (0xff000000));
    };

    auto image = paintRow (*t);
    // Nothing is selected yet, so no pixel has the grey selection colour.
    EXPECT_EQ (countPixels (image, juce::Colour (0xff484848), image.getBounds()), 0) << "not selected";

    t->setSelected (true, true);
    group->setSelected (true, false);
    juce::Component::unfocusAllComponents();
    ASSERT_FALSE (editor->getTree().hasKeyboardFocus (true));
    image = paintRow (*t);
    // A selection in an unfocused tree is painted grey.
    EXPECT_GT (countPixels (image, juce::Colour (0xff484848), image.getBounds()), 3000);

    ASSERT_TRUE (focusTree());
    // Once the tree has focus, both the command row and the group row paint blue, with their text
    // in theme colour 5.
    for (auto* item : { static_cast<juce::TreeViewItem*> (t), group })
    {
        image = paintRow (*item);
        EXPECT_GT (countPixels (image, juce::Colour (0xff1565c0), image.getBounds()), 3000);
        EXPECT_GT (countPixels (image, theme::colour (5), image.getBounds()), 5) << "the text";
    }
}

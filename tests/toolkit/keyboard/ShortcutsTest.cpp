/*
 * Tests the keyboard::Shortcuts registry by itself, along with the free key predicates and the
 * popup menu helper. The fixture registers two categories and six commands that cover the free,
 * keepDefaults and fixed modes. The tests check registration order, how invalid and duplicate
 * input is handled, how keys match, editing rules in each mode, conflict lookup, reset, and an XML
 * round trip. key() builds a KeyPress from a key code, a modifier mask and an optional text
 * character.
 */
#include "toolkit/keyboard/Shortcuts.h"

#include <gtest/gtest.h>

using juce::KeyPress;
using juce::ModifierKeys;

namespace
{
// commandModifier is Ctrl on Windows and Linux and Cmd on macOS; key text spells it as CTRL.
constexpr int ctrl = ModifierKeys::commandModifier;
constexpr int shift = ModifierKeys::shiftModifier;
constexpr int alt = ModifierKeys::altModifier;

KeyPress key (int code, int modifiers = 0, juce::juce_wchar text = 0)
{
    return KeyPress (code, ModifierKeys (modifiers), text);
}

/** A registry with one command of each mode, as the processor registers them. */
class ShortcutsTest : public testing::Test
{
protected:
    // addCategory returns the category index, so File is 0 and Edit is 1, and commands keep their
    // registration order within each category.
    void SetUp() override
    {
        const int file = registry.addCategory ("File");
        const int edit = registry.addCategory ("Edit");
        registry.addCommand ("file--new", "New", { key ('n', ctrl) }, file, keyboard::Shortcuts::free);
        registry.addCommand ("file--save", "Save", { key ('s', ctrl) }, file, keyboard::Shortcuts::free);
        registry.addCommand ("edit--cut", "Cut", { key ('x', ctrl), key (KeyPress::deleteKey, shift) }, edit,
                             keyboard::Shortcuts::keepDefaults);
        registry.addCommand ("edit--copy", "Copy", { key ('c', ctrl), key (KeyPress::insertKey, ctrl) }, edit,
                             keyboard::Shortcuts::keepDefaults);
        registry.addCommand ("edit--delete", "Delete", { key (KeyPress::deleteKey), key (KeyPress::backspaceKey) },
                             edit, keyboard::Shortcuts::fixed);
        registry.addCommand ("edit--redo", "Redo", { key ('y', ctrl), key ('z', ctrl | shift) }, edit,
                             keyboard::Shortcuts::keepDefaults);
    }

    keyboard::Shortcuts registry;
};
} // namespace

TEST_F (ShortcutsTest, CategoriesAndCommandsKeepTheirOrder)
{
    EXPECT_EQ (registry.getNumCategories(), 2);
    // Category lookup is case-sensitive.
    EXPECT_EQ (registry.findCategory ("Edit"), 1);
    EXPECT_EQ (registry.findCategory ("edit"), -1);
    // A repeated name gets a new index, and lookup still returns the first match.
    EXPECT_EQ (registry.addCategory ("File"), 2) << "duplicate names are allowed";
    EXPECT_EQ (registry.findCategory ("File"), 0);
    EXPECT_EQ (registry.getNumCommands (1), 4);
    EXPECT_EQ (registry.getCommandId (1, 0), "edit--cut");
    EXPECT_EQ (registry.getCommandId (1, 3), "edit--redo");

    // An id registered twice keeps its first command and is listed once.
    registry.addCommand ("file--new", "Other", { key ('q', ctrl) }, 1, keyboard::Shortcuts::fixed);
    EXPECT_EQ (registry.getDescription ("file--new"), "New");
    EXPECT_EQ (registry.getNumCommands (1), 4);
}

TEST_F (ShortcutsTest, InvalidKeysAreDroppedAndUnknownIdsHaveNone)
{
    // A key code of 0 and a negative code are dropped, leaving the command with no keys and an
    // empty key text.
    registry.addCommand ("none", "Nothing", { key (0, ctrl), key (-3) }, 0, keyboard::Shortcuts::free);
    EXPECT_EQ (registry.getNumKeys ("none"), 0);
    EXPECT_EQ (registry.getKeyText ("none"), "");
    EXPECT_EQ (keyboard::makeTooltip ("Tip", registry, "none"), "Tip");
    // Unknown ids behave like commands with no keys and never match.
    EXPECT_EQ (registry.getNumKeys ("unknown"), 0);
    EXPECT_FALSE (registry.matches ("unknown", key ('n', ctrl)));
    EXPECT_EQ (keyboard::makeTooltip ("Tip", registry, "edit--redo"), "Tip\n\n%SMALL%CTRL + Y, CTRL + SHIFT + Z");
}

TEST_F (ShortcutsTest, MatchingFollowsJuceKeyEquality)
{
    struct Case
    {
        KeyPress pressed;
        bool matches;
    };
    // Case of the key code and the text character make no difference, but any extra or missing
    // modifier stops a match.
    const Case cases[] = {
        { key ('n', ctrl), true },  { key ('N', ctrl), true },          { key ('n', ctrl, 'n'), true },
        { key ('n'), false },       { key ('n', ctrl | shift), false }, { key ('n', ctrl | alt), false },
        { key ('m', ctrl), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (registry.matches ("file--new", c.pressed), c.matches) << c.pressed.getTextDescription();

    // Disabling a command stops it matching but keeps its keys and key text.
    registry.setEnabled ("file--new", false);
    EXPECT_FALSE (registry.matches ("file--new", key ('n', ctrl)));
    EXPECT_EQ (registry.getKeyText ("file--new"), "CTRL + N");
    EXPECT_EQ (registry.getNumKeys ("file--new"), 1);
}

TEST_F (ShortcutsTest, EditingRespectsEachMode)
{
    // A fixed command refuses added keys.
    registry.addKey ("edit--delete", key ('k', ctrl));
    EXPECT_EQ (registry.getNumKeys ("edit--delete"), 2) << "fixed commands take no keys";

    // Clearing a keepDefaults command removes only user keys, so its defaults stay.
    registry.clearKeys ("edit--cut");
    EXPECT_EQ (registry.getKeyText ("edit--cut"), "CTRL + X, SHIFT + DELETE");

    registry.clearKeys ("file--save");
    EXPECT_EQ (registry.getNumKeys ("file--save"), 0);

    registry.removeKey ("edit--copy", key ('c', ctrl));
    EXPECT_EQ (registry.getNumKeys ("edit--copy"), 2) << "default keys of keepDefaults stay";
    registry.addKey ("edit--copy", key ('k', ctrl));
    // 'K' and 'k' with Ctrl are equal keys, so the second add is ignored.
    registry.addKey ("edit--copy", key ('K', ctrl));
    EXPECT_EQ (registry.getNumKeys ("edit--copy"), 3) << "an equal key is not added twice";
    EXPECT_TRUE (registry.isKeyEditable ("edit--copy", key ('k', ctrl)));
    // Defaults of a keepDefaults command cannot be edited; keys the user added can.
    EXPECT_FALSE (registry.isKeyEditable ("edit--copy", key ('c', ctrl)));
    registry.clearKeys ("edit--copy");
    EXPECT_EQ (registry.getKeyText ("edit--copy"), "CTRL + C, CTRL + INSERT");

    // A free command's defaults can be removed like any other key.
    registry.removeKey ("file--new", key ('n', ctrl));
    EXPECT_EQ (registry.getNumKeys ("file--new"), 0) << "free commands lose default keys too";
    EXPECT_TRUE (registry.isKeyEditable ("file--new", key ('n', ctrl)));
    EXPECT_FALSE (registry.isKeyEditable ("edit--delete", key ('k', ctrl)));
    EXPECT_FALSE (registry.isEditable ("edit--delete"));
    EXPECT_TRUE (registry.isEditable ("edit--cut"));
}

TEST_F (ShortcutsTest, ConflictsAreReportedInIdOrder)
{
    registry.addKey ("file--new", key ('s', ctrl));
    EXPECT_EQ (registry.getNumKeys ("file--new"), 2);
    // The ids using a key come back sorted by id, not in order of registration.
    EXPECT_EQ (registry.getCommandsUsingKey (key ('s', ctrl)), (juce::StringArray { "file--new", "file--save" }));
    // Key use is tested with KeyPress equality, so the capital S is found.
    EXPECT_TRUE (registry.isKeyUsed (key ('S', ctrl)));
    EXPECT_FALSE (registry.isKeyUsed (key ('w', ctrl)));
}

TEST_F (ShortcutsTest, ResetRestoresTheDefaultOrder)
{
    // The user's keys end up as ctrl+Q then ctrl+N.
    registry.removeKey ("file--new", key ('n', ctrl));
    registry.addKey ("file--new", key ('q', ctrl));
    registry.addKey ("file--new", key ('n', ctrl));
    // Reset drops ctrl+Q and brings the default back.
    registry.resetToDefault ("file--new");
    EXPECT_EQ (registry.getKeyText ("file--new"), "CTRL + N");

    // The same keys in another order are replaced by the defaults in their order.
    keyboard::Shortcuts swapped;
    swapped.addCategory ("Edit");
    swapped.addCommand ("x", "X", { key ('a', ctrl), key ('b', ctrl) }, 0, keyboard::Shortcuts::free);
    swapped.removeKey ("x", key ('a', ctrl));
    swapped.addKey ("x", key ('a', ctrl));
    EXPECT_EQ (swapped.getKeyText ("x"), "CTRL + B, CTRL + A");
    swapped.resetToDefault ("x");
    // Reset restores the default order even when the set of keys is already the same.
    EXPECT_EQ (swapped.getKeyText ("x"), "CTRL + A, CTRL + B");
}

TEST_F (ShortcutsTest, BindingsRoundTripThroughXml)
{
    registry.addKey ("file--new", key ('q', ctrl | alt));
    juce::XmlElement written ("Keys");
    registry.writeBindings (written);
    // One Binding child is written per command, six in all, sorted by id.
    ASSERT_EQ (written.getNumChildElements(), 6);
    EXPECT_EQ (written.getChildElement (0)->getStringAttribute ("Id"), "edit--copy") << "id order";

    keyboard::Shortcuts other;
    other.addCategory ("File");
    other.addCommand ("file--new", "New", { key ('n', ctrl) }, 0, keyboard::Shortcuts::fixed);
    // A Binding for an id the target registry lacks is skipped, and the read still succeeds.
    EXPECT_TRUE (other.readBindings (written));
    // ctrl+Alt+Q is added even though file--new is fixed here, since reading does not check modes.
    EXPECT_EQ (other.getKeyText ("file--new"), "CTRL + N, CTRL + ALT + Q") << "modes are not consulted";

    juce::XmlElement unknown ("Keys");
    auto* binding = unknown.createNewChildElement ("Binding");
    binding->setAttribute ("Id", "nobody");
    binding->createNewChildElement ("Key")->addTextElement ("ctrl + J");
    // Unknown ids are ignored without making the read fail.
    EXPECT_TRUE (other.readBindings (unknown));
    EXPECT_EQ (other.getKeyText ("file--new"), "CTRL + N, CTRL + ALT + Q");
}

TEST (KeyPredicatesTest, IgnoreModifiers)
{
    struct Case
    {
        bool (*predicate) (const KeyPress&) noexcept;
        int code;
        bool expected;
    };
    // Each predicate is tried bare and with Ctrl and Shift held, and must give the same answer
    // both ways.
    const Case cases[] = {
        { keyboard::isUp, KeyPress::upKey, true },
        { keyboard::isDown, KeyPress::downKey, true },
        { keyboard::isLeft, KeyPress::leftKey, true },
        { keyboard::isRight, KeyPress::rightKey, true },
        { keyboard::isPageUp, KeyPress::pageUpKey, true },
        { keyboard::isPageDown, KeyPress::pageDownKey, true },
        { keyboard::isHome, KeyPress::homeKey, true },
        { keyboard::isEnd, KeyPress::endKey, true },
        { keyboard::isReturn, 13, true },
        { keyboard::isDelete, KeyPress::deleteKey, true },
        { keyboard::isDelete, 8, true },
        { keyboard::isEscape, 27, true },
        { keyboard::isTab, 9, true },
        { keyboard::isUp, KeyPress::downKey, false },
        { keyboard::isReturn, 'r', false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.predicate (key (c.code)), c.expected) << c.code;
        EXPECT_EQ (c.predicate (key (c.code, ctrl | shift)), c.expected) << c.code;
    }
    EXPECT_EQ (KeyPress::leftKey, 0x10000051);
    // isLetter and isDigit are checked with a text character passed along with the key code.
    EXPECT_TRUE (keyboard::isLetter (key ('a', 0, 'a')));
    EXPECT_FALSE (keyboard::isLetter (key ('1', 0, '1')));
    // A digit held with Shift still counts as a digit.
    EXPECT_TRUE (keyboard::isDigit (key ('7', shift, '7')));
    EXPECT_FALSE (keyboard::isDigit (key ('a', 0, 'a')));
}

TEST (ShortcutMenuTest, ItemsCarryTheirShortcutText)
{
    juce::PopupMenu menu;
    // The arguments after the text are the shortcut text, the enabled flag and the ticked flag, as
    // the checks below show.
    keyboard::addItemWithShortcut (menu, 12, "Save", "CTRL + S", true, false);
    keyboard::addItemWithShortcut (menu, 13, "Grid", "", false, true);
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 12);
    EXPECT_EQ (it.getItem().shortcutKeyDescription, "CTRL + S");
    EXPECT_TRUE (it.getItem().isEnabled);
    ASSERT_TRUE (it.next());
    EXPECT_FALSE (it.getItem().isEnabled);
    EXPECT_TRUE (it.getItem().isTicked);
}

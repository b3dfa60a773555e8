/*
 * Tests the options pop-up menu: which items EditorBase::createOptionsMenu builds for each mix of
 * program-change, learn and stand-alone flags, their texts, and what
 * EditorBase::optionsMenuFinished does with a chosen item id. A MenuEditor records each header
 * command instead of sending it, so the tests compare that list with the ids they expect. The
 * fixture builds the core, then the editor, then the window, and tears them down in reverse.
 * Before that it dismisses any menu still open, so no modal menu is carried into the next test.
 */
#include "core/midi/MidiMappings.h"
#include "core/plugin/PluginCore.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace editortest;

namespace
{
/** Open pop-up menus are modal components of their own. */
int openMenus() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

/** Records the commands the editor sends to the core. */
class MenuEditor : public EditorBase
{
public:
    explicit MenuEditor (PluginCore& core) : EditorBase (core, nullptr, {}) { restoreUiScale(); }
    // Stops the frame timer while the derived overrides still exist, so no tick runs during
    // destruction.
    ~MenuEditor() override { stopFrameTimer(); }

    bool handleProductCommand (int, int) override { return false; }
    void onParameterChanged (int, float) override {}
    void onDocumentChanged() override {}

    // Each command the menu would send is appended to sent, in order, and returning true reports
    // it as handled.
    bool sendHeaderCommand (int commandId) override
    {
        sent.push_back (commandId);
        return true;
    }

    std::vector<int> sent;
};

struct Entry
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
    bool separator;
    bool submenu;
};

/** The items of a menu in order, a submenu's items after its own entry. */
std::vector<Entry> flatten (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    // The true argument makes the iterator descend into submenus, so the Zoom items follow the
    // Zoom entry directly.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back (
            { item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator, item.subMenu != nullptr });
    }
    return entries;
}

/** The ids and separators (as -1) of the menu, submenu entries as -2. */
std::vector<int> shape (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    for (const auto& e : flatten (menu))
        ids.push_back (e.separator ? -1 : e.submenu ? -2 : e.id);
    return ids;
}

// Builds the expected shape of a whole menu: the head, the Zoom submenu entry (-2) with item 6, a
// separator and zoom items 7 to 22, then the tail. For example, withZoom({1,-1},{2}) gives
// 1,-1,-2,6,-1,7,...,22,2.
std::vector<int> withZoom (std::vector<int> head, std::vector<int> tail)
{
    head.insert (head.end(), { -2, 6, -1 });
    for (int id = 7; id <= 22; ++id)
        head.push_back (id);
    head.insert (head.end(), tail.begin(), tail.end());
    return head;
}

class EditorOptionsMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = makeProcessor();
        ASSERT_NE (core, nullptr);
        editor = std::make_unique<MenuEditor> (*core);
        window = std::make_unique<EditorWindow> (*editor);
        pump (50);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
        window.reset();
        editor.reset();
        core.reset();
    }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<MenuEditor> editor;
    std::unique_ptr<EditorWindow> window;
};
} // namespace

TEST_F (EditorOptionsMenuTest, ItemsFollowTheOptions)
{
    auto& keys = editor->getShortcuts();
    // Every plug-in menu ends with a separator, item 3, a separator and item 2. The stand-alone
    // row appends a separator and item 28 after that.
    const std::vector<int> tail { -1, 3, -1, 2 };

    struct Row
    {
        bool programChanges, learn, learning, standalone;
        std::vector<int> expected;
    };
    // Item 25 appears only with programChanges, and items 23 and 24 only with learn. The learning
    // flag changes which items are enabled, not the shape, and that is checked in the loop below.
    const Row rows[] = {
        { false, false, false, false, withZoom ({ 1, -1 }, tail) },
        { true, false, false, false, withZoom ({ 1, -1, 25, -1 }, tail) },
        { false, true, false, false, withZoom ({ 1, -1, 23, 24, -1 }, tail) },
        { true, true, true, false, withZoom ({ 1, -1, 23, 24, 25, -1 }, tail) },
        { false, false, false, true, withZoom ({ 1, -1 }, { -1, 3, -1, 2, -1, 28 }) },
    };

    for (const auto& row : rows)
    {
        const auto menu =
            EditorBase::createOptionsMenu (row.programChanges, row.learn, row.learning, keys, row.standalone);
        EXPECT_EQ (shape (menu), row.expected) << row.programChanges << row.learn << row.standalone;

        for (const auto& e : flatten (menu))
        {
            EXPECT_FALSE (e.ticked) << e.text;
            // Item 23 is enabled only while not learning, 24 only while learning. In the third
            // row, learn is on but learning is off, so 24 is shown disabled.
            if (e.id == 23)
            {
                EXPECT_EQ (e.enabled, ! row.learning);
            }
            else if (e.id == 24)
            {
                EXPECT_EQ (e.enabled, row.learning);
            }
            else if (! e.separator)
            {
                EXPECT_TRUE (e.enabled) << e.text;
            }
        }
    }
}

TEST_F (EditorOptionsMenuTest, TextsOfTheItems)
{
    // Turns on every optional group so that every item exists to read its text from.
    const auto menu = EditorBase::createOptionsMenu (true, true, false, editor->getShortcuts(), true);
    std::map<int, juce::String> texts;
    for (const auto& e : flatten (menu))
    {
        // Submenu entries have id 0, so the Zoom entry is stored under -2 and cannot collide with
        // a real item.
        if (e.id != 0)
            texts[e.id] = e.text;
        else if (e.submenu)
            texts[-2] = e.text;
    }
    EXPECT_EQ (texts[-2], "Zoom");

    EXPECT_EQ (texts[1], "Preferences...");
    EXPECT_EQ (texts[2], "About Pellin2...");
    EXPECT_EQ (texts[3], "Visit Varnik Website...");
    EXPECT_EQ (texts[6], "Restore Default Size");
    EXPECT_EQ (texts[23], "Start MIDI Learn");
    EXPECT_EQ (texts[24], "Stop MIDI Learn");
    EXPECT_EQ (texts[25], "Edit MIDI Program Change List...\n");
    EXPECT_EQ (texts[28], "Quit Pellin2");
    const char* const zooms[] = { "50%",  "60%",  "70%",  "80%",  "90%",  "100%", "110%", "120%",
                                  "130%", "140%", "150%", "160%", "170%", "180%", "190%", "200%" };
    // Items 7 to 22 carry 50% to 200% in steps of 10%.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (texts[7 + i], zooms[i]);
}

TEST_F (EditorOptionsMenuTest, ZoomItemsSizeTheEditor)
{
    struct Row
    {
        int item, width, height;
    };
    // Each zoom item scales the 862 by 645 size of item 12 (100%), with the fraction dropped. Item
    // 7 halves it to 431 by 322, and item 22 doubles it to 1724 by 1290.
    const Row rows[] = {
        { 7, 431, 322 }, { 8, 517, 387 }, { 12, 862, 645 }, { 16, 1206, 902 }, { 17, 1293, 967 }, { 22, 1724, 1290 },
    };

    for (const auto& row : rows)
    {
        EditorBase::optionsMenuFinished (row.item, editor.get());
        EXPECT_EQ (editor->getWidth(), row.width) << row.item;
        EXPECT_EQ (editor->getHeight(), row.height) << row.item;
        // Scale is 0.5 plus 0.1 per item above 7, so item 12 gives 0.5 + 0.1 * 5 = 1.0.
        EXPECT_NEAR (editor->getUiScale(), 0.5 + 0.1 * (row.item - 7), 0.002) << row.item;
    }

    // The last row left the editor at 200%, so this shows the default-size item really returning
    // it to 862 by 645.
    EditorBase::optionsMenuFinished (EditorBase::defaultSizeItem, editor.get());
    EXPECT_EQ (editor->getWidth(), 862);
    EXPECT_EQ (editor->getHeight(), 645);
    EXPECT_DOUBLE_EQ (editor->getUiScale(), 1.0);
    // Zoom and default-size items resize the editor locally and send no header command.
    EXPECT_TRUE (editor->sent.empty());
}

TEST_F (EditorOptionsMenuTest, ItemsSendTheirCommands)
{
    // Each item id maps to one header command. Id 0, which a dismissed menu reports, is passed on
    // as 0, and an unknown id such as 4711 passes through unchanged.
    const std::pair<int, int> rows[] = {
        { 1, 1007 }, { 2, 1012 }, { 3, 1017 }, { 23, 1005 }, { 24, 1006 }, { 25, 1022 }, { 0, 0 }, { 4711, 4711 },
    };

    for (const auto& [item, command] : rows)
    {
        editor->sent.clear();
        EditorBase::optionsMenuFinished (item, editor.get());
        EXPECT_EQ (editor->sent, std::vector<int> { command }) << item;
    }

    // Quitting is the stand-alone program's: the plug-in does nothing.
    editor->sent.clear();
    EditorBase::optionsMenuFinished (EditorBase::quitItem, editor.get());
    EXPECT_TRUE (editor->sent.empty());

    // The editor may be gone when the menu closes.
    EditorBase::optionsMenuFinished (1, nullptr);
}

TEST_F (EditorOptionsMenuTest, OptionsButtonOpensTheMenuAndDismissingSendsZero)
{
    ASSERT_NE (editor->getOptionsButton(), nullptr);
    // The menu opens asynchronously, so messages are pumped until a modal component exists.
    editor->pushButtonClicked (editor->getOptionsButton());
    ASSERT_TRUE (pumpUntil ([] { return openMenus() > 0; }));

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissing reaches the same finished path with item 0, which is forwarded as command 0.
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->sent.empty(); }));
    EXPECT_EQ (editor->sent, std::vector<int> { 0 });
}

TEST_F (EditorOptionsMenuTest, AMenuOutlivingItsEditorDoesNothing)
{
    editor->pushButtonClicked (editor->getOptionsButton());
    ASSERT_TRUE (pumpUntil ([] { return openMenus() > 0; }));
    // Window and editor are destroyed while the menu is still open. The menu's later finish must
    // find no editor, and the test expects it to close without touching one.
    window.reset();
    editor.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    pump (100);
    EXPECT_EQ (openMenus(), 0);
}

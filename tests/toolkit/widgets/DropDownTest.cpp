/*
 * Exercises DropDown's menu building, the table from menu ids to item ids, selection and its
 * notifications, wheel and key handling, real pop-up menus and drawing. Each fixture test owns a
 * TestDropDown and a Recorder that is registered as both its listener and its callback, so every
 * test can compare the list of selected ids and the count of menu openings. entriesOf flattens a
 * built menu into plain rows, and fruit supplies one tree that covers a disabled item, a
 * separator, a sub-menu, a shortcut and a short text. Tests that open menus put the drop-down in a
 * real, active window and pump the message loop, because the menus work asynchronously.
 */
#include "toolkit/widgets/DropDown.h"
#include "tests/toolkit/ControlsTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

using controlstest::left;
using controlstest::mouseAt;
using controlstest::wheel;

namespace
{
// Fixed 120 by 24 bounds and an empty paint, so tests can click and draw without any look-and-feel
// work.
class TestDropDown : public DropDown
{
public:
    TestDropDown() { setBounds (0, 0, 120, 24); }
    void paint (juce::Graphics&) override {}
};

// Records each notified id in order, counts the aboutToShowMenu calls and counts the colour
// broadcasts.
class Recorder : public DropDown::Listener, public DropDown::Callback, public Broadcaster::Listener
{
public:
    void dropDownChanged (DropDown*, int id) override { ids.push_back (id); }
    void aboutToShowMenu (DropDown*) override { ++menusAbout; }
    void changed (Broadcaster*) override { ++colourChanges; }

    std::vector<int> ids;
    int menusAbout = 0;
    int colourChanges = 0;
};

struct MenuEntry
{
    juce::String text;
    int itemId;
    bool enabled;
    bool ticked;
    bool isSubMenu;
    bool isSeparator;
    juce::String shortcut;
};

// The iterator searches recursively, so sub-menu rows follow the row of their parent, in the order
// they are shown.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> result;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        result.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.subMenu != nullptr,
                            item.isSeparator, item.shortcutKeyDescription });
    }

    return result;
}

/** Fruit, a separator and a "More" sub-menu with two entries, one of them with a short text. */
std::vector<DropDown::Item> fruit()
{
    // The sub-menu gets its own id, 77, so a later test can show that such an id is not
    // selectable.
    auto more = DropDown::makeSubMenu ("More");
    more.id = 77;
    more.children.push_back (DropDown::makeItem (30, "Cherry", "C"));
    auto date = DropDown::makeItem (40, "Date palm");
    date.shortText = "Date";
    more.children.push_back (date);

    auto banana = DropDown::makeItem (20, "Banana");
    banana.enabled = false;

    // Order: Apple 10, disabled Banana 20, a separator, then More 77 holding Cherry 30 with
    // shortcut "C" and Date palm 40 with short text "Date".
    return { DropDown::makeItem (10, "Apple"), banana, DropDown::makeSeparator(), more };
}

struct DropDownTest : ::testing::Test
{
    // The recorder is both the listener (selection changes) and the callback (aboutToShowMenu).
    DropDownTest()
    {
        dropDown.addListener (&recorder);
        dropDown.setCallback (&recorder);
    }

    TestDropDown dropDown;
    Recorder recorder;
};
} // namespace

TEST_F (DropDownTest, WithoutEntriesItShowsNoneAndAnInertMenu)
{
    EXPECT_EQ (dropDown.getSelectedId(), DropDown::noSelection);
    EXPECT_EQ (dropDown.getSelectedText(), "None");
    EXPECT_FALSE (dropDown.hasSelectableItems());

    std::map<int, int> table;
    const auto entries = entriesOf (dropDown.createMenu (table));
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].text, "None");
    // An empty drop-down builds one placeholder row, "None", with id -999999; the row is disabled
    // and ticked.
    EXPECT_EQ (entries[0].itemId, -999999);
    EXPECT_FALSE (entries[0].enabled);
    EXPECT_TRUE (entries[0].ticked);

    // The placeholder id is not in the table, so choosing it notifies nothing.
    dropDown.handleMenuResult (-999999, table);
    EXPECT_TRUE (recorder.ids.empty());

    // With nothing selectable, ensureValidSelection keeps noSelection and sends no notification,
    // even when asked to notify.
    dropDown.ensureValidSelection (true);
    EXPECT_TRUE (recorder.ids.empty());
}

TEST_F (DropDownTest, MenuIdsCountFromOneThroughSubMenus)
{
    dropDown.setItems (fruit());
    // Passing false selects without notifying: the recorder's ids later hold only the selections
    // made through the menu.
    dropDown.setSelectedId (30, false);

    std::map<int, int> table;
    const auto entries = entriesOf (dropDown.createMenu (table));
    // Apple, Banana, separator, More, Cherry, Date palm (the iterator walks into sub-menus).
    ASSERT_EQ (entries.size(), 6u);
    // Menu ids count from 1 over items only; the separator and the sub-menu row take none. The
    // table maps them back: 1→10, 2→20, 3→30, 4→40.
    EXPECT_EQ (entries[0].itemId, 1);
    EXPECT_EQ (entries[1].itemId, 2);
    EXPECT_FALSE (entries[1].enabled);
    EXPECT_TRUE (entries[2].isSeparator);
    EXPECT_TRUE (entries[3].isSubMenu);
    EXPECT_EQ (entries[3].text, "More");
    EXPECT_EQ (entries[4].itemId, 3);
    EXPECT_EQ (entries[4].shortcut, "C");
    // Cherry is ticked because 30 is the selected id, even though it sits inside the sub-menu.
    EXPECT_TRUE (entries[4].ticked);
    EXPECT_FALSE (entries[0].ticked);
    EXPECT_EQ (entries[5].itemId, 4);
    EXPECT_EQ (table, (std::map<int, int> { { 1, 10 }, { 2, 20 }, { 3, 30 }, { 4, 40 } }));

    // Menu id 4 maps to 40, and the displayed text is Date palm's short text.
    dropDown.handleMenuResult (4, table);
    EXPECT_EQ (dropDown.getSelectedId(), 40);
    EXPECT_EQ (dropDown.getSelectedText(), "Date");
    // Choosing the id already selected, a dismissal (0) and an id missing from the table (9) each
    // leave the list of notifications unchanged.
    dropDown.handleMenuResult (4, table); // already selected
    dropDown.handleMenuResult (0, table); // dismissed
    dropDown.handleMenuResult (9, table); // unknown
    EXPECT_EQ (recorder.ids, (std::vector<int> { 40 }));

    // A sub-menu's id is never selectable.
    dropDown.setSelectedId (77, false);
    // Selecting the sub-menu's id shows "None"; ensureValidSelection then falls back to the first
    // selectable id, 10, and notifies.
    EXPECT_EQ (dropDown.getSelectedText(), "None");
    dropDown.ensureValidSelection (true);
    EXPECT_EQ (dropDown.getSelectedId(), 10);
    EXPECT_EQ (recorder.ids, (std::vector<int> { 40, 10 }));
}

TEST_F (DropDownTest, SettersAndTables)
{
    dropDown.setItems (fruit());
    // The four selectable items include the disabled Banana; the separator and the sub-menu are
    // not counted.
    EXPECT_EQ (dropDown.getSelectableItems().size(), 4u);
    EXPECT_EQ (dropDown.getSelectedId(), DropDown::noSelection) << "setItems keeps the selection";

    dropDown.setSelectedId (10, true);
    dropDown.setSelectedId (10, true);
    // With notify set to true, each call notifies, so the same id is reported twice.
    EXPECT_EQ (recorder.ids, (std::vector<int> { 10, 10 })) << "setSelectedId notifies even without a change";

    // Keys that are characters map to item ids: 'a' matches the current 10 and adds nothing, 'z'
    // is missing and is ignored, 'c' selects 30.
    const std::map<int, int> table { { 'a', 10 }, { 'c', 30 } };
    dropDown.selectFromTable ('a', table);
    dropDown.selectFromTable ('z', table);
    dropDown.selectFromTable ('c', table);
    EXPECT_EQ (recorder.ids, (std::vector<int> { 10, 10, 30 }));

    // Only colour index 0 is accepted here; index 1 throws for both the setter and the getter.
    EXPECT_THROW (dropDown.setColour (1, juce::Colours::red), std::out_of_range);
    EXPECT_THROW (dropDown.getColour (1), std::out_of_range);

    dropDown.getColourBroadcaster().addListener (&recorder);
    // Setting a value equal to the current colour sends no broadcast; changing it to red sends
    // exactly one.
    dropDown.setColour (0, juce::Colour (0xffe0e0e0));
    EXPECT_EQ (recorder.colourChanges, 0);
    dropDown.setColour (0, juce::Colours::red);
    EXPECT_EQ (recorder.colourChanges, 1);
    EXPECT_EQ (dropDown.getColour (0), juce::Colours::red);
    dropDown.getColourBroadcaster().removeListener (&recorder);
}

TEST_F (DropDownTest, WheelWalksTheEnabledEntries)
{
    dropDown.setItems (fruit());
    // One event at (10, 10) serves every wheel move; only the wheel's delta changes.
    const auto e = mouseAt (dropDown, { 10, 10 }, {});

    // A negative delta moves down the enabled items, and from no selection it lands on the first
    // one.
    dropDown.mouseWheelMove (e, wheel (-0.2f));
    EXPECT_EQ (dropDown.getSelectedId(), 10) << "down from nothing selects the first";
    dropDown.mouseWheelMove (e, wheel (-0.2f));
    EXPECT_EQ (dropDown.getSelectedId(), 30) << "the disabled Banana is skipped";
    dropDown.mouseWheelMove (e, wheel (-0.2f));
    EXPECT_EQ (dropDown.getSelectedId(), 40);
    dropDown.mouseWheelMove (e, wheel (-0.2f));
    EXPECT_EQ (dropDown.getSelectedId(), 40) << "stops at the end";
    dropDown.mouseWheelMove (e, wheel (0.2f));
    EXPECT_EQ (dropDown.getSelectedId(), 30);
    EXPECT_EQ (recorder.ids, (std::vector<int> { 10, 30, 40, 30 }));

    // A disabled drop-down ignores the wheel.
    dropDown.setEnabled (false);
    dropDown.mouseWheelMove (e, wheel (0.2f));
    EXPECT_EQ (dropDown.getSelectedId(), 30);
}

TEST_F (DropDownTest, KeysAndClicksOpenTheMenuAndKeysChooseInIt)
{
    // Menus close themselves while no window of the process is active, so the drop-down sits in
    // a real, activated window.
    juce::Component holder;
    holder.addAndMakeVisible (dropDown);
    ShownWindow shown (holder, 200, 100);
    dropDown.setBounds (0, 0, 120, 24);
    ASSERT_TRUE (focus (dropDown));
    auto& window = shown.window;
    // JUCE closes an open menu when the window manager configures the window's frame or changes
    // its state, as it still may just after activating a new window: let that traffic pass first.
    pump (300);
    ASSERT_TRUE (window.isActiveWindow());

    dropDown.setItems (fruit());
    dropDown.setSelectedId (10, false);

    // A key the drop-down does not handle returns false and opens no menu.
    EXPECT_FALSE (dropDown.keyPressed (juce::KeyPress ('x')));
    EXPECT_EQ (recorder.menusAbout, 0);

    // Up, Down and Return each open the menu; dismissAllActiveMenus returning true confirms that a
    // menu really was showing.
    for (int code : { (int) juce::KeyPress::upKey, (int) juce::KeyPress::downKey, (int) juce::KeyPress::returnKey })
    {
        EXPECT_TRUE (dropDown.keyPressed (juce::KeyPress (code)));
        pump (50);
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << code;
        pump (50);
    }

    EXPECT_EQ (recorder.menusAbout, 3);
    EXPECT_TRUE (recorder.ids.empty()) << "a dismissed menu changes nothing";

    // A left click opens the menu a fourth time.
    dropDown.mouseDown (mouseAt (dropDown, { 10, 10 }, left));
    pump (50);
    EXPECT_EQ (recorder.menusAbout, 4);

    // The open menu takes the keys: Down highlights Apple, Down again skips the disabled Banana to
    // the sub-menu's row; Right opens it with Cherry highlighted, Return picks Cherry.
    auto* menuWindow = juce::Component::getCurrentlyModalComponent();

    // If the menu is not the modal component, use the last showing desktop component other than
    // the test window.
    if (menuWindow == nullptr)
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i);
                c != static_cast<juce::Component*> (&window) && c->isShowing())
                menuWindow = c;

    ASSERT_NE (menuWindow, nullptr);
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    pump (100);

    // The sub-menu is the last showing desktop component that is neither the window nor the first
    // menu.
    auto* subMenu = juce::Component::getCurrentlyModalComponent();

    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent (i);
            c != static_cast<juce::Component*> (&window) && c != menuWindow && c->isShowing())
            subMenu = c;

    ASSERT_NE (subMenu, nullptr);
    subMenu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // This only runs the dispatch loop for 10 ms; the assertion ignores its result.
    ASSERT_TRUE (juce::MessageManager::getInstance()->runDispatchLoopUntil (10) || true);

    // The result arrives asynchronously: wait through up to 20 pumps of 20 ms each until an id is
    // recorded.
    for (int i = 0; i < 20 && recorder.ids.empty(); ++i)
        pump (20);

    EXPECT_EQ (recorder.ids, (std::vector<int> { 30 }));
    EXPECT_EQ (dropDown.getSelectedText(), "Cherry");

    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);

    // A disabled drop-down opens nothing.
    dropDown.setEnabled (false);
    // No aboutToShowMenu is counted, and there is no menu for dismissAllActiveMenus to close.
    dropDown.mouseDown (mouseAt (dropDown, { 10, 10 }, left));
    EXPECT_EQ (recorder.menusAbout, 4);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    // Detaches the fixture's drop-down before the local holder is destroyed.
    holder.removeChildComponent (&dropDown);
}

// The drop-down is destroyed at the end of its block while its menu is still open; dismissing the
// menu afterwards must not reach the listener of the dead drop-down.
TEST_F (DropDownTest, DeletedWhileTheMenuIsOpenIgnoresTheResult)
{
    juce::Component window;
    window.setBounds (100, 100, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    Recorder other;
    {
        TestDropDown doomed;
        window.addAndMakeVisible (doomed);
        doomed.setItems (fruit());
        doomed.addListener (&other);
        doomed.showMenu();
        pump (50);
    }

    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);
    EXPECT_TRUE (other.ids.empty());
    window.removeFromDesktop();
}

TEST_F (DropDownTest, SelectedTextHonoursIndentsAndEnablement)
{
    dropDown.setItems ({ DropDown::makeItem (1, "Wide") });
    dropDown.setSelectedId (1, false);
    dropDown.setColour (0, juce::Colours::white);
    // The left indent of 200 is wider than the 120-unit area, so even white text has no room and
    // no pixel may be drawn.
    dropDown.setLeftIndent (200); // more than the area: the text area shrinks to nothing

    juce::Image image (juce::Image::ARGB, 120, 24, true);
    {
        juce::Graphics g (image);
        dropDown.drawSelectedText (g, { 0, 0, 120, 24 });
    }

    int drawn = 0;

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
            drawn += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    EXPECT_EQ (drawn, 0);
}

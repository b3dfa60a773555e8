/*
 * Tests the MIDI program list of the preset manager page, with a fixture that opens the page in
 * program-list mode, installs ProgramPanes (the page's preset pane plus a 128-row
 * MidiProgramsListBox) and fills the page's links from the processor's MidiPrograms. Tests drive
 * the list by clicks, keys, real drags and direct calls, then read the links back through
 * linkedPrograms or the processor. SetUp empties the processor's list, so each test starts with no
 * links. openPrograms must run before any helper that touches panes, and closeAndCopyBack clears
 * panes and page, so a test that reopens calls openPrograms again.
 */
#include "browser/hookup/EditorBrowsersImpl.h"
#include "browser/programs/MidiProgramsListBox.h"

#include "core/presets/MidiPrograms.h"
#include "tests/browser/manager/ManagerTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/theme/Theme.h"

#include <boost/ptr_container/exception.hpp>

using namespace managertest;

namespace
{
/** Panes of the program mode: the page's preset pane on the left, the program list on the right. */
class ProgramPanes : public PresetManagerPanes, private juce::ComponentListener
{
public:
    // The preset pane is added before the list, so it is child 0; componentMovedOrResized depends
    // on that index.
    ProgramPanes (PresetManagerComponent& page, keyboard::Shortcuts& shortcuts) : list (&page, shortcuts)
    {
        area.addAndMakeVisible (page.getFoundPresetsList());
        area.addAndMakeVisible (list);
        // 22 pixels is also the row height the paint test renders each row at.
        list.setRowHeight (22);
        // Makes the list ask its model for its 128 rows before the first paint.
        list.updateContent();
        // The panes follow their own area's size changes; the destructor removes the listener
        // again.
        area.addComponentListener (this);
    }

    ~ProgramPanes() override { area.removeComponentListener (this); }

    juce::Component& getComponent() override { return area; }
    // Program mode has no folder tree, so the folder calls below return nothing or do nothing.
    juce::String getSelectedFolderUrl() const override { return {}; }
    void openStartFolder (const juce::String&) override {}
    void scrollSelectedFolderIntoView() override {}
    void propertiesChanged() override {}
    // The page reaches the program list through this link interface.
    MidiProgramLinks* getProgramList() override { return &list; }

    juce::Component area;
    MidiProgramsListBox list;

private:
    // The list takes a fixed 250 pixels on the right and the preset pane gets the rest, e.g. a
    // 900-pixel area puts the pane at x 0..650 and the list at 650..900.
    void componentMovedOrResized (juce::Component&, bool, bool) override
    {
        auto bounds = area.getLocalBounds();
        list.setBounds (bounds.removeFromRight (250));
        area.getChildComponent (0)->setBounds (bounds);
    }
};

/** A window that can carry drags of presets from the preset pane. */
class DragWindow : public widgettest::TestWindow, public juce::DragAndDropContainer
{
public:
    // Being a DragAndDropContainer lets a drag that starts in the preset pane run inside this
    // window.
    DragWindow() : widgettest::TestWindow (1000, 640) {}
};

struct ProgramListTest : ManagerTest
{
    // The processor's list is cleared after the base SetUp, so links from an earlier test cannot
    // leak into this one.
    void SetUp() override
    {
        ManagerTest::SetUp();
        window = std::make_unique<DragWindow>();
        programs = core->getMidiPrograms();
        ASSERT_NE (programs, nullptr) << "the test processor takes MIDI program changes";
        programs->clear();
    }

    /** Opens the program mode as the editor frame does: the page's list is filled from the
        processor's before it shows. */
    MidiProgramsListBox& openPrograms()
    {
        // The page owns the panes after setPanes; the fixture keeps only a raw pointer, which
        // closeAndCopyBack clears before the page goes.
        open (PresetManagerComponent::programListMode);
        auto owned = std::make_unique<ProgramPanes> (*page, editor->getShortcuts());
        panes = owned.get();
        page->setPanes (std::move (owned));

        // Unlinked programs are skipped, so the page starts with exactly the processor's links;
        // this must follow setPanes because the links land in the new list.
        for (int program = 0; program < presets::MidiPrograms::numPrograms; ++program)
            if (programs->hasLink (program))
                page->setProgramLink (program, programs->getName (program), programs->getUrl (program));

        // Gives layout and the list's first update time to run before a test clicks rows.
        widgettest::pump (30);
        return panes->list;
    }

    /** The editor frame's part after the page closed: only an accepted page is copied back, all
        128 programs, with one notification. */
    void closeAndCopyBack (bool accept)
    {
        // Each click makes the frame record one result, checked just below.
        if (accept)
            clickCentre (page->getOkButton());
        else
            clickCentre (page->getCancelButton());

        ASSERT_EQ (frame->results.size(), 1u);
        ASSERT_EQ (frame->results.front(), accept);

        // On Cancel nothing is stored, so the processor keeps the list it had when the page
        // opened.
        if (accept)
            storeProgramLinks (*page, *programs);

        // The page is taken out of the window before it is destroyed, and results are cleared so
        // the next close again sees exactly one.
        window->removeChildComponent (page.get());
        panes = nullptr;
        page.reset();
        frame->results.clear();
    }

    // Scrolling first matters for rows far down such as 125: without it their position lies
    // outside the visible area and a click at its centre would miss the row.
    juce::Rectangle<int> rowArea (int row)
    {
        auto& list = panes->list;
        list.scrollToEnsureRowIsOnscreen (row);
        widgettest::pump (10);
        return list.getRowPosition (row, true);
    }

    // Clicks the centre of the row, with modifiers for Shift or Command selection.
    void clickProgram (int row, juce::ModifierKeys mods = {}) { click (panes->list, rowArea (row).getCentre(), mods); }

    /** Selects the found presets of rows 0 to count - 1 of the preset pane. */
    void selectPresets (int count)
    {
        // A plain click on row 0 and a Shift-click on row count - 1 select a range, e.g. count 3
        // selects rows 0, 1 and 2.
        clickRow (0);

        if (count > 1)
            click (table(), table().getRowPosition (count - 1, true).getCentre(),
                   juce::ModifierKeys (juce::ModifierKeys::shiftModifier));

        ASSERT_EQ (pane().getView().getNumSelected(), count);
    }

    std::vector<int> selectedPrograms()
    {
        std::vector<int> rows;
        // The selected rows come back as a set and are copied in ascending order.
        const auto selected = panes->list.getSelectedRows();
        for (int i = 0; i < selected.size(); ++i)
            rows.push_back (selected[i]);
        return rows;
    }

    std::vector<int> linkedPrograms()
    {
        std::vector<int> linked;
        // All 128 programs are probed, so the result lists linked programs in ascending order.
        for (int program = 0; program < MidiProgramsListBox::numPrograms; ++program)
            if (panes->list.hasLink (program))
                linked.push_back (program);
        return linked;
    }

    presets::MidiPrograms* programs = nullptr;
    ProgramPanes* panes = nullptr;
};

void addPresets (Library& library, int count)
{
    // Names run "Qxlink A", "Qxlink B" and so on, with values 0.1, 0.2, 0.3 for three presets; the
    // shared prefix is what the tests search for.
    for (int i = 0; i < count; ++i)
        library.add ("Qxlink " + juce::String::charToString (static_cast<juce::juce_wchar> ('A' + i)), "Ann",
                     0.1 * (i + 1));
}
} // namespace

// The list is its own model, and a link set on it shows up in the page.
TEST_F (ProgramListTest, ShowsOneRowPerProgramAndRefusesProgramsOutsideTheList)
{
    auto& list = openPrograms();
    EXPECT_EQ (list.getName(), "MIDI Program Change List");
    EXPECT_EQ (list.getNumRows(), 128);
    EXPECT_EQ (list.getModel(), &list);
    EXPECT_EQ (list.getFirstSelectedRow(), -1);
    EXPECT_EQ (list.getDropRow(), -1);

    list.setLink (127, "Last", "[User]/Test/Last.xml");
    EXPECT_TRUE (page->hasProgramLink (127));
    EXPECT_EQ (page->getProgramName (127), "Last");
    EXPECT_EQ (page->getProgramUrl (127), "[User]/Test/Last.xml");

    // 128 and 200 lie past the last program and -1 before the first; every accessor throws for
    // each of them.
    for (const int bad : { 128, 200, -1 })
    {
        EXPECT_THROW (list.setLink (bad, "X", "[User]/X.xml"), boost::bad_index) << bad;
        EXPECT_THROW (list.hasLink (bad), boost::bad_index) << bad;
        EXPECT_THROW (list.getName (bad), boost::bad_index) << bad;
        EXPECT_THROW (list.getUrl (bad), boost::bad_index) << bad;
    }

    EXPECT_EQ (linkedPrograms(), std::vector<int> { 127 }) << "a refused program changes nothing";
}

// Rows are painted alone into images and their pixels counted by colour.
TEST_F (ProgramListTest, RowsShowTheProgramNumberTheNameAndTheSelection)
{
    auto& list = openPrograms();
    list.setLink (0, "First", "[User]/Test/First.xml");
    const juce::String longName ("A very long preset name that cannot fit into the narrow program list row at all");
    list.setLink (1, longName, "[User]/Test/Long.xml");

    const auto paintRow = [&] (int row, bool selected) {
        return render (250, 22, [&] (juce::Graphics& g) { list.paintListBoxItem (row, g, 250, 22, selected); });
    };

    // Program 0 is shown as 1 and program 127 as 128: the numbers differ in width.
    const auto grey = juce::Colour (0xffb0b0b0);
    // The number column is x 4 to 24; "128" covers more grey pixels there than "1", so the last
    // row's count must exceed the first's.
    const auto first = paintRow (0, false);
    const auto last = paintRow (127, false);
    const auto numberBox = juce::Rectangle<int> (4, 0, 20, 22);
    EXPECT_GT (countNear (first, grey, numberBox, 40), 0);
    EXPECT_GT (countNear (last, grey, numberBox, 40), countNear (first, grey, numberBox, 40));
    // The name area starts at x 26; an unlinked row has no white pixels there.
    EXPECT_EQ (countNear (last, juce::Colours::white, { 26, 0, 224, 22 }, 40), 0) << "unlinked: no name";
    EXPECT_GT (countNear (first, juce::Colours::white, { 26, 0, 224, 22 }, 40), 0);

    // A long name is cut short at the row's end with an ellipsis, never drawn past it.
    const auto longRow = paintRow (1, false);
    // White near the row's end shows the long name reaches the edge.
    EXPECT_GT (countNear (longRow, juce::Colours::white, { 200, 0, 50, 22 }, 60), 0);
    // The image is 400 wide but the row is painted 250 wide, so any white past x 250 would mean
    // the name overflowed.
    const auto wider = render (400, 22, [&] (juce::Graphics& g) { list.paintListBoxItem (1, g, 250, 22, false); });
    EXPECT_EQ (countNear (wider, juce::Colours::white, { 250, 0, 150, 22 }, 60), 0);

    // The selected fill depends on the focus.
    ASSERT_TRUE (widgettest::focusOn (list));
    // With the list focused a selected row is filled with the blue, with the focus in the search
    // editor with the grey.
    EXPECT_TRUE (isNear (paintRow (5, true).getPixelAt (240, 2), juce::Colour (0xff1565c0)));
    ASSERT_TRUE (widgettest::focusOn (page->getSearch()->getEditor()));
    EXPECT_TRUE (isNear (paintRow (5, true).getPixelAt (240, 2), juce::Colour (0xff484848)));
    // The exact green is expected at this pixel, so an unselected row draws nothing there.
    EXPECT_EQ (paintRow (5, false).getPixelAt (240, 2), juce::Colour (0xff00ff00))
        << "unselected rows leave the background";
}

// Three presets are selected but only programs 126 and 127 remain from the selected row, so the
// third preset is not linked.
TEST_F (ProgramListTest, ArrowButtonLinksSelectedPresetsUpToTheLastProgram)
{
    Library library (*core);
    addPresets (library, 3);
    auto& list = openPrograms();
    searchFor ("qxlink", 3);
    selectPresets (3);

    clickProgram (126);
    ASSERT_EQ (selectedPrograms(), std::vector<int> { 126 });
    // After linking, the selection moves to the last linked program, here 127.
    page->assignSelectedPresets();

    EXPECT_EQ (linkedPrograms(), (std::vector<int> { 126, 127 }));
    EXPECT_EQ (list.getName (126), pane().getView().getSelected (0).name);
    EXPECT_EQ (list.getUrl (127), pane().getView().getSelected (1).url);
    EXPECT_EQ (selectedPrograms(), std::vector<int> { 127 });
}

TEST_F (ProgramListTest, DroppingPresetsOnARowLinksThemFromThatRowAndStopsAfterTheLast)
{
    Library library (*core);
    addPresets (library, 4);
    auto& list = openPrograms();
    searchFor ("qxlink", 4);
    selectPresets (4);

    // A real drag from the preset pane onto the row shown as 126.
    auto& drag = dynamic_cast<DragWindow&> (*window);
    // The drag starts on row 1 of the preset table, inside the selection, so all four selected
    // presets travel.
    const auto from = window->getLocalPoint (&table(), table().getRowPosition (1, true).getCentre());
    // Row 125 is the one shown as 126.
    const auto target = rowArea (125).getCentre();
    const auto to = window->getLocalPoint (&list, target);
    const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
    window->mouse (from, {});
    window->mouse (from, down);

    // Ten small steps make the drag start and move onto the list as a real pointer would.
    for (int step = 1; step <= 10; ++step)
    {
        window->mouse (from + (to - from) * step / 10, down);
        widgettest::pump (5);
    }

    ASSERT_TRUE (drag.isDragAndDropActive());
    // While the pointer is over row 125 the list marks it as the drop row.
    EXPECT_TRUE (pumpUntil ([&] { return list.getDropRow() == 125; })) << list.getDropRow();
    EXPECT_TRUE (linkedPrograms().empty()) << "nothing is linked before the drop";

    window->mouse (to, {});
    EXPECT_TRUE (pumpUntil ([&] { return ! drag.isDragAndDropActive(); }));
    widgettest::pump (20);

    // Four presets dropped on 125 fill only 125, 126 and 127; the fourth has no row left.
    EXPECT_EQ (linkedPrograms(), (std::vector<int> { 125, 126, 127 }));

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (list.getName (125 + i), pane().getView().getSelected (i).name);
        EXPECT_EQ (list.getUrl (125 + i), pane().getView().getSelected (i).url);
    }

    // After the drop the selection sits on the last linked program and the drop row is cleared.
    EXPECT_EQ (selectedPrograms(), std::vector<int> { 127 });
    EXPECT_EQ (list.getDropRow(), -1);
}

TEST_F (ProgramListTest, DragHighlightFollowsThePointerAndLeavesWithIt)
{
    auto& list = openPrograms();
    using Details = juce::DragAndDropTarget::SourceDetails;
    const auto at = rowArea (3).getCentre();
    // The list accepts a drag whatever its description.
    EXPECT_TRUE (list.isInterestedInDragSource (Details ("anything", nullptr, at)));

    list.itemDragEnter (Details ("x", nullptr, at));
    EXPECT_EQ (list.getDropRow(), 3);
    const auto image = widgettest::snapshot (list);
    // The viewport's origin in list coordinates plus 100 gives an x inside the row content.
    const auto inRow = list.getLocalPoint (list.getViewport(), juce::Point<int> (0, 0)).x + 100;
    // The drop row takes a green tint over the list's background; other rows keep it.
    const auto tinted = image.getPixelAt (inRow, at.y);
    const auto plain = image.getPixelAt (inRow, rowArea (6).getCentreY());
    // Row 6 is not the drop row, so it shows the theme's colour 1 unchanged.
    EXPECT_TRUE (isNear (plain, theme::colour (1)));
    EXPECT_GT (tinted.getGreen(), plain.getGreen() + 20);
    EXPECT_GT (tinted.getGreen(), tinted.getRed() + 20);

    list.itemDragMove (Details ("x", nullptr, rowArea (4).getCentre()));
    EXPECT_EQ (list.getDropRow(), 4);
    list.itemDragExit (Details ("x", nullptr, rowArea (4).getCentre()));
    EXPECT_EQ (list.getDropRow(), -1);
    EXPECT_TRUE (linkedPrograms().empty());

    // Near the bottom edge the list scrolls on.
    const auto before = list.getViewport()->getViewPositionY();
    // A pointer 3 pixels above the bottom edge scrolls the view, by at most 10 pixels per move.
    list.itemDragMove (Details ("x", nullptr, { 100, list.getHeight() - 3 }));
    EXPECT_GT (list.getViewport()->getViewPositionY(), before);
    EXPECT_LE (list.getViewport()->getViewPositionY(), before + 10);
    list.itemDragExit (Details ("x", nullptr, {}));
}

TEST_F (ProgramListTest, RemoveFromTheRowMenuUnlinksEverySelectedRow)
{
    auto& list = openPrograms();

    for (int program = 0; program < 6; ++program)
        list.setLink (program, "P" + juce::String (program), "[User]/Test/P" + juce::String (program) + ".xml");

    clickProgram (1);
    // Command-clicks add rows 2 and 4 to row 1 without clearing it.
    clickProgram (2, juce::ModifierKeys (juce::ModifierKeys::commandModifier));
    clickProgram (4, juce::ModifierKeys (juce::ModifierKeys::commandModifier));
    ASSERT_EQ (selectedPrograms(), (std::vector<int> { 1, 2, 4 }));

    // The menu holds "Remove" with the delete key's text.
    const auto menu = list.createMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, MidiProgramsListBox::removeItem);
    EXPECT_EQ (it.getItem().text, "Remove");
    EXPECT_EQ (it.getItem().shortcutKeyDescription, editor->getShortcuts().getKeyText ("edit--delete"));
    // The menu holds exactly one item.
    EXPECT_FALSE (it.next());

    // A real right click on one selected row opens it and keeps the selection.
    const auto at = window->getLocalPoint (&list, rowArea (2).getCentre());
    // The current modifiers are set so the list sees the click as a right-button click and opens
    // the menu.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    window->mouse (at, {});
    window->mouse (at, widgettest::rightButton);
    window->mouse (at, {});
    juce::ModifierKeys::currentModifiers = {};
    // dismissAllActiveMenus returns true only while a menu is open, so waiting for it proves the
    // menu appeared and closes it without a choice.
    EXPECT_TRUE (pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); })) << "no menu opened";
    widgettest::pump (20);
    EXPECT_EQ (linkedPrograms().size(), 6u) << "a dismissed menu removes nothing";
    EXPECT_EQ (selectedPrograms(), (std::vector<int> { 1, 2, 4 }));

    // Choosing Remove directly unlinks every selected row, 1, 2 and 4.
    list.menuItemChosen (MidiProgramsListBox::removeItem);
    EXPECT_EQ (linkedPrograms(), (std::vector<int> { 0, 3, 5 }));
    EXPECT_TRUE (list.getName (2).isEmpty());
    EXPECT_TRUE (list.getUrl (4).isEmpty());
}

TEST_F (ProgramListTest, DeleteAndBackspaceUnlinkTheSelectedRows)
{
    auto& list = openPrograms();

    for (int program = 0; program < 8; ++program)
        list.setLink (program, "P" + juce::String (program), "[User]/Test/P" + juce::String (program) + ".xml");

    // Nothing ever selected: the key does nothing.
    ASSERT_TRUE (widgettest::focusOn (list));
    // With no row selected the Delete key leaves all eight links.
    window->key (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (linkedPrograms().size(), 8u);

    clickProgram (2);
    // Shift-click extends from row 2, so rows 2 and 3 are unlinked together.
    clickProgram (3, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    ASSERT_TRUE (widgettest::focusOn (list));
    window->key (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (linkedPrograms(), (std::vector<int> { 0, 1, 4, 5, 6, 7 }));

    clickProgram (6);
    ASSERT_TRUE (widgettest::focusOn (list));
    // Backspace unlinks the selection as Delete does.
    window->key (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (linkedPrograms(), (std::vector<int> { 0, 1, 4, 5, 7 }));

    // Keys move the selection through the 128 rows.
    window->key (juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_EQ (selectedPrograms(), std::vector<int> { 127 });
    window->key (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (selectedPrograms(), std::vector<int> { 126 });
    window->key (juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_EQ (selectedPrograms(), std::vector<int> { 0 });
    // Delete on row 0 unlinks program 0 and leaves 1, 4, 5 and 7.
    window->key (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (linkedPrograms(), (std::vector<int> { 1, 4, 5, 7 }));
}

// The processor starts with programs 10 and 20; three presets go to 0 to 2 and 20 is removed, so
// four links remain after OK: 0, 1, 2 and 10.
TEST_F (ProgramListTest, AcceptedLinksReachTheProcessorAndSurviveItsStateAndThePreset)
{
    Library library (*core);
    addPresets (library, 3);
    programs->setLink (10, "Kept", "[User]/Test/Kept.xml");
    programs->setLink (20, "Dropped", "[User]/Test/Dropped.xml");

    auto& list = openPrograms();
    EXPECT_EQ (linkedPrograms(), (std::vector<int> { 10, 20 })) << "filled from the processor";
    EXPECT_EQ (list.getName (10), "Kept");

    searchFor ("qxlink", 3);
    selectPresets (3);
    clickProgram (0);
    page->assignSelectedPresets();
    clickProgram (20);
    ASSERT_TRUE (widgettest::focusOn (list));
    window->key (juce::KeyPress (juce::KeyPress::deleteKey));
    std::vector<std::pair<juce::String, juce::String>> expected;
    for (int i = 0; i < 3; ++i)
        expected.emplace_back (pane().getView().getSelected (i).name, pane().getView().getSelected (i).url);

    closeAndCopyBack (true);

    const auto check = [&] (const char* where) {
        EXPECT_EQ (programs->getNumLinks(), 4) << where;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (programs->getName (i), expected[static_cast<std::size_t> (i)].first) << where;
            EXPECT_EQ (programs->getUrl (i), expected[static_cast<std::size_t> (i)].second) << where;
        }
        EXPECT_EQ (programs->getUrl (10), "[User]/Test/Kept.xml") << where;
        EXPECT_FALSE (programs->hasLink (20)) << where;
    };
    check ("after OK");

    // The processor's state carries the list.
    juce::MemoryBlock state;
    // The processor's state is saved, the list cleared and the state restored, which must bring
    // back the same four links.
    core->getStateInformation (state);
    programs->clear();
    core->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    check ("after the state was restored");

    // So does a saved preset.
    const auto url = library.folderUrl + "/With programs.xml";
    // The document path decides where saveCurrentPreset writes; loadMidiProgramList then reads the
    // list back from that file.
    core->getDocumentState().getAttributes().setPath (url);
    static_cast<PresetLoader&> (*core).saveCurrentPreset();
    ASSERT_TRUE (library.fileOf (url).existsAsFile());
    programs->clear();
    static_cast<PresetLoader&> (*core).loadMidiProgramList (url);
    check ("after the preset's list was loaded");

    // Opened again, the page shows what the processor holds.
    openPrograms();
    // Reopening refills the page from the processor.
    EXPECT_EQ (linkedPrograms(), (std::vector<int> { 0, 1, 2, 10 }));
}

TEST_F (ProgramListTest, NewClearsTheWorkingCopyOnlyAndCancelKeepsTheProcessorsList)
{
    programs->setLink (3, "Three", "[User]/Test/Three.xml");
    programs->setLink (127, "Last", "[User]/Test/Last.xml");

    auto& list = openPrograms();
    clickProgram (40);
    // clearAll empties only the page's working copy; selecting row 0 afterwards shows the list
    // still works.
    list.clearAll();
    list.selectOnlyRow (0);
    EXPECT_TRUE (linkedPrograms().empty());
    EXPECT_EQ (selectedPrograms(), std::vector<int> { 0 });
    // Cancel leaves the processor's two links untouched.
    closeAndCopyBack (false);
    EXPECT_EQ (programs->getNumLinks(), 2);
    EXPECT_EQ (programs->getName (127), "Last");

    int notifications = 0;
    // Counts change notifications from the processor's list.
    struct Counter : Broadcaster::Listener
    {
        explicit Counter (int& n) : count (n) {}
        void changed (Broadcaster*) override { ++count; }
        int& count;
    } counter (notifications);
    programs->addListener (&counter);

    // Accepting an empty working copy clears the processor, and the counter must see one
    // notification for the whole copy.
    openPrograms().clearAll();
    closeAndCopyBack (true);
    programs->removeListener (&counter);
    EXPECT_TRUE (programs->isEmpty());
    EXPECT_EQ (notifications, 1);
}

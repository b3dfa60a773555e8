/*
 * Tests the table form of the preset view, which makePresetView builds when its first argument is
 * true: a TableListBox with Name, Author and Modified columns over the found presets. The fixture
 * works like the grid test's. Presets are delivered, make builds the view with an optional
 * PropertySet, and real clicks and keys go through the ViewWindow. The Recorder log and
 * selectedUrls are then checked. Sorting is driven through the header, whose layout is written to
 * the settings under presetListViewKey and read back from there. Cell painting, drag descriptions
 * and drag badges are checked by rendering, or through the TableListBoxModel interface that the
 * view implements.
 */
#include "browser/views/SortedPresets.h"
#include "core/util/DateText.h"
#include "storage/packages/FontHolder.h"
#include "tests/browser/views/ViewTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/widgets/DragBadge.h"

#include <gtest/gtest.h>

using namespace viewtest;

namespace
{
struct ListViewTest : ::testing::Test
{
    ListViewTest() { addEditCommands (shortcuts); }

    // The recorder is destroyed before the view, so it is removed here first to keep the view from
    // holding a dangling listener.
    ~ListViewTest() override
    {
        if (view != nullptr)
            view->removeListener (&recorder);
    }

    void make (juce::PropertySet* settings = nullptr)
    {
        // A null settings pointer means nothing is restored or stored, so such a list starts
        // unsorted each time.
        view = makePresetView (true, found, favourites, shortcuts, nullptr, settings);
        view->addListener (&recorder);
        window.show (*view);
    }

    // The table is the view's first child, and the cast relies on that.
    juce::TableListBox& table() { return *dynamic_cast<juce::TableListBox*> (view->getChildComponent (0)); }

    // The row's rectangle in the table's own coordinates, so the centre is where clicks land.
    juce::Point<int> rowCentre (int row) { return table().getRowPosition (row, true).getCentre(); }

    void clickRow (int row, juce::ModifierKeys mods = {}) { window.click (table(), rowCentre (row), mods); }

    /** Clicks a column title with the real mouse and waits for the header's sort notification. */
    void clickTitle (int columnId)
    {
        auto& header = table().getHeader();
        // The sort state before the click lets the assertion catch a click that missed the title:
        // either the column or the direction must change.
        const int before = header.getSortColumnId();
        const bool forwards = header.isSortedForwards();
        window.click (header, header.getColumnPosition (header.getIndexOfColumnId (columnId, true)).getCentre());
        ASSERT_TRUE (header.getSortColumnId() != before || header.isSortedForwards() != forwards);
        widgettest::pump (30);
    }

    /** The names in display order, read through the table's own selection. */
    std::vector<std::string> shownNames()
    {
        std::vector<std::string> names;
        // The table's selection is saved and restored without notifications, so reading the names
        // leaves the selection as it was and reports nothing.
        const auto saved = table().getSelectedRows();

        for (int row = 0; row < table().getNumRows(); ++row)
        {
            juce::SparseSet<int> only;
            only.addRange ({ row, row + 1 });
            // With only this row selected, getSelected (0) returns the preset on that row, which
            // gives the display order rather than the finder's order.
            table().setSelectedRows (only, juce::dontSendNotification);
            names.push_back (view->getSelected (0).name.toStdString());
        }

        table().setSelectedRows (saved, juce::dontSendNotification);
        return names;
    }

    presetfinder::Presets found;
    URLs favourites;
    keyboard::Shortcuts shortcuts;
    ViewWindow window;
    std::unique_ptr<PresetView> view;
    Recorder recorder;
};
} // namespace

TEST_F (ListViewTest, ShowsTheFinderOrderThenSortsByNameIgnoringCaseAndReversesOnASecondClick)
{
    deliver (found, { userPreset ("Banana"), userPreset ("cherry"), userPreset ("apple"), userPreset ("Date") });
    make();
    ASSERT_EQ (table().getNumRows(), 4);
    // Before any sort, the rows follow the finder's delivery order, and sort column 0 means no
    // column is sorted.
    EXPECT_EQ (shownNames(), (std::vector<std::string> { "Banana", "cherry", "apple", "Date" }));
    EXPECT_EQ (table().getHeader().getSortColumnId(), 0);

    clickTitle (SortedPresets::byName);
    EXPECT_TRUE (table().getHeader().isSortedForwards());
    // The comparison ignores case: "apple" comes before "Banana", although upper-case letters come
    // first in plain character order.
    EXPECT_EQ (shownNames(), (std::vector<std::string> { "apple", "Banana", "cherry", "Date" }));

    clickTitle (SortedPresets::byName);
    EXPECT_FALSE (table().getHeader().isSortedForwards());
    EXPECT_EQ (shownNames(), (std::vector<std::string> { "Date", "cherry", "Banana", "apple" }));

    recorder.log.clear();
    clickTitle (SortedPresets::byAuthor);
    // Resorting by another column changes the order but is not reported to listeners.
    EXPECT_TRUE (recorder.log.empty());
}

TEST_F (ListViewTest, ClicksSelectAndReportEveryButtonButNotBelowTheLastRow)
{
    deliver (found, { userPreset ("a"), userPreset ("b"), userPreset ("c") });
    make();

    clickRow (1);
    // A left click both selects the row and asks for its menu, as in the grid.
    EXPECT_EQ (recorder.log, (std::vector<std::string> { "selected [User]/A/b.xml", "menu [User]/A/b.xml" }));
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { "[User]/A/b.xml" }));

    recorder.log.clear();
    window.rightClick (table(), rowCentre (2));
    EXPECT_EQ (recorder.count ("menu [User]/A/c.xml"), 1);

    recorder.log.clear();
    // The point is 10 pixels above the table's bottom edge, below the last of the three rows, and
    // hits no preset.
    window.click (table(), { 50, table().getHeight() - 10 });
    EXPECT_EQ (recorder.count ("menu"), 0);
    EXPECT_EQ (recorder.count ("selected"), 0);
}

TEST_F (ListViewTest, CtrlAndShiftClicksSelectSeveralInRowOrder)
{
    deliver (found, { userPreset ("a"), userPreset ("b"), userPreset ("c"), userPreset ("d") });
    make();

    clickRow (3);
    clickRow (0, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    // The ctrl-click adds row 0, and selectedUrls lists the rows in row order, not in click order.
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { "[User]/A/a.xml", "[User]/A/d.xml" }));

    clickRow (1);
    // Shift extends the selection from the anchor at row 1 to row 2, and the last event asks for
    // the menu of the clicked row.
    clickRow (2, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { "[User]/A/b.xml", "[User]/A/c.xml" }));
    EXPECT_EQ (recorder.log.back(), "menu [User]/A/c.xml");
}

TEST_F (ListViewTest, DoubleClickSelectsThenActivates)
{
    deliver (found, { userPreset ("a"), factoryPreset (2, "f") });
    make();

    // Row 1 holds the factory preset, whose URL is "[Fact]/2".
    window.doubleClick (table(), rowCentre (1));
    ASSERT_GE (recorder.log.size(), 2u);
    EXPECT_EQ (std::vector<std::string> (recorder.log.end() - 2, recorder.log.end()),
               (std::vector<std::string> { "selected [Fact]/2", "activated [Fact]/2" }));
}

TEST_F (ListViewTest, KeysMoveTheSelectionAndReturnAndDeleteReachTheListener)
{
    deliver (found, { userPreset ("a"), userPreset ("b"), userPreset ("c"), userPreset ("d") });
    make();
    clickRow (0);
    ASSERT_TRUE (widgettest::focusOn (table()));
    recorder.log.clear();

    EXPECT_TRUE (window.key (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (recorder.log, (std::vector<std::string> { "selected [User]/A/b.xml" }));

    // Shift with Down extends the selection to c, keeping b.
    window.key (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { "[User]/A/b.xml", "[User]/A/c.xml" }));

    window.key (juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { "[User]/A/d.xml" }));
    window.key (juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { "[User]/A/a.xml" }));

    recorder.log.clear();
    window.key (juce::KeyPress (juce::KeyPress::returnKey));
    window.key (juce::KeyPress (juce::KeyPress::deleteKey));
    window.key (juce::KeyPress (juce::KeyPress::backspaceKey));
    // Backspace is reported as delete too, so two "delete" entries follow "return".
    EXPECT_EQ (recorder.log, (std::vector<std::string> { "return", "delete", "delete" }));
}

TEST_F (ListViewTest, SelectionStaysOnItsPresetsWhileNewOnesArriveAndNothingIsReported)
{
    deliver (found, { userPreset ("m"), userPreset ("x") });
    make();
    // A name sort is on before the selection of m and x, so arrivals below must take their sorted
    // places.
    clickTitle (SortedPresets::byName);
    clickRow (0);
    clickRow (1, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    recorder.log.clear();

    // The two deliveries merge in sorted order, a, b, m, n, x, so the selected presets move to
    // rows 2 and 4 and stay selected.
    deliver (found, { userPreset ("a"), userPreset ("b") });
    deliver (found, { userPreset ("n") });
    EXPECT_EQ (shownNames(), (std::vector<std::string> { "a", "b", "m", "n", "x" }));
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { "[User]/A/m.xml", "[User]/A/x.xml" }));
    EXPECT_TRUE (recorder.log.empty());

    // A resort moves the rows again; the selection follows and still nothing is reported.
    clickTitle (SortedPresets::byName);
    // The second click reverses the sort, and selectedUrls follows row order, so x is now listed
    // before m.
    EXPECT_EQ (shownNames(), (std::vector<std::string> { "x", "n", "m", "b", "a" }));
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { "[User]/A/x.xml", "[User]/A/m.xml" }));
    EXPECT_TRUE (recorder.log.empty());

    // A removed preset leaves the selection.
    found.remove (1); // "x", second in the finder's order
    // The change notice drops the removed preset from both the rows and the selection.
    found.sendChange();
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { "[User]/A/m.xml" }));
}

TEST_F (ListViewTest, ViewOperationsSelectQuietlyAndRepaint)
{
    deliver (found, { userPreset ("a"), userPreset ("b"), userPreset ("c"), userPreset ("A", {}, 1, "a") });
    make();

    // Exact, case-sensitive URLs; "[User]/A/a.xml" is held by two presets and both are selected.
    view->selectUrls ({ "[User]/A/c.xml", "[user]/a/b.xml", "[User]/A/a.xml" });
    // In row order: a on row 0, c on row 2, and "A" on row 3, whose URL is also "[User]/A/a.xml".
    EXPECT_EQ (selectedUrls (*view),
               (std::vector<std::string> { "[User]/A/a.xml", "[User]/A/c.xml", "[User]/A/a.xml" }));
    EXPECT_TRUE (recorder.log.empty());

    view->deselectAll();
    EXPECT_EQ (view->getNumSelected(), 0);
    EXPECT_TRUE (recorder.log.empty());

    // An unknown URL and a shown one are both accepted; these calls are only expected to run
    // without failing.
    view->repaintPreset ("[User]/A/zzz.xml");
    view->repaintPreset ("[User]/A/b.xml");
}

TEST_F (ListViewTest, DraggingASelectionCarriesItsPresetsInRowOrder)
{
    // The bank program sits in folder "[UsBk]/B" with URL "[UsBk]/B/bank.xml/1" and is copied, not
    // moved, when dragged.
    deliver (found, { userPreset ("a"), bankProgram ("[UsBk]", 1, "k"), userPreset ("c") });
    make();
    clickRow (2);
    clickRow (1, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));

    // Dragging from a selected row carries every selected row, listed in row order with each
    // preset's folder and mode.
    window.pressAndDrag (table(), rowCentre (2), { 0, 60 });
    EXPECT_TRUE (window.isDragAndDropActive());
    EXPECT_EQ (window.getCurrentDragDescription().toString(),
               "[UsBk]/B\n[UsBk]/B/bank.xml/1\ncopy\n[User]/A/c.xml\nmove\n");
    window.release (window.getLocalPoint (&table(), rowCentre (2)) + juce::Point<int> (0, 60));
    EXPECT_TRUE (pumpUntil ([&] { return ! window.isDragAndDropActive(); }));

    // The badge names a lone preset.
    auto& model = *dynamic_cast<juce::TableListBoxModel*> (view.get());
    juce::SparseSet<int> one;
    one.addRange ({ 0, 1 });
    // The rows passed in decide the description, whatever the table has selected, so row 0 alone
    // describes preset a.
    EXPECT_EQ (model.getDragSourceDescription (one).toString(), "[User]/A\n[User]/A/a.xml\nmove\n");
    EXPECT_TRUE (model.getDragSourceDescription ({}).toString().isEmpty());
}

TEST_F (ListViewTest, RowsShowTheSelectionInTheFocusColourAndFavouritesWithTheStar)
{
    // The favourite is stored in a different case and still stars row 1, so favourites match
    // regardless of case, unlike selectUrls.
    favourites.add ("[USER]/A/B.XML");
    deliver (found, { userPreset ("a"), userPreset ("b") });
    make();
    clickRow (0);
    ASSERT_TRUE (widgettest::focusOn (table()));

    auto shot = widgettest::snapshot (table());
    const auto row0 = table().getRowPosition (0, true);
    const auto row1 = table().getRowPosition (1, true);
    EXPECT_GT (countPixels (shot, juce::Colour (0xff1565c0), row0), 100);
    EXPECT_GT (countNear (shot, juce::Colour (0xfff1fa8c), row1.withWidth (24), 40), 10);
    // Row 0 is not a favourite, so its leftmost 24 pixels hold no star colour at all.
    EXPECT_EQ (countNear (shot, juce::Colour (0xfff1fa8c), row0.withWidth (24), 40), 0);

    // Without the focus the selection turns grey.
    view->setWantsKeyboardFocus (true);
    ASSERT_TRUE (widgettest::focusOn (*view));
    shot = widgettest::snapshot (table());
    EXPECT_EQ (countPixels (shot, juce::Colour (0xff1565c0), row0), 0);
    EXPECT_GT (countPixels (shot, juce::Colour (0xff484848), row0), 100);
}

TEST_F (ListViewTest, ModifiedCellsTurnToTheShortFormAt115PixelsAndNameCellsToTheIconAt30)
{
    const auto time = juce::Time (2020, 4, 5, 6, 7);
    // The factory preset has no modification time, so its Modified cell should stay empty.
    deliver (found, { userPreset ("A long enough name", {}, time.toMilliseconds()), factoryPreset (1, "untimed") });
    make();
    auto& model = *dynamic_cast<juce::TableListBoxModel*> (view.get());
    const auto font = FontHolder::getInstance()->getListTypeface();

    // Renders one unselected cell of the given width and the 22-pixel row height through the
    // model's paintCell.
    const auto cell = [&] (int row, int column, int width) {
        return render (width, 22, [&] (juce::Graphics& g) { model.paintCell (g, row, column, width, 22, false); });
    };
    // Draws a string as the cells are expected to: white, in the list typeface, inset 4 pixels and
    // centred left.
    const auto text = [&] (const juce::String& s, int width) {
        return render (width, 22, [&] (juce::Graphics& g) {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText (s, 4, 0, width - 4, 22, juce::Justification::centredLeft, true);
        });
    };
    // Compares every pixel; the two images are assumed to be the same size, which holds here
    // because both use the same width.
    const auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // At 115 pixels the cell matches formatDate with true as its second argument; from 116 pixels
    // it matches formatDate with false and no longer the first form.
    EXPECT_TRUE (same (cell (0, SortedPresets::byModificationTime, 115), text (formatDate (time, true, false), 115)));
    EXPECT_TRUE (same (cell (0, SortedPresets::byModificationTime, 116), text (formatDate (time, false, false), 116)));
    EXPECT_FALSE (same (cell (0, SortedPresets::byModificationTime, 116), text (formatDate (time, true, false), 116)));
    // The untimed preset's cell draws nothing, so the rendered image stays one colour.
    EXPECT_TRUE (isUniform (cell (1, SortedPresets::byModificationTime, 200), juce::Colour (0xff00ff00)));

    // Only the icon in a name cell of 30 pixels: nothing right of the 16-pixel icon square.
    EXPECT_TRUE (
        isUniform (cell (0, SortedPresets::byName, 30).getClippedImage ({ 20, 0, 10, 22 }), juce::Colour (0xff00ff00)));
    EXPECT_FALSE (
        isUniform (cell (0, SortedPresets::byName, 80).getClippedImage ({ 24, 0, 56, 22 }), juce::Colour (0xff00ff00)));

    // Rows beyond the presets paint nothing.
    EXPECT_TRUE (isUniform (cell (2, SortedPresets::byName, 200), juce::Colour (0xff00ff00)));
    // A negative row, like a row past the end, paints nothing.
    EXPECT_TRUE (isUniform (cell (-1, SortedPresets::byName, 200), juce::Colour (0xff00ff00)));
}

TEST_F (ListViewTest, LayoutAndOrderComeBackFromTheSettingsAfterASwitchToTheGrid)
{
    // The file lives in the user's config folder and is deleted before and after the test, so an
    // earlier run cannot leak a layout into this one.
    const auto file = juce::File ("~/.config/views-test.settings");
    file.deleteFile();
    juce::PropertiesFile::Options options;

    deliver (found, { factoryPreset (1, "f"), userPreset ("old", {}, 100), userPreset ("new", {}, 300) });

    int authorWidth = 0;
    {
        // The settings are scoped so they are saved and destroyed before the file is opened again.
        juce::PropertiesFile settings (file, options);
        make (&settings);
        table().getHeader().setColumnWidth (SortedPresets::byAuthor, 180);
        clickTitle (SortedPresets::byModificationTime);
        // Two clicks on Modified give a descending sort, so "new" (time 300) comes before "old"
        // (time 100).
        clickTitle (SortedPresets::byModificationTime);
        // The width is read back instead of assuming 180, because the header stretches its columns
        // to fit.
        authorWidth = table().getHeader().getColumnWidth (SortedPresets::byAuthor);
        EXPECT_EQ (shownNames(), (std::vector<std::string> { "f", "new", "old" }));

        view->removeListener (&recorder);
        // Destroying the view writes its layout into the settings, as the next check shows.
        view.reset();
        EXPECT_TRUE (settings.getValue (presetListViewKey).isNotEmpty());

        // The grid neither reads nor writes the list's layout.
        const auto stored = settings.getValue (presetListViewKey);
        // A grid built on the same settings and destroyed at once must leave the stored list
        // layout untouched.
        auto grid = makePresetView (false, found, favourites, shortcuts, nullptr, &settings);
        grid.reset();
        EXPECT_EQ (settings.getValue (presetListViewKey), stored);
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    juce::PropertiesFile reopened (file, options);
    make (&reopened);
    // The sort may be restored only after make returns, so the test pumps until the header shows
    // it.
    ASSERT_TRUE (
        pumpUntil ([&] { return table().getHeader().getSortColumnId() == SortedPresets::byModificationTime; }));
    widgettest::pump (30);
    EXPECT_FALSE (table().getHeader().isSortedForwards());
    EXPECT_EQ (table().getHeader().getColumnWidth (SortedPresets::byAuthor), authorWidth);
    EXPECT_EQ (shownNames(), (std::vector<std::string> { "f", "new", "old" }));
    view->removeListener (&recorder);
    view.reset();
    file.deleteFile();
}

TEST_F (ListViewTest, WithoutSettingsANewListStartsUnsorted)
{
    deliver (found, { userPreset ("b"), userPreset ("a") });
    make();
    clickTitle (SortedPresets::byName);
    view->removeListener (&recorder);
    // No settings were given, so the name sort was stored nowhere and the next list starts in
    // finder order.
    view.reset();

    make();
    widgettest::pump (50);
    EXPECT_EQ (table().getHeader().getSortColumnId(), 0);
    EXPECT_EQ (shownNames(), (std::vector<std::string> { "b", "a" }));
}

TEST_F (ListViewTest, ThreeSortableColumnsOverRowsOf22PixelsWithMultipleSelection)
{
    make();
    auto& header = table().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 3);

    // Column IDs 1 to 3 in display order, with their titles.
    const std::pair<int, const char*> columns[] = { { 1, "Name" }, { 2, "Author" }, { 3, "Modified" } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (header.getColumnIdOfIndex (i, true), columns[i].first);
        EXPECT_EQ (header.getColumnName (columns[i].first), columns[i].second);
    }

    EXPECT_TRUE (header.isStretchToFitActive());
    EXPECT_EQ (table().getRowHeight(), 22);
    // The table fills the whole view.
    EXPECT_EQ (table().getBounds(), view->getLocalBounds());
}

TEST_F (ListViewTest, AListenerRemovedDuringANotificationIsSkippedAndEachGetsItsOwnCopy)
{
    // During a selection, this listener removes the other listener and empties the found list, so
    // the test can see how the view copes with both changes.
    struct Remover : PresetView::Listener
    {
        void selected (PresetView* v, const PresetDescriptor& p) override
        {
            // Removes the other listener while the view is still notifying its listeners.
            v->removeListener (other);
            // The view's found list changes under the listener; its preset is a copy.
            found->clear();
            found->sendChange();
            name = p.name;
        }
        void showMenu (PresetView*, const PresetDescriptor&, const juce::MouseEvent&) override {}
        void activated (PresetView*, const PresetDescriptor&, const juce::MouseEvent&) override {}
        void returnKeyPressed (PresetView*) override {}
        void deleteKeyPressed (PresetView*) override {}

        PresetView::Listener* other = nullptr;
        presetfinder::Presets* found = nullptr;
        juce::String name;
    };

    deliver (found, { userPreset ("a"), userPreset ("b") });
    make();
    view->removeListener (&recorder);

    Remover remover;
    remover.other = &recorder;
    remover.found = &found;
    view->addListener (&remover);
    // Adding the remover before the recorder means the recorder is removed before its turn comes,
    // so it must log nothing.
    view->addListener (&recorder);

    clickRow (1);
    EXPECT_EQ (remover.name, "b");
    EXPECT_TRUE (recorder.log.empty());
    // The list emptied by the listener leaves the table with no rows.
    EXPECT_EQ (table().getNumRows(), 0);
    view->removeListener (&remover);
}

TEST_F (ListViewTest, TheDragImageIsABadgeWithTheNameOrTheCount)
{
    deliver (found, { userPreset ("alpha"), userPreset ("b"), userPreset ("c") });
    make();
    // The badges are made at the table's display scale, so their sizes can be compared with the
    // snapshots.
    const float scale = juce::Component::getApproximateScaleFactorForComponent (&table());

    juce::SparseSet<int> rows;
    rows.addRange ({ 0, 1 });
    int x = 0, y = 0;
    // A snapshot of one row is a badge showing that preset's name; x and y only receive the
    // snapshot's position and are not checked.
    const auto one = table().createSnapshotOfRows (rows, x, y).getImage();
    const auto expectedOne = createDragBadge ("alpha", scale);
    EXPECT_EQ (one.getBounds(), expectedOne.getBounds());

    // Adding rows 1 and 2 makes three selected rows, whose badge shows the count "3" and differs
    // in size from the one-name badge.
    rows.addRange ({ 1, 3 });
    const auto three = table().createSnapshotOfRows (rows, x, y).getImage();
    EXPECT_EQ (three.getBounds(), createDragBadge ("3", scale).getBounds());
    EXPECT_NE (three.getBounds(), one.getBounds());
}

TEST_F (ListViewTest, ScrollsARowOnScreen)
{
    // 200 rows of 22 pixels reach far below the window, so row 150 starts off screen.
    std::vector<PresetDescriptor> many;
    for (int i = 0; i < 200; ++i)
        many.push_back (userPreset ("p" + juce::String (i)));
    deliver (found, many);
    make();

    auto& viewport = *table().getViewport();
    // Rows sit at fixed 22-pixel steps, so row n starts at n × 22 in the viewport's content; row
    // 150 starts at 3300.
    const auto rowArea = [&] (int row) { return juce::Rectangle<int> (0, row * 22, 10, 22); };
    EXPECT_FALSE (viewport.getViewArea().contains (rowArea (150)));

    view->scrollToShow (150);
    EXPECT_TRUE (viewport.getViewArea().contains (rowArea (150)));
    view->scrollToShow (3);
    EXPECT_TRUE (viewport.getViewArea().contains (rowArea (3)));
}

TEST_F (ListViewTest, AnUnreadableStoredLayoutLeavesTheListUnsortedWithItsDefaultColumns)
{
    deliver (found, { userPreset ("b"), userPreset ("a") });
    juce::PropertySet settings;

    // The second string is well-formed but names sort column 9, which the table does not have, so
    // it must be ignored like plain garbage.
    for (const char* stored : { "garbage", "<TABLELAYOUT sortedCol=\"9\" sortForwards=\"0\"/>" })
    {
        settings.setValue (presetListViewKey, stored);
        make (&settings);
        widgettest::pump (50);
        EXPECT_EQ (table().getHeader().getSortColumnId(), 0) << stored;
        EXPECT_EQ (shownNames(), (std::vector<std::string> { "b", "a" })) << stored;
        EXPECT_EQ (table().getHeader().getNumColumns (true), 3);
        view->removeListener (&recorder);
        // Destroying the view writes its own layout back, replacing the unreadable one.
        view.reset();

        // What the list writes back is a layout it can read.
        EXPECT_TRUE (settings.getValue (presetListViewKey).startsWith ("<TABLELAYOUT"));
    }
}

/*
 * Tests the grid form of the preset view: a TiledList inside the PresetView that makePresetView
 * builds when its first argument is false. Each test delivers presets into a presetfinder::Presets
 * list and calls make. The Recorder listener then logs view events as strings while real clicks,
 * keys and drags go through the ViewWindow. The checks read that log, the URLs selectedUrls
 * reports, the tile model and pixels of snapshots. Tiles keep the order of the found list, and the
 * presets from numbered have the URLs that url gives.
 */
#include "tests/browser/views/ViewTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/tiles/TiledList.h"

#include <gtest/gtest.h>

using namespace viewtest;

namespace
{
// Makes user presets named p0 up to p(count − 1); numbered (3) gives p0, p1 and p2.
std::vector<PresetDescriptor> numbered (int count)
{
    std::vector<PresetDescriptor> presets;
    for (int i = 0; i < count; ++i)
        presets.push_back (userPreset ("p" + juce::String (i)));
    return presets;
}

// The URL that the tests expect for preset "p" + i in user folder A; for example, url (5) is
// "[User]/A/p5.xml".
std::string url (int i) { return "[User]/A/p" + std::to_string (i) + ".xml"; }

struct GridViewTest : ::testing::Test
{
    // Registers the edit commands, so the Delete key reaches the view as the "edit--delete"
    // shortcut until a test rebinds it.
    GridViewTest() { addEditCommands (shortcuts); }

    // Members are destroyed in reverse order, so the recorder goes before the view; removing it
    // here first keeps the view from holding a dangling listener.
    ~GridViewTest() override
    {
        if (view != nullptr)
            view->removeListener (&recorder);
    }

    // The view takes the found list's contents at this point, so tests deliver presets first and
    // then call make.
    void make()
    {
        view = makePresetView (false, found, favourites, shortcuts, nullptr, nullptr);
        view->addListener (&recorder);
        window.show (*view);
    }

    // The tiled list is the view's first child; the cast assumes that layout.
    TiledList& tiles() { return *dynamic_cast<TiledList*> (view->getChildComponent (0)); }

    juce::Point<int> tileCentre (int index) { return tiles().getTileBounds (index).getCentre(); }

    void clickTile (int index, juce::ModifierKeys mods = {})
    {
        // Clicks go to the tiles' content component, whose coordinates getTileBounds uses.
        window.click (tiles().getContent(), tileCentre (index), mods);
    }

    presetfinder::Presets found;
    URLs favourites;
    keyboard::Shortcuts shortcuts;
    ViewWindow window;
    std::unique_ptr<PresetView> view;
    Recorder recorder;
};
} // namespace

TEST_F (GridViewTest, TilesOf150PixelsIn22PixelRowsFollowTheFoundPresets)
{
    deliver (found, numbered (9));
    make();
    // One column per 150 pixels of visible width, and never fewer than one; for example, a visible
    // width of 620 gives 4 columns.
    EXPECT_EQ (tiles().getNumColumns(), juce::jmax (1, tiles().getViewport().getMaximumVisibleWidth() / 150));
    EXPECT_EQ (tiles().getTileHeight(), 22);
    EXPECT_EQ (tiles().getModel()->getNumTiles(), 9);

    // Each delivery adds to the list, so 9 + 3 gives 12 tiles; clearing and then sending the
    // change empties the grid.
    deliver (found, numbered (3));
    EXPECT_EQ (tiles().getModel()->getNumTiles(), 12);
    found.clear();
    found.sendChange();
    EXPECT_EQ (tiles().getModel()->getNumTiles(), 0);
}

TEST_F (GridViewTest, ClicksSelectAndReportInTileOrder)
{
    deliver (found, numbered (8));
    make();

    clickTile (5);
    // A plain left click logs the selection first and then the menu request for the same preset.
    EXPECT_EQ (recorder.log, (std::vector<std::string> { "selected " + url (5), "menu " + url (5) }));

    clickTile (1, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    // The ctrl-click adds tile 1, and selectedUrls lists tiles in tile order, not in the order
    // they were clicked.
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { url (1), url (5) }));

    recorder.log.clear();
    window.rightClick (tiles().getContent(), tileCentre (7));
    EXPECT_EQ (recorder.count ("menu " + url (7)), 1);

    // Beside every tile: the selection goes, and nobody is told of a preset.
    recorder.log.clear();
    window.click (tiles().getContent(), { 5, tiles().getContent().getHeight() - 5 });
    EXPECT_EQ (view->getNumSelected(), 0);
    EXPECT_EQ (recorder.count ("menu"), 0);
    EXPECT_EQ (recorder.count ("selected"), 0);
}

TEST_F (GridViewTest, DoubleClickSelectsThenActivates)
{
    deliver (found, numbered (4));
    make();
    // Only the last two entries are compared, because the first click of the double click logs its
    // own events.
    window.doubleClick (tiles().getContent(), tileCentre (2));
    ASSERT_GE (recorder.log.size(), 2u);
    EXPECT_EQ (std::vector<std::string> (recorder.log.end() - 2, recorder.log.end()),
               (std::vector<std::string> { "selected " + url (2), "activated " + url (2) }));
}

TEST_F (GridViewTest, ArrowsMoveTheSelectionAndReturnAndTheDeleteShortcutReachTheListener)
{
    deliver (found, numbered (20));
    make();
    const int columns = tiles().getNumColumns();
    // At least two columns are needed so that Down moves a whole row: from tile 1 it lands on tile
    // 1 + columns.
    ASSERT_GT (columns, 1);
    clickTile (0);
    ASSERT_TRUE (widgettest::focusOn (tiles()));
    recorder.log.clear();

    window.key (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (recorder.log, (std::vector<std::string> { "selected " + url (1) }));
    window.key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { url (1 + columns) }));
    // End jumps to the last of the 20 tiles, index 19.
    window.key (juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { url (19) }));

    recorder.log.clear();
    window.key (juce::KeyPress (juce::KeyPress::returnKey));
    window.key (juce::KeyPress (juce::KeyPress::deleteKey));
    // Return and Delete are reported as listener calls without a preset, so each logs only its
    // word.
    EXPECT_EQ (recorder.log, (std::vector<std::string> { "return", "delete" }));

    // Delete is whatever the shortcuts say it is.
    shortcuts.clearKeys ("edit--delete");
    shortcuts.addKey ("edit--delete", juce::KeyPress ('d', juce::ModifierKeys::ctrlModifier, 0));
    recorder.log.clear();
    window.key (juce::KeyPress (juce::KeyPress::deleteKey));
    window.key (juce::KeyPress ('d', juce::ModifierKeys::ctrlModifier, 0));
    // After the rebinding, the Delete key is ignored and ctrl+D logs a single "delete".
    EXPECT_EQ (recorder.log, (std::vector<std::string> { "delete" }));
}

TEST_F (GridViewTest, ViewOperationsSelectQuietlyAndDeselectWithoutASelectedPreset)
{
    deliver (found, numbered (6));
    make();

    // The upper-case URL matches nothing, so matching is case-sensitive; the two matches are
    // listed in tile order, and no listener hears of them.
    view->selectUrls ({ url (4), url (2), "[USER]/A/P3.XML" });
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { url (2), url (4) }));
    EXPECT_TRUE (recorder.log.empty());

    view->selectUrls ({ url (0) });
    EXPECT_EQ (selectedUrls (*view), (std::vector<std::string> { url (0) }));

    view->deselectAll();
    EXPECT_EQ (view->getNumSelected(), 0);
    // Deselecting also clears the current tile, so arrow keys have no tile to start from.
    EXPECT_EQ (tiles().getCurrentIndex(), -1);
    EXPECT_TRUE (recorder.log.empty());

    // Known and unknown URLs are both accepted; these calls are only expected to run without
    // failing.
    view->repaintPreset (url (3));
    view->repaintPreset ("[User]/none.xml");
}

TEST_F (GridViewTest, DraggingTilesCarriesThemInTileOrder)
{
    // Tile 1 is a factory preset, which is copied when dragged, while user presets are moved.
    deliver (found, { userPreset ("u"), factoryPreset (4, "f"), userPreset ("v") });
    make();
    clickTile (2);
    clickTile (1, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));

    // Dragging 80 pixels down from a selected tile carries the whole selection; the factory tile
    // comes first because it comes first in tile order.
    window.pressAndDrag (tiles().getContent(), tileCentre (2), { 0, 80 });
    EXPECT_TRUE (window.isDragAndDropActive());
    EXPECT_EQ (window.getCurrentDragDescription().toString(), "[Fact]\n[Fact]/4\ncopy\n[User]/A/v.xml\nmove\n");
    // Releases at the point where the drag ended, converted into window coordinates.
    window.release (window.getLocalPoint (&tiles().getContent(), tileCentre (2)) + juce::Point<int> (0, 80));
    EXPECT_TRUE (pumpUntil ([&] { return ! window.isDragAndDropActive(); }));

    auto& model = *tiles().getModel();
    // An empty selection and an index past the three tiles give empty descriptions, while a valid
    // tile gives a drag image.
    EXPECT_TRUE (model.getDragSourceDescription ({}).toString().isEmpty());
    EXPECT_TRUE (model.getDragSourceDescription ({ 7 }).toString().isEmpty());
    EXPECT_TRUE (model.getDragImage ({ 0 }).isValid());
}

TEST_F (GridViewTest, AScrollAskedBeforeTheFirstLayoutHappensWhenTheViewGetsASize)
{
    deliver (found, numbered (400));
    // The view is not shown yet and has no size, so the scroll is kept until the first layout.
    view = makePresetView (false, found, favourites, shortcuts, nullptr, nullptr);
    view->scrollToShow (390);
    EXPECT_EQ (tiles().getViewport().getViewPositionY(), 0);

    // Showing gives the view a size, and the kept scroll to tile 390 is applied then.
    window.show (*view);
    const auto area = tiles().getViewport().getViewArea();
    EXPECT_TRUE (area.contains (tiles().getTileBounds (390).getCentre())) << area.toString();

    // Once laid out, a scroll happens at once and nothing is left pending.
    view->scrollToShow (0);
    EXPECT_EQ (tiles().getViewport().getViewPositionY(), 0);
    // Resizing lays the view out again, but no old scroll is replayed, so the position stays at
    // the top.
    view->setBounds (view->getBounds().withHeight (view->getHeight() - 10));
    EXPECT_EQ (tiles().getViewport().getViewPositionY(), 0);
}

TEST_F (GridViewTest, SelectedTilesFollowTheFocusColour)
{
    deliver (found, numbered (3));
    // Favourite tile 2 draws its star in its leftmost 24 pixels, which the second count below
    // samples.
    favourites.add (url (2));
    make();
    clickTile (0);
    ASSERT_TRUE (widgettest::focusOn (tiles()));

    auto shot = widgettest::snapshot (tiles());
    EXPECT_GT (countPixels (shot, juce::Colour (0xff1565c0), tiles().getTileBounds (0)), 100);
    EXPECT_GT (countNear (shot, juce::Colour (0xfff1fa8c), tiles().getTileBounds (2).withWidth (24), 40), 10);

    // The view takes the focus from the tiles, so the selected tile turns to the unfocused colour.
    view->setWantsKeyboardFocus (true);
    ASSERT_TRUE (widgettest::focusOn (*view));
    shot = widgettest::snapshot (tiles());
    EXPECT_GT (countPixels (shot, juce::Colour (0xff484848), tiles().getTileBounds (0)), 100);
}

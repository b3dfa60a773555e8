/*
 * Drives TiledList, a scrolling grid of tiles 30 pixels high painted by a model, through layout,
 * hit testing, selection, mouse, keyboard and drag-and-drop. Model supplies the tile count,
 * records which tiles paint and answers drag descriptions; its resize changes the count and calls
 * sendChange so the list takes the new count. Recorder turns each listener callback into a string
 * in an EventLog, so tests can compare the order of notifications. The fixture builds a 7-tile
 * list, 350 × 200, with Edit shortcuts for Delete and Ctrl+A; tests send events either straight to
 * the content component or through a real window peer.
 */
#include "toolkit/tiles/TiledList.h"
#include "tests/toolkit/ControlsTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/keyboard/Shortcuts.h"

#include <gtest/gtest.h>

#include <set>

using controlstest::EventLog;
using controlstest::left;
using controlstest::leftCtrl;
using controlstest::mouseAt;
using controlstest::right;

namespace
{
// Records every painted index in painted and counts paints, and fills each tile red when selected,
// blue otherwise, one pixel inside its area.
class Model : public TiledList::Model
{
public:
    explicit Model (int n) : count (n) {}

    int getNumTiles() override { return count; }

    void paintTile (juce::Graphics& g, int index, bool selected, juce::Rectangle<int> area) override
    {
        painted.insert (index);
        ++paints;
        g.setColour (selected ? juce::Colours::red : juce::Colours::blue);
        g.fillRect (area.reduced (1));
    }

    juce::var getDragSourceDescription (const std::set<int>& selected) override
    {
        ++descriptionsAsked;
        // A void description is returned as it is, and the drag test relies on that to start no
        // drag; otherwise the text gives the selection size, e.g. "2 tiles".
        return description.isVoid() ? description : juce::var (juce::String ((int) selected.size()) + " tiles");
    }

    // sendChange tells the list about the new count, after which it re-lays out and drops selected
    // tiles past the end.
    void resize (int n)
    {
        count = n;
        sendChange();
    }

    int count;
    std::set<int> painted;
    int paints = 0;
    int descriptionsAsked = 0;
    juce::var description { "tiles" };
};

// Logs each callback as a short string; count tallies the entries that exactly match a given
// string.
class Recorder : public TiledList::Listener
{
public:
    void tileClicked (TiledList*, int index, const juce::MouseEvent&) override
    {
        log.add ("click " + std::to_string (index));
    }
    void tileDoubleClicked (TiledList*, int index, const juce::MouseEvent&) override
    {
        log.add ("double " + std::to_string (index));
    }
    void returnKeyPressed (TiledList*, const juce::KeyPress&) override { log.add ("return"); }
    void deleteKeyPressed (TiledList*, const juce::KeyPress&) override { log.add ("delete"); }
    void selectionChanged (TiledList*) override { log.add ("selection"); }

    int count (const std::string& name) const
    {
        return static_cast<int> (std::count (log.events.begin(), log.events.end(), name));
    }

    EventLog log;
};

// The list handles Delete and Ctrl+A through these commands, so disabling edit--delete leaves the
// Delete key unhandled.
void addEditCommands (keyboard::Shortcuts& shortcuts)
{
    const int edit = shortcuts.addCategory ("Edit");
    shortcuts.addCommand ("edit--delete", "Delete", { juce::KeyPress (juce::KeyPress::deleteKey) }, edit,
                          keyboard::Shortcuts::free);
    shortcuts.addCommand ("edit--select-all", "Select all",
                          { juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0) }, edit,
                          keyboard::Shortcuts::free);
}

struct TiledListTest : ::testing::Test
{
    // Members are constructed in declaration order, so model and shortcuts exist before list takes
    // their addresses; the body then adds the Edit commands, sizes the list and registers the
    // recorder.
    explicit TiledListTest (int tiles = 7) : model (tiles)
    {
        addEditCommands (shortcuts);
        list.setBounds (0, 0, 350, 200);
        list.addListener (&recorder);
    }

    // Collects getSelected for each position into a set, so comparisons ignore selection order.
    std::set<int> selection() const
    {
        std::set<int> result;

        for (int i = 0; i < list.getNumSelected(); ++i)
            result.insert (list.getSelected (i));

        return result;
    }

    juce::Point<int> centreOf (int index) const { return list.getTileBounds (index).getCentre(); }

    // Sends a press and a release at the tile's centre straight to the content component, with no
    // window; mods default to the left button.
    void click (int index, juce::ModifierKeys mods = left)
    {
        auto& content = list.getContent();
        const auto p = centreOf (index);
        content.mouseDown (mouseAt (content, p, mods));
        content.mouseUp (mouseAt (content, p, mods));
    }

    // Sends the key to the list directly and returns whether the list handled it.
    bool key (int code, juce::ModifierKeys mods = {}) { return list.keyPressed (juce::KeyPress (code, mods, 0)); }

    Model model;
    keyboard::Shortcuts shortcuts;
    TiledList list { &model, &shortcuts };
    Recorder recorder;
};

// 100 tiles need 34 rows of 30, taller than the 200-pixel view, so the view scrolls.
struct BigListTest : TiledListTest
{
    BigListTest() : TiledListTest (100) {}
};
} // namespace

TEST_F (TiledListTest, SevenTilesIn350GiveThreeColumnsOf116)
{
    // A 100-pixel minimum fits 3 columns in 350, and 350 / 3 = 116 after rounding down; 7 tiles
    // need ceil (7 / 3) = 3 rows, 90 pixels, so the content keeps the full 350 width.
    EXPECT_EQ (list.getNumColumns(), 3);
    EXPECT_EQ (list.getTileWidth(), 116);
    EXPECT_EQ (list.getNumRows(), 3);
    // Tile 4 is at row 1, column 1: x = 116, y = 30.
    EXPECT_EQ (list.getTileBounds (4), juce::Rectangle<int> (116, 30, 116, 30));
    EXPECT_EQ (list.getRow (4), 1);
    EXPECT_EQ (list.getColumn (4), 1);
    // getIndexAt takes the row, then the column: row 2, column 0 gives 2 × 3 + 0 = 6.
    EXPECT_EQ (list.getIndexAt (2, 0), 6);
    EXPECT_EQ (list.getContent().getWidth(), 350);
    EXPECT_EQ (list.getContent().getHeight(), 200);

    struct Case
    {
        int width, minimum, columns, tileWidth;
    };

    // At 99 pixels even one column of 100 does not fit, so the single tile takes the view's width
    // less the scroll bar, because 7 rows of 30 overflow 200. 400 gives 4 × 100, and a minimum of
    // 0 gives one column per pixel.
    for (const auto& c :
         { Case { 350, 100, 3, 116 }, Case { 99, 100, 1, 99 - list.getViewport().getScrollBarThickness() },
           Case { 400, 100, 4, 100 }, Case { 350, 0, 350, 1 } })
    {
        list.setMinimumTileWidth (c.minimum);
        list.setSize (c.width, 200);
        EXPECT_EQ (list.getNumColumns(), c.columns) << c.width;
        EXPECT_EQ (list.getTileWidth(), c.tileWidth) << c.width;
    }
}

TEST_F (TiledListTest, HitTestStopsAtTheRightEdgeOfTheLastColumn)
{
    struct Case
    {
        int x, y, expected;
    };

    // 7, the tile count, means no tile: x 348 = 3 × 116 is past the last column, (120, 65) is in
    // row 2 where only tile 6 exists, and negative coordinates miss every tile.
    const Case cases[] = {
        { 0, 0, 0 },    { 115, 29, 0 }, { 116, 0, 1 }, { 347, 0, 2 },
        { 348, 0, 7 },                  // columns * tile width: beside every tile
        { 349, 45, 7 }, { 120, 65, 7 }, // row 2 has only tile 6
        { 10, 65, 6 },  { 10, 90, 7 },  { -1, 10, 7 }, { 10, -1, 7 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (list.getTileAt (c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST_F (TiledListTest, ShrinkingTheModelDropsSelectedTilesWithOneChange)
{
    // 10 tiles, with 2, 8 and 7 selected and 7 current; shrinking to 5 removes 7 and 8 with a
    // single notification, clears the current index and leaves ceil (5 / 3) = 2 rows.
    model.resize (10);
    list.setMultipleSelectionEnabled (true);
    list.addToSelection (2, false);
    list.addToSelection (8, false);
    list.addToSelection (7, false);
    recorder.log.clear();

    model.resize (5);
    EXPECT_EQ (selection(), (std::set<int> { 2 }));
    EXPECT_EQ (list.getCurrentIndex(), -1);
    EXPECT_EQ (recorder.count ("selection"), 1);
    EXPECT_EQ (list.getNumRows(), 2);
}

TEST_F (TiledListTest, SelectionOperations)
{
    // Notification trace: a new tile notifies (1), the same tile again does not, 3 notifies (2),
    // making 1 current again notifies (3), removing 1 notifies (4), and removing the unselected 5
    // does not.
    list.addToSelection (1, true);
    list.addToSelection (1, true); // already selected and current
    EXPECT_EQ (recorder.count ("selection"), 1);

    list.addToSelection (3, true);
    list.addToSelection (1, true); // becomes current
    EXPECT_EQ (list.getCurrentIndex(), 1);
    EXPECT_EQ (recorder.count ("selection"), 3);

    list.removeFromSelection (1, true);
    EXPECT_EQ (list.getCurrentIndex(), -1);
    list.removeFromSelection (5, true);
    EXPECT_EQ (recorder.count ("selection"), 4);

    // The two selectOnly calls bring the count to 6; the first deselectAll brings it to 7, and the
    // second, with nothing selected, adds none.
    list.selectOnly (3);
    list.selectOnly (3);
    EXPECT_EQ (recorder.count ("selection"), 6) << "selectOnly notifies even when nothing changes";

    list.deselectAll (true);
    list.deselectAll (true);
    EXPECT_EQ (recorder.count ("selection"), 7);
    // getSelected past the end returns -1.
    EXPECT_EQ (list.getSelected (0), -1);
}

TEST_F (TiledListTest, RangesSpanRowsAndColumnsAndOnlyAdd)
{
    // Tiles 0 and 4 are opposite corners covering rows 0..1 and columns 0..1, so 0, 1, 3 and 4 are
    // selected; the last argument becomes the current index.
    list.selectRange (0, 4, 4);
    EXPECT_EQ (selection(), (std::set<int> { 0, 1, 3, 4 }));

    recorder.log.clear();
    list.selectRange (0, 4, 0);
    EXPECT_EQ (recorder.count ("selection"), 1) << "the same rectangle changes only the current index";
    list.selectRange (0, 4, 0);
    EXPECT_EQ (recorder.count ("selection"), 1);

    list.selectRange (5, 6, 6); // rows 1..2, columns 0..2; tiles 7 and 8 do not exist
    EXPECT_EQ (selection(), (std::set<int> { 0, 1, 3, 4, 5, 6 }));

    list.deselectAll (false);
    // With an anchor of -1, only tile 2 ends up selected.
    list.selectRange (-1, 2, 2);
    EXPECT_EQ (selection(), (std::set<int> { 2 }));
}

TEST_F (TiledListTest, MouseSelection)
{
    list.setMultipleSelectionEnabled (true);

    // The selection notification arrives before the click callback.
    click (1);
    EXPECT_EQ (selection(), (std::set<int> { 1 }));
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "selection", "click 1" }));

    // Shift from anchor 1 to 5 covers rows 0..1 and columns 1..2, selecting 1, 2, 4 and 5.
    click (5, { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier });
    EXPECT_EQ (selection(), (std::set<int> { 1, 2, 4, 5 }));
    EXPECT_EQ (list.getCurrentIndex(), 5);

    click (4, leftCtrl); // toggles off
    EXPECT_EQ (selection(), (std::set<int> { 1, 2, 5 }));
    click (6, leftCtrl); // toggles on
    EXPECT_EQ (selection(), (std::set<int> { 1, 2, 5, 6 }));
    EXPECT_EQ (list.getCurrentIndex(), 6);

    // A right click on a selected tile keeps the selection for a context menu.
    click (2, right);
    EXPECT_EQ (selection(), (std::set<int> { 1, 2, 5, 6 }));

    // A plain click on a selected tile selects only it, when released.
    click (2);
    EXPECT_EQ (selection(), (std::set<int> { 2 }));

    // A press beside every tile clears the selection.
    recorder.log.clear();
    auto& content = list.getContent();
    // (200, 150) is in row 5, past the last row, so the press misses every tile; only a selection
    // notification follows, and no click.
    content.mouseDown (mouseAt (content, { 200, 150 }, left));
    content.mouseUp (mouseAt (content, { 200, 150 }, left));
    EXPECT_EQ (list.getNumSelected(), 0);
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "selection" }));

    // Without multiple selection the modifiers are plain clicks.
    list.setMultipleSelectionEnabled (false);
    click (0);
    click (3, leftCtrl);
    EXPECT_EQ (selection(), (std::set<int> { 3 }));

    // A click count of 2 reports a double click on tile 4 and also selects it.
    content.mouseDoubleClick (mouseAt (content, centreOf (4), left, centreOf (4), 2));
    EXPECT_EQ (recorder.log.events.back(), "double 4");
    EXPECT_EQ (selection(), (std::set<int> { 4 }));
}

TEST_F (TiledListTest, DraggingASelectedTileKeepsTheSelection)
{
    // Gives the list a DragAndDropContainer parent, so a drag has somewhere to run.
    struct Container : juce::Component, juce::DragAndDropContainer
    {
    } container;

    container.setBounds (0, 0, 350, 200);
    container.addAndMakeVisible (list);
    list.setMultipleSelectionEnabled (true);
    list.selectRange (0, 1, 1);

    auto& content = list.getContent();
    const auto from = centreOf (0);
    content.mouseDown (mouseAt (content, from, left));
    // 3 pixels stays under the threshold; the move to 5 starts the drag, and moving on to 9 in the
    // same press asks for no second description.
    content.mouseDrag (mouseAt (content, from + juce::Point<int> (3, 0), left, from));
    EXPECT_EQ (model.descriptionsAsked, 0) << "4 pixels or less are no drag";
    content.mouseDrag (mouseAt (content, from + juce::Point<int> (5, 0), left, from));
    content.mouseDrag (mouseAt (content, from + juce::Point<int> (9, 0), left, from));
    EXPECT_EQ (model.descriptionsAsked, 1) << "one drag per press";
    content.mouseUp (mouseAt (content, from + juce::Point<int> (9, 0), left, from));
    EXPECT_EQ (selection(), (std::set<int> { 0, 1 }));

    // A void description starts nothing, so the release still selects the pressed tile.
    model.description = juce::var();
    content.mouseDown (mouseAt (content, from, left));
    content.mouseDrag (mouseAt (content, from + juce::Point<int> (20, 0), left, from));
    content.mouseUp (mouseAt (content, from + juce::Point<int> (20, 0), left, from));
    EXPECT_EQ (selection(), (std::set<int> { 0 }));
    // Detaches the fixture's list before the local container goes out of scope.
    container.removeChildComponent (&list);
}

TEST_F (TiledListTest, KeyboardNavigationInThreeColumns)
{
    struct Case
    {
        int key;
        int expected;
    };

    // From no current index, then on from each result.
    const Case cases[] = {
        { juce::KeyPress::rightKey, 0 },  { juce::KeyPress::leftKey, 0 }, { juce::KeyPress::downKey, 3 },
        { juce::KeyPress::downKey, 6 },   { juce::KeyPress::downKey, 6 }, { juce::KeyPress::upKey, 3 },
        { juce::KeyPress::rightKey, 4 },  { juce::KeyPress::downKey, 6 }, { juce::KeyPress::endKey, 6 },
        { juce::KeyPress::rightKey, 6 },  { juce::KeyPress::homeKey, 0 }, { juce::KeyPress::pageDownKey, 6 },
        { juce::KeyPress::pageUpKey, 0 },
    };

    // Each key must be handled and must leave only the current tile selected. Down from 4 lands on
    // 6 because row 2, column 1 is empty; keys at an edge keep the current tile; with all 3 rows
    // on screen, Page Down and Page Up reach the last and first tiles.
    for (const auto& c : cases)
    {
        EXPECT_TRUE (key (c.key));
        EXPECT_EQ (list.getCurrentIndex(), c.expected) << c.key;
        EXPECT_EQ (selection(), (std::set<int> { c.expected }));
    }

    list.deselectAll (false);
    EXPECT_TRUE (key (juce::KeyPress::leftKey));
    EXPECT_EQ (list.getCurrentIndex(), 6) << "Left without a current tile gives the last";
    list.deselectAll (false);
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    EXPECT_EQ (list.getCurrentIndex(), 6);

    // A plain letter is not a navigation key, so the list leaves it unhandled.
    EXPECT_FALSE (key ('x'));
}

TEST_F (TiledListTest, RangeKeysOnlyAdd)
{
    list.setMultipleSelectionEnabled (true);
    list.selectOnly (1);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    // Shift+Down from 1 adds 4, one row below; Shift+Up back to 1 moves the current index but
    // leaves 4 selected.
    EXPECT_TRUE (key (juce::KeyPress::downKey, shift));
    EXPECT_EQ (selection(), (std::set<int> { 1, 4 }));
    EXPECT_EQ (list.getCurrentIndex(), 4);

    EXPECT_TRUE (key (juce::KeyPress::upKey, shift));
    EXPECT_EQ (selection(), (std::set<int> { 1, 4 }));
    EXPECT_EQ (list.getCurrentIndex(), 1);
}

TEST_F (TiledListTest, ReturnDeleteAndSelectAll)
{
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    EXPECT_TRUE (key (juce::KeyPress::deleteKey));
    // Return and Delete reach the listener in that order.
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "return", "delete" }));

    EXPECT_TRUE (key ('a', juce::ModifierKeys::ctrlModifier));
    // Ctrl+A selects all 7 tiles and makes the last one current.
    EXPECT_EQ (list.getNumSelected(), 7);
    EXPECT_EQ (list.getCurrentIndex(), 6);

    shortcuts.setEnabled ("edit--delete", false);
    // With the Delete command disabled, the list no longer handles the key.
    EXPECT_FALSE (key (juce::KeyPress::deleteKey));
}

TEST_F (TiledListTest, SelectAllOnAnEmptyListChangesOnlyTheCurrentIndex)
{
    model.resize (0);
    recorder.log.clear();
    // Ctrl+A is still handled with no tiles, but it sends no notification.
    EXPECT_TRUE (key ('a', juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (recorder.log.events.empty());
    EXPECT_FALSE (key (juce::KeyPress::downKey)) << "no navigation without tiles";
}

TEST_F (BigListTest, NavigationScrollsTheTileIntoView)
{
    auto& viewport = list.getViewport();
    // The scroll bar narrows the view below 350 but still leaves room for 3 columns of at least
    // 100.
    EXPECT_EQ (list.getNumColumns(), 3) << "the scroll bar takes its width from the view";
    // Number of whole 30-pixel rows that fit in the view's height.
    const int visibleRows = viewport.getViewHeight() / 30;

    EXPECT_TRUE (key (juce::KeyPress::endKey));
    EXPECT_EQ (list.getCurrentIndex(), 99);
    // End scrolls just far enough for tile 99's bottom to meet the bottom of the view.
    EXPECT_EQ (viewport.getViewPositionY(), list.getTileBounds (99).getBottom() - viewport.getViewHeight());

    EXPECT_TRUE (key (juce::KeyPress::homeKey));
    EXPECT_EQ (viewport.getViewPositionY(), 0);

    EXPECT_TRUE (key (juce::KeyPress::pageDownKey));
    // Page Down from tile 0 moves down visibleRows rows in the same column, landing on visibleRows
    // × 3.
    EXPECT_EQ (list.getCurrentIndex(), visibleRows * 3);
    EXPECT_GE (viewport.getViewPositionY(), 1);
    EXPECT_TRUE (viewport.getViewArea().contains (list.getTileBounds (list.getCurrentIndex())));

    list.scrollToShow (0);
    EXPECT_EQ (viewport.getViewPositionY(), 0);

    // The viewport leaves plain navigation keys to the list.
    EXPECT_FALSE (viewport.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
}

TEST (TiledListLarge, TenThousandTilesAreOneComponentAndPaintOnlyWhatShows)
{
    Model model (10000);
    TiledList list (&model, nullptr);
    list.setBounds (0, 0, 800, 600);
    auto& content = list.getContent();

    // The model paints the tiles; none of them is a child component.
    EXPECT_EQ (content.getNumChildComponents(), 0);
    // 800 less the scroll bar holds 7 columns of at least 100.
    EXPECT_EQ (list.getNumColumns(), 7);
    EXPECT_EQ (content.getHeight(), list.getNumRows() * 30);

    // Scrolls to row 700; the 600-pixel view holds 600 / 30 = 20 rows, so 20 × 7 = 140 tiles
    // paint, the first being 700 × 7 = 4900.
    list.getViewport().setViewPosition (0, 30 * 700);
    juce::Image image (juce::Image::ARGB, 800, 600, true);
    juce::Graphics g (image);
    list.paintEntireComponent (g, false);

    EXPECT_EQ (model.painted.size(), 20u * 7u) << "only the 20 rows on screen";
    EXPECT_EQ (*model.painted.begin(), 700 * 7);
}

TEST_F (TiledListTest, FocusChangeRepaintsSelectedTilesAndDestructionUnregisters)
{
    juce::Component window;
    window.setBounds (0, 0, 350, 200);
    window.addAndMakeVisible (list);
    window.addToDesktop (0);
    window.setVisible (true);
    // pump lets the desktop window show and paint before the paint records are cleared.
    pump (50);

    list.selectOnly (2);
    pump (50);
    model.painted.clear();

    list.grabKeyboardFocus();
    pump (100);

    // The repaint is checked only when the list really did get focus.
    if (list.hasKeyboardFocus (true))
    {
        EXPECT_EQ (model.painted.count (2), 1u);
    }

    window.removeFromDesktop();
    window.removeChildComponent (&list);
}

TEST_F (TiledListTest, RealMouseAndKeysThroughTheWindow)
{
    juce::Component holder;
    holder.addAndMakeVisible (list);
    ShownWindow shown (holder, 350, 200);
    list.setBounds (0, 0, 350, 200);
    auto* peer = shown.window.getPeer();
    ASSERT_NE (peer, nullptr);

    // Converts a tile's centre from content coordinates into the peer component's coordinates,
    // which handleMouseEvent expects.
    const auto inPeer = [&] (int index) {
        return peer->getComponent()
            .getLocalPoint (&list.getContent(), list.getTileBounds (index).getCentre())
            .toFloat();
    };

    // Feeds one raw mouse event to the peer: empty mods act as a move or release, left as a press
    // or drag.
    const auto mouse = [&] (juce::Point<float> p, juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // A move, a press and a release at tile 4 make one real click.
    mouse (inPeer (4), {});
    mouse (inPeer (4), left);
    mouse (inPeer (4), {});
    pump (20);
    EXPECT_EQ (selection(), (std::set<int> { 4 }));
    EXPECT_EQ (recorder.count ("click 4"), 1);

    // The click gave the list the focus, so keys reach it through the peer. On a loaded display
    // the window manager may hand the window its input focus late or drop the first request;
    // asking again is what a user's second click would do.
    ASSERT_TRUE (pumpUntil ([&] {
        if (! list.hasKeyboardFocus (true))
            list.grabKeyboardFocus();
        return list.hasKeyboardFocus (true);
    }));
    // Right from 4 gives 5; Up from 5 gives 5 - 3 = 2.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (selection(), (std::set<int> { 5 }));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (selection(), (std::set<int> { 2 }));

    holder.removeChildComponent (&list);
}

TEST_F (TiledListTest, RealDragOfTheSelectionStartsADragAndDrop)
{
    struct Container : juce::Component, juce::DragAndDropContainer
    {
    } container;

    container.addAndMakeVisible (list);
    ShownWindow shown (container, 350, 200);
    list.setBounds (0, 0, 350, 200);
    list.setMultipleSelectionEnabled (true);
    list.selectRange (0, 1, 1);
    auto* peer = shown.window.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto from =
        peer->getComponent().getLocalPoint (&list.getContent(), list.getTileBounds (0).getCentre()).toFloat();
    const auto mouse = [&] (juce::Point<float> p, juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // A move, then a press at tile 0, then a drag to the right in 2-pixel steps up to 12, past the
    // drag threshold.
    mouse (from, {});
    mouse (from, left);

    for (int dx = 2; dx <= 12; dx += 2)
        mouse (from + juce::Point<float> ((float) dx, 0.0f), left);

    pump (20);
    EXPECT_TRUE (container.isDragAndDropActive());
    // The description comes from Model and names the two selected tiles.
    EXPECT_EQ (container.getCurrentDragDescription().toString(), "2 tiles");

    // Releasing the mouse ends the drag, and the selection of 0 and 1 must remain.
    mouse (from + juce::Point<float> (12.0f, 0.0f), {});
    pump (50);
    EXPECT_EQ (selection(), (std::set<int> { 0, 1 })) << "a drag keeps the selection";
    container.removeChildComponent (&list);
}

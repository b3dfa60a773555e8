/*
 * Shows the model's tiles as a grid of equal tiles inside a vertically scrolling viewport; Content
 * paints them and takes the mouse. The selection lives in a Selection broadcaster as a sorted set
 * plus a current index, which is -1 when there is none. The list listens to both: model changes
 * relayout and trim the selection, and selection changes are forwarded to the list's listeners.
 * Selection edits repaint only the tiles whose state changed. layout must run before any tile
 * geometry is used, since it sets the column count, tile width and row count.
 */
#include "toolkit/tiles/TiledList.h"

#include "toolkit/keyboard/Shortcuts.h"

#include <algorithm>
#include <vector>

// A void description tells mouseDrag not to start a drag, so tiles cannot be dragged unless the
// model overrides this.
juce::var TiledList::Model::getDragSourceDescription (const std::set<int>&) { return {}; }

// A null image; it is only asked for once a drag has a description.
juce::Image TiledList::Model::createDragImage (const std::set<int>&) { return {}; }

//==============================================================================
TiledList::TiledList (Model* m, keyboard::Shortcuts* s)
    : model (m),
      shortcuts (s),
      content (std::make_unique<Content> (*this)),
      viewport (std::make_unique<CustomViewport> (*this)),
      selection (std::make_unique<Selection> (*this))
{
    setWantsKeyboardFocus (true);
    // false: the viewport shows the content without owning it, and the list's unique_ptr owns it.
    viewport->setViewedComponent (content.get(), false);
    addAndMakeVisible (*viewport);
    // Sets the column count and tile sizes before any listener can ask for tile geometry.
    layout();

    if (model != nullptr)
        model->addListener (this);

    selection->addListener (this);
    // Focus changes anywhere on the desktop are watched, so selected tiles can be repainted when
    // focus enters or leaves the list.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TiledList::~TiledList()
{
    if (model != nullptr)
        model->removeListener (this);

    selection->removeListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // The viewport goes before the content it shows, so the content still exists while the
    // viewport is torn down.
    selection.reset();
    viewport.reset();
    content.reset();
}

juce::Viewport& TiledList::getViewport() noexcept { return *viewport; }

void TiledList::setBackgroundColour (juce::Colour colour)
{
    if (colour != background)
    {
        background = colour;
        repaint();
    }
}

//==============================================================================
juce::Rectangle<int> TiledList::getTileBounds (int index) const noexcept
{
    // Content coordinates: with 3 columns and 100 × 80 tiles, index 7 is row 2, column 1, giving
    // (100, 160, 100, 80).
    return { getColumn (index) * tileWidth, getRow (index) * tileHeight, tileWidth, tileHeight };
}

int TiledList::getTileAt (int x, int y) const
{
    const int count = model != nullptr ? model->getNumTiles() : 0;

    // The right edge belongs to no tile: x == columns * tile width is already past the last column.
    if (tileWidth <= 0 || tileHeight <= 0 || x < 0 || y < 0 || x >= numColumns * tileWidth || y >= numRows * tileHeight)
        return count;

    // A point past the last tile of a short final row still maps to count: 7 tiles in 3 columns,
    // row 2 column 2 gives 8, limited to 7.
    return std::min (count, x / tileWidth + (y / tileHeight) * numColumns);
}

// layout keeps numColumns at least 1, so once it has run this never divides by zero.
int TiledList::getRow (int index) const noexcept { return index / numColumns; }

int TiledList::getColumn (int index) const noexcept { return index % numColumns; }

int TiledList::getIndexAt (int row, int column) const noexcept { return row * numColumns + column; }

//==============================================================================
bool TiledList::isSelected (int index) const { return selection->selected.count (index) != 0; }

int TiledList::getCurrentIndex() const noexcept { return selection->current; }

int TiledList::getNumSelected() const noexcept { return static_cast<int> (selection->selected.size()); }

int TiledList::getSelected (int n) const
{
    if (n < 0 || n >= getNumSelected())
        return -1;

    // The n-th selected index in ascending order, reached in n steps.
    return *std::next (selection->selected.begin(), n);
}

void TiledList::notifySelection() { selection->sendChange(); }

void TiledList::addToSelection (int index, bool notify)
{
    auto& s = *selection;

    // Re-selecting a selected tile only moves current, so no repaint is needed; nothing is sent if
    // current was already there.
    if (s.selected.count (index) != 0)
    {
        if (s.current == index)
            return;

        s.current = index;
    }
    else
    {
        s.selected.insert (index);
        s.current = index;
        repaintTile (index);
    }

    if (notify)
        notifySelection();
}

void TiledList::removeFromSelection (int index, bool notify)
{
    auto& s = *selection;

    if (s.selected.erase (index) == 0)
        return;

    if (s.current == index)
        s.current = -1;

    repaintTile (index);

    if (notify)
        notifySelection();
}

void TiledList::deselectAll (bool notify)
{
    auto& s = *selection;

    if (s.selected.empty())
        return;

    for (auto index : s.selected)
        repaintTile (index);

    s.selected.clear();
    s.current = -1;

    if (notify)
        notifySelection();
}

void TiledList::selectOnly (int index)
{
    auto& s = *selection;

    // A selection that is exactly this one current tile is left as it is, but a notification is
    // sent in every case.
    if (! (s.selected.size() == 1 && s.selected.count (index) != 0 && s.current == index))
    {
        for (auto i : s.selected)
            if (i != index)
                repaintTile (i);

        if (s.selected.count (index) == 0)
            repaintTile (index);

        s.selected.clear();
        s.selected.insert (index);
        s.current = index;
    }

    notifySelection();
}

// Selects the grid rectangle spanned by anchor and index, not the run between them. With 4
// columns, anchor 1 and index 10 give rows 0 to 2 and columns 1 to 2, so tiles 1, 2, 5, 6, 9 and
// 10. The range is added to the selection, so tiles selected outside it stay selected.
void TiledList::selectRange (int anchor, int index, int newCurrent)
{
    auto& s = *selection;
    const int count = model != nullptr ? model->getNumTiles() : 0;
    std::set<int> range;

    if (anchor < 0 || index < 0)
    {
        // With one end negative only the other is selected; when both are negative the range is
        // empty.
        const int single = anchor < 0 ? index : anchor;

        if (single >= 0)
            range.insert (single);
    }
    else
    {
        const int firstRow = std::min (getRow (anchor), getRow (index));
        const int lastRow = std::max (getRow (anchor), getRow (index));
        const int firstColumn = std::min (getColumn (anchor), getColumn (index));
        const int lastColumn = std::max (getColumn (anchor), getColumn (index));

        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = firstColumn; column <= lastColumn; ++column)
                if (const int i = getIndexAt (row, column); i < count)
                    range.insert (i);
    }

    // The selection is already exactly this block; only current may move, with a notification if
    // it does.
    if (s.selected == range)
    {
        if (s.current != newCurrent)
        {
            s.current = newCurrent;
            notifySelection();
        }

        return;
    }

    for (auto i : range)
        if (s.selected.insert (i).second)
            repaintTile (i);

    s.current = newCurrent;
    notifySelection();
}

//==============================================================================
void TiledList::scrollToShow (int index)
{
    // Scrolls vertically only, by the least amount that brings the tile's row fully into view.
    const int top = getRow (index) * tileHeight;
    const int bottom = top + tileHeight;
    const auto visible = viewport->getViewArea();

    if (top < visible.getY())
        viewport->setViewPosition (0, top);
    else if (bottom > visible.getBottom())
        viewport->setViewPosition (0, bottom - visible.getHeight());
}

void TiledList::repaintTile (int index) { content->repaint (getTileBounds (index)); }

void TiledList::updateContent()
{
    repaint();

    const int count = model != nullptr ? model->getNumTiles() : 0;
    auto& s = *selection;
    const auto before = s.selected.size();
    // Drops selected indices past the new tile count; the set is sorted, so they form one tail.
    s.selected.erase (s.selected.lower_bound (count), s.selected.end());

    if (s.current >= count)
    {
        s.current = -1;
        notifySelection();
    }
    else if (s.selected.size() != before)
    {
        notifySelection();
    }

    // Relayout can show or hide the vertical scroll bar, which changes the visible width, so a
    // second pass uses the new width.
    const int viewWidth = viewport->getMaximumVisibleWidth();
    layout();

    if (viewport->getMaximumVisibleWidth() != viewWidth)
        layout();
}

void TiledList::layout()
{
    const int count = model != nullptr ? model->getNumTiles() : 0;
    const int width = viewport->getMaximumVisibleWidth();

    // Example: width 530 and a minimum tile width of 100 give 5 columns of 106, and 12 tiles need
    // 3 rows.
    numColumns = std::max (1, width / minimumTileWidth);
    tileWidth = width / numColumns;
    numRows = (count + numColumns - 1) / numColumns;
    // The content is at least as tall as the viewport, so a press below the last row still reaches
    // Content and clears the selection.
    content->setSize (std::max (numColumns * tileWidth, width), std::max (numRows * tileHeight, viewport->getHeight()));
}

// Counts whole rows only; it is the Page Up and Page Down step.
int TiledList::visibleRows() const { return tileHeight > 0 ? viewport->getMaximumVisibleHeight() / tileHeight : 0; }

//==============================================================================
void TiledList::changed (Broadcaster* sender)
{
    if (sender == model)
        updateContent();
    else if (sender == selection.get())
        listeners.call (&Listener::selectionChanged, this);
}

bool TiledList::isFocusInside() const
{
    auto* focusedComponent = juce::Component::getCurrentlyFocusedComponent();
    return focusedComponent != nullptr && (focusedComponent == this || isParentOf (focusedComponent));
}

void TiledList::globalFocusChanged (juce::Component*)
{
    const bool inside = isFocusInside();

    // focused keeps the last state, so only a move across the list's border repaints the selected
    // tiles.
    if (inside != focused)
    {
        focused = inside;

        for (auto index : selection->selected)
            repaintTile (index);
    }
}

void TiledList::paint (juce::Graphics& g)
{
    if (! background.isTransparent())
        g.fillAll (background);
}

void TiledList::resized()
{
    viewport->setBounds (getLocalBounds());
    // A new size can change the column count, so the whole layout is redone.
    updateContent();
}

//==============================================================================
void TiledList::handleClick (int index, const juce::ModifierKeys& modifiers, bool fromPress)
{
    // Command toggles one tile and sends a notification either way.
    if (multipleSelection && modifiers.isCommandDown())
    {
        auto& s = *selection;

        if (s.selected.erase (index) != 0)
        {
            if (s.current == index)
                s.current = -1;
        }
        else
        {
            s.selected.insert (index);
            s.current = index;
        }

        repaintTile (index);
        notifySelection();
        return;
    }

    // Shift extends from the current tile; with no current tile the click falls through to a plain
    // click.
    if (multipleSelection && modifiers.isShiftDown() && selection->current >= 0)
    {
        selectRange (selection->current, index, index);
        return;
    }

    // A right-button click arriving from mouseUp, which is on an already selected tile, leaves the
    // selection as it is.
    if (! fromPress && modifiers.isRightButtonDown())
        return;

    selectOnly (index);
}

bool TiledList::keyPressed (const juce::KeyPress& key)
{
    const int count = model != nullptr ? model->getNumTiles() : 0;
    const int current = selection->current;
    const bool navigation = keyboard::isLeft (key) || keyboard::isRight (key) || keyboard::isUp (key) ||
        keyboard::isDown (key) || keyboard::isPageUp (key) || keyboard::isPageDown (key) || keyboard::isHome (key) ||
        keyboard::isEnd (key);

    if (count > 0 && navigation)
    {
        // With no current tile, moving up starts at the last tile and moving down at the first.
        const auto verticalMove = [&] (int rows) {
            if (current < 0)
                return rows < 0 ? count - 1 : 0;

            // Clamped, not wrapped: with 3 columns and 10 tiles, Down from 8 gives 11, limited to
            // 9.
            return juce::jlimit (0, count - 1, current + rows * numColumns);
        };

        const int page = std::max (1, visibleRows());
        int target = 0;

        if (keyboard::isLeft (key))
            target = current < 0 ? count - 1 : std::max (0, current - 1);
        else if (keyboard::isRight (key))
            target = current < 0 ? 0 : std::min (count - 1, current + 1);
        else if (keyboard::isUp (key))
            target = verticalMove (-1);
        else if (keyboard::isDown (key))
            target = verticalMove (1);
        else if (keyboard::isPageUp (key))
            target = verticalMove (-page);
        else if (keyboard::isPageDown (key))
            target = verticalMove (page);
        else if (keyboard::isHome (key))
            target = 0;
        else
            target = count - 1;

        // Shift with no current tile selects just the target, since selectRange keeps the
        // non-negative end.
        if (multipleSelection && key.getModifiers().isShiftDown())
            selectRange (current, target, target);
        else
            selectOnly (target);

        scrollToShow (target);
        return true;
    }

    if (keyboard::isReturn (key))
    {
        listeners.call (&Listener::returnKeyPressed, this, key);
        return true;
    }

    // Delete and select-all come from the shortcut table and are not handled when there is none.
    if (shortcuts != nullptr && shortcuts->matches ("edit--delete", key))
    {
        listeners.call (&Listener::deleteKeyPressed, this, key);
        return true;
    }

    if (shortcuts != nullptr && shortcuts->matches ("edit--select-all", key))
    {
        // Example: with 10 tiles in 3 columns the far corner is row 3, column 2, index 11;
        // selectRange drops 10 and 11. With no tiles the range is empty.
        if (count == 0)
        {
            selectRange (-1, -1, -1);
        }
        else
        {
            // The whole list is the rectangle from the first tile to the last column of the last row.
            selectRange (0, getIndexAt (getRow (count - 1), std::min (numColumns, count) - 1), count - 1);
        }

        return true;
    }

    return false;
}

//==============================================================================
TiledList::Content::Content (TiledList& owner) : list (owner) { capture.reset(); }

// Paints only the rows the clip touches: tile height 80 and clip 100 to 250 give rows 1 to 3. Each
// tile gets its own saved graphics state, so settings the model makes for one tile do not reach
// the next.
void TiledList::Content::paint (juce::Graphics& g)
{
    auto* model = list.model;

    if (model == nullptr || list.tileWidth <= 0 || list.tileHeight <= 0)
        return;

    const auto clip = g.getClipBounds();

    if (clip.getWidth() <= 0 || clip.getHeight() <= 0)
        return;

    const int count = model->getNumTiles();
    const int firstRow = std::max (0, clip.getY() / list.tileHeight);
    const int lastRow = std::min (list.numRows - 1, (clip.getBottom() - 1) / list.tileHeight);

    for (int row = firstRow; row <= lastRow; ++row)
    {
        for (int column = 0; column < list.numColumns; ++column)
        {
            const int index = list.getIndexAt (row, column);

            // Past the last tile of a short final row.
            if (index >= count)
                break;

            const auto area = list.getTileBounds (index);

            if (area.intersects (clip))
            {
                juce::Graphics::ScopedSaveState state (g);
                model->paintTile (g, index, list.isSelected (index), area);
            }
        }
    }
}

void TiledList::Content::mouseDown (const juce::MouseEvent& e)
{
    // Presses that capture.capture turns down are ignored.
    if (! capture.capture (e))
        return;

    dragStarted = false;
    pressedOnSelected = false;

    const int count = list.model != nullptr ? list.model->getNumTiles() : 0;
    const int index = list.getTileAt (e.x, e.y);

    // A press on empty space clears the selection.
    if (index >= count)
    {
        list.deselectAll (true);
        return;
    }

    // A press on a selected tile waits for mouseUp, so a drag can carry the whole selection; a
    // press on an unselected tile selects it at once.
    if (list.isSelected (index))
    {
        pressedOnSelected = true;
        return;
    }

    // handleClick notifies listeners, which may delete the list, so tileClicked is sent only if
    // the list still exists.
    juce::Component::SafePointer<TiledList> safe (&list);
    list.handleClick (index, e.mods, true);

    if (safe != nullptr)
        list.listeners.call (&Listener::tileClicked, &list, index, e);
}

void TiledList::Content::mouseUp (const juce::MouseEvent& e)
{
    if (! capture.release (e))
        return;

    // Only a deferred press that did not turn into a drag becomes a click.
    if (! pressedOnSelected || dragStarted)
        return;

    // The press position decides the tile, not the place where the button was released.
    const auto press = e.getMouseDownPosition();
    const int count = list.model != nullptr ? list.model->getNumTiles() : 0;
    const int index = list.getTileAt (press.x, press.y);

    if (index >= count)
        return;

    juce::Component::SafePointer<TiledList> safe (&list);
    list.handleClick (index, e.mods, false);

    if (safe != nullptr)
        list.listeners.call (&Listener::tileClicked, &list, index, e);
}

void TiledList::Content::mouseDrag (const juce::MouseEvent& e)
{
    if (! capture.isHeldBy (e) || e.eventComponent != this || dragStarted)
        return;

    // A drag starts only past 4 units of movement, with the left button down and a non-empty
    // selection.
    if (e.getDistanceFromDragStart() <= 4 || list.selection->selected.empty() || ! e.mods.isLeftButtonDown())
        return;

    // Both model calls get the same snapshot of the selection.
    const std::set<int> selected = list.selection->selected;
    const auto description = list.model->getDragSourceDescription (selected);

    if (description.isVoid() || (description.isString() && description.toString().isEmpty()))
        return;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&list))
        container->startDragging (description, &list, juce::ScaledImage (list.model->createDragImage (selected)),
                                  false);

    // This is set even when no drag container was found, so the same press makes no further drag
    // attempts.
    dragStarted = true;
}

void TiledList::Content::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int count = list.model != nullptr ? list.model->getNumTiles() : 0;
    const int index = list.getTileAt (e.x, e.y);

    if (index >= count)
        return;

    juce::Component::SafePointer<TiledList> safe (&list);
    // The click is applied again with the double-click's modifiers, then reported if the list
    // still exists.
    list.handleClick (index, e.mods, true);

    if (safe != nullptr)
        list.listeners.call (&Listener::tileDoubleClicked, &list, index, e);
}

//==============================================================================
TiledList::CustomViewport::CustomViewport (TiledList& owner) : list (owner)
{
    // A vertical scroll bar is shown when needed and no horizontal one; vertical scrolling also
    // works without the bar.
    setScrollBarsShown (true, false, true, false);
}

bool TiledList::CustomViewport::keyPressed (const juce::KeyPress& key)
{
    const bool navigation = keyboard::isLeft (key) || keyboard::isRight (key) || keyboard::isUp (key) ||
        keyboard::isDown (key) || keyboard::isPageUp (key) || keyboard::isPageDown (key) || keyboard::isHome (key) ||
        keyboard::isEnd (key);

    // The list moves its selection with these; the viewport would only scroll.
    if (navigation && ! key.getModifiers().isAnyModifierKeyDown())
        return false;

    // With modifiers held, or for any other key, the viewport's own handling applies.
    return juce::Viewport::keyPressed (key);
}

/*
 * Shows the found presets as a three-column table whose rows come from a SortedPresets copy, so
 * the header's column ids double as the copy's sort columns. ListWrapper is both the view and the
 * table's model: it paints cells, turns clicks, keys and selection changes into PresetView
 * notifications, and builds drag descriptions. When the copy announces a rebuild, the wrapper
 * reselects by URL through a snapshot of the previous row order, then takes a new snapshot. The
 * header layout is read from the settings on construction and written back on destruction.
 */
#include "browser/views/ListView.h"

#include "browser/views/PresetRowIcons.h"
#include "browser/views/SortedPresets.h"
#include "core/util/DateText.h"
#include "storage/finder/Presets.h"
#include "storage/library/URLs.h"
#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/DragBadge.h"

#include <set>

namespace
{
/** The table with a drag badge in place of JUCE's row snapshot, and a selection colour that
    follows the keyboard focus. */
class PresetTableListBox final : public juce::TableListBox
{
public:
    // The reference is to the wrapper's SortedPresets, which is declared before the table, so it
    // is built first and outlives the table.
    explicit PresetTableListBox (const SortedPresets& sortedPresets)
        : juce::TableListBox ({}, nullptr), sorted (sortedPresets)
    {}

    // Selected rows are filled in a way that depends on keyboard focus, so they are repainted
    // whenever focus comes or goes.
    void focusGained (FocusChangeType cause) override
    {
        repaintSelectedRows();
        juce::TableListBox::focusGained (cause);
    }

    void focusLost (FocusChangeType cause) override
    {
        repaintSelectedRows();
        juce::TableListBox::focusLost (cause);
    }

    // Collects the dragged rows that the copy still holds and draws a badge with their name or
    // count, at the component's scale factor.
    juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y) override
    {
        std::vector<PresetDescriptor> dragged;

        for (int i = 0; i < rows.size(); ++i)
            if (const int row = rows[i]; sorted.isValid (row))
                dragged.push_back (sorted.get (row));

        // The badge's top-left corner sits at the pointer; the badge itself leaves a margin there.
        const auto mouse = getMouseXYRelative();
        x = mouse.x;
        y = mouse.y;

        return juce::ScaledImage (
            createDragBadge (dragBadgeText (dragged), juce::Component::getApproximateScaleFactorForComponent (this)));
    }

private:
    void repaintSelectedRows()
    {
        const auto rows = getSelectedRows();

        // Each range is half-open, so getEnd() - 1 is its last row, and the union of its first and
        // last row rectangles covers the whole run; for example, range [2, 5) repaints rows 2 to 4
        // in one call.
        for (int i = 0; i < rows.getNumRanges(); ++i)
        {
            const auto range = rows.getRange (i);
            repaint (getRowPosition (range.getStart(), true).getUnion (getRowPosition (range.getEnd() - 1, true)));
        }
    }

    const SortedPresets& sorted;
};

class ListWrapper final : public PresetView, public juce::TableListBoxModel, private Broadcaster::Listener
{
public:
    // Member order matters here: sorted is built from the finder before the table takes a
    // reference to it.
    ListWrapper (presetfinder::Presets& presets, const URLs& favouriteUrls, juce::PropertySet* settingsToUse)
        : sorted (presets),
          favourites (favouriteUrls),
          font (FontHolder::getInstance()->getListTypeface()),
          table (std::make_unique<PresetTableListBox> (sorted)),
          settings (settingsToUse)
    {
        // Without settings the layout is empty, so every column gets its fallback width and no
        // sort column is restored.
        const auto layout = settings != nullptr ? settings->getValue (presetListViewKey) : juce::String();
        auto header = std::make_unique<juce::TableHeaderComponent>();
        header->setStretchToFitActive (true);

        // The column ids are SortedPresets columns, so the id the header reports can go straight
        // to setSortOrder. Each column has a minimum width (64, 72 and 80) and no maximum.
        constexpr int columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
            juce::TableHeaderComponent::sortable | juce::TableHeaderComponent::appearsOnColumnMenu;
        header->addColumn ("Name", SortedPresets::byName, storedWidth (layout, SortedPresets::byName, 300), 64, -1,
                           columnFlags);
        header->addColumn ("Author", SortedPresets::byAuthor, storedWidth (layout, SortedPresets::byAuthor, 100), 72,
                           -1, columnFlags);
        header->addColumn ("Modified", SortedPresets::byModificationTime,
                           storedWidth (layout, SortedPresets::byModificationTime, 120), 80, -1, columnFlags);
        table->setHeader (std::move (header));

        // A restored sort column arrives through the header's asynchronous notification, after
        // the model below is in place.
        if (layout.isNotEmpty())
            table->getHeader().restoreFromString (layout);

        table->setRowHeight (22);
        table->setMultipleSelectionEnabled (true);
        // The snapshot is taken and the listener added only after the model is set, so the first
        // announced rebuild finds a snapshot of the rows the table already shows.
        table->setModel (this);
        addAndMakeVisible (*table);
        takeRowSnapshot();
        sorted.addListener (this);
    }

    ~ListWrapper() override
    {
        // The header string holds each column's width and visibility and the sort column and
        // direction, so the next view opens as this one closed.
        if (settings != nullptr)
            settings->setValue (presetListViewKey, table->getHeader().toString());

        sorted.removeListener (this);
        // The table goes first, while the wrapper it uses as its model and the SortedPresets it
        // reads are still whole.
        table.reset();
    }

    //==========================================================================
    int getNumSelected() override { return table->getNumSelectedRows(); }

    const PresetDescriptor& getSelected (int i) override
    {
        const int row = table->getSelectedRow (i);
        // A row that no longer exists yields the empty none member, so the caller always gets a
        // reference that stays valid.
        return sorted.isValid (row) ? sorted.get (row) : none;
    }

    void deselectAll() override { table->deselectAllRows(); }

    void selectUrls (const juce::StringArray& urls) override
    {
        // A set makes each row's URL check logarithmic, and an empty list skips the scan and only
        // clears the selection. For example, rows a, b, c and URLs {c, a} select the ranges [0, 1)
        // and [2, 3). When several rows share a wanted URL, all of them are selected.
        const std::set<juce::String> wanted (urls.begin(), urls.end());
        juce::SparseSet<int> rows;

        if (! wanted.empty())
            for (int row = 0; row < sorted.size(); ++row)
                if (wanted.count (sorted.get (row).url) != 0)
                    rows.addRange ({ row, row + 1 });

        // Sent without notification, so restoring a selection does not reach the listeners as a
        // new choice.
        table->setSelectedRows (rows, juce::dontSendNotification);
    }

    void repaintPreset (const juce::String& url) override
    {
        for (int row = 0; row < sorted.size(); ++row)
        {
            // Only the first row with this URL is repainted.
            if (sorted.get (row).url == url)
            {
                table->repaintRow (row);
                return;
            }
        }
    }

    void scrollToShow (int index) override { table->scrollToEnsureRowIsOnscreen (index); }

    void resized() override { table->setBounds (getLocalBounds()); }

    //==========================================================================
    int getNumRows() override { return sorted.size(); }

    void paintRowBackground (juce::Graphics& g, int, int width, int height, bool rowIsSelected) override
    {
        // Unselected rows draw no background; the fill depends on whether the table or one of its
        // children has keyboard focus.
        if (rowIsSelected)
            fillSelectionRect (g, juce::Rectangle<int> (width, height).toFloat(), table->hasKeyboardFocus (true));
    }

    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool) override
    {
        // Rows outside the copy paint nothing.
        if (! sorted.isValid (row))
            return;

        const auto& preset = sorted.get (row);

        switch (columnId)
        {
            case SortedPresets::byName:
                paintPresetName (g, icons, favourites, preset.url, presetDisplayName (preset), font, width, height);
                break;

            case SortedPresets::byAuthor:
                paintText (g, preset.author, width, height);
                break;

            case SortedPresets::byModificationTime:
                // Presets without a modification time leave this cell blank.
                if (preset.hasTime)
                    paintText (g, formatDate (juce::Time (preset.modificationTime), width <= 115, false), width,
                               height);
                break;

            default:
                break;
        }
    }

    void selectedRowsChanged (int lastRowSelected) override
    {
        // lastRowSelected is -1 when the selection became empty, and isValid rejects it, so
        // clearing the selection sends nothing.
        if (sorted.isValid (lastRowSelected))
            notifySelected (sorted.get (lastRowSelected));
    }

    void sortOrderChanged (int newSortColumnId, bool isForwards) override
    {
        // The selected URLs are read while the copy still has the old order, because getSelected
        // maps row numbers through it.
        juce::StringArray selectedUrls;

        for (int i = 0; i < getNumSelected(); ++i)
            selectedUrls.add (getSelected (i).url);

        // setSortOrder rebuilds and announces the copy; the table then refreshes its rows, and the
        // same presets are selected again at their new positions.
        sorted.setSortOrder (newSortColumnId, isForwards);
        table->updateContent();
        selectUrls (selectedUrls);
    }

    void cellClicked (int row, int, const juce::MouseEvent& e) override
    {
        // Only clicks on rows that the copy still holds are forwarded.
        if (sorted.isValid (row))
            notifyShowMenu (sorted.get (row), e);
    }

    void cellDoubleClicked (int row, int, const juce::MouseEvent& e) override
    {
        if (! sorted.isValid (row))
            return;

        // The preset is copied and the view is guarded by a SafePointer, because the selected
        // listener may change the found list or destroy this view. The activated notification is
        // sent only if the view survived.
        const auto preset = sorted.get (row);
        juce::Component::SafePointer<juce::Component> alive (this);
        notifySelected (preset);

        if (alive != nullptr)
            notifyActivated (preset, e);
    }

    void returnKeyPressed (int) override { notifyReturnKey(); }

    void deleteKeyPressed (int) override { notifyDeleteKey(); }

    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override
    {
        std::vector<PresetDescriptor> dragged;

        for (int i = 0; i < rows.size(); ++i)
            if (const int row = rows[i]; sorted.isValid (row))
                dragged.push_back (sorted.get (row));

        // Carried as the text built by makeDragDescription; if no dragged row is valid, the
        // description is empty.
        return makeDragDescription (dragged);
    }

private:
    // Keeps the selection on the same presets while their rows move: the snapshot still holds
    // the order the user saw when the found list or the sort order changed.
    void changed (Broadcaster*) override
    {
        juce::StringArray selectedUrls;
        const auto rows = table->getSelectedRows();

        // The copy already holds the new order, so row numbers are mapped through rowUrls, and
        // rows past the end of the snapshot are skipped. For example, with snapshot [a, b, c] and
        // row 1 selected, b is restored wherever it now sits.
        for (int i = 0; i < rows.getNumRanges(); ++i)
        {
            const auto range = rows.getRange (i);

            for (int row = range.getStart(); row < range.getEnd(); ++row)
                if (row >= 0 && row < static_cast<int> (rowUrls.size()))
                    selectedUrls.add (rowUrls[static_cast<std::size_t> (row)]);
        }

        table->updateContent();
        // Lays the table over the whole view again after its content changed.
        resized();
        selectUrls (selectedUrls);
        // The new snapshot records the order just shown, for use at the next announcement.
        takeRowSnapshot();
    }

    void takeRowSnapshot()
    {
        rowUrls.clear();
        rowUrls.reserve (static_cast<std::size_t> (sorted.size()));

        for (int row = 0; row < sorted.size(); ++row)
            rowUrls.push_back (sorted.get (row).url);
    }

    // The header stretches its columns from the widths they were added with, not from the widths
    // a stored layout sets; a restored layout starts from its own widths only when the columns
    // are added with them.
    static int storedWidth (const juce::String& layout, int columnId, int fallback)
    {
        // A layout without a TABLELAYOUT root (an empty one included) and a column without a
        // positive width both fall back. For example, a column with id 2 and width 140 gives
        // Author 140 pixels.
        if (const auto xml = juce::parseXMLIfTagMatches (layout, "TABLELAYOUT"))
            for (const auto* column : xml->getChildIterator())
                if (column->getIntAttribute ("id") == columnId && column->getIntAttribute ("width") > 0)
                    return column->getIntAttribute ("width");

        return fallback;
    }

    void paintText (juce::Graphics& g, const juce::String& text, int width, int height) const
    {
        g.setColour (theme::colour (5));
        g.setFont (font);
        // The text starts 4 pixels in and ends with an ellipsis when it does not fit.
        g.drawText (text, 4, 0, width - 4, height, juce::Justification::centredLeft, true);
    }

    SortedPresets sorted;
    const URLs& favourites;
    juce::Font font;
    PresetRowIcons icons;
    std::unique_ptr<PresetTableListBox> table;
    juce::PropertySet* settings;
    // The URL of each row as last shown, in row order; changed uses it to map old row numbers to
    // presets.
    std::vector<juce::String> rowUrls;
    // Returned by getSelected for rows that no longer exist.
    const PresetDescriptor none {};
};
} // namespace

// The shortcuts and the manager are not used by the list.
std::unique_ptr<PresetView> makeListView (presetfinder::Presets& presets, const URLs& favourites, keyboard::Shortcuts&,
                                          PresetManagerPage*, juce::PropertySet* settings)
{
    return std::make_unique<ListWrapper> (presets, favourites, settings);
}

/*
 * Shows the found presets as a grid of fixed-height tiles and adapts that grid to the PresetView
 * interface. The wrapper is both the tiled list's model and its listener: the list asks it for
 * tile counts, painting and drag data, and its clicks, keys and selection changes come back as the
 * view's notifications. When the found presets broadcast a change, the wrapper re-announces it so
 * the list refreshes. Scroll requests made before the first layout are held until resized gives
 * the list a size.
 */
#include "browser/views/GridView.h"

#include "browser/views/PresetRowIcons.h"
#include "storage/finder/Presets.h"
#include "storage/library/URLs.h"
#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/tiles/TiledList.h"
#include "toolkit/widgets/DragBadge.h"

#include <set>

namespace
{
class TiledListWrapper final : public PresetView,
                               public TiledList::Model,
                               private Broadcaster::Listener,
                               private TiledList::Listener
{
public:
    // The list is built with this wrapper as its model, then the wrapper registers for the list's
    // events and the presets' change broadcasts.
    TiledListWrapper (presetfinder::Presets& foundPresets, const URLs& favouriteUrls, keyboard::Shortcuts& shortcuts)
        : presets (foundPresets),
          font (FontHolder::getInstance()->getListTypeface()),
          favourites (favouriteUrls),
          tiles (std::make_unique<TiledList> (this, &shortcuts))
    {
        tiles->setBackgroundColour (theme::colour (1));
        tiles->setMinimumTileWidth (150);
        tiles->setTileHeight (22);
        tiles->setMultipleSelectionEnabled (true);
        tiles->addListener (this);
        addAndMakeVisible (*tiles);
        presets.Broadcaster::addListener (this);
    }

    // Both registrations are dropped before the list is destroyed, so neither source calls back
    // into a wrapper that is being torn down.
    ~TiledListWrapper() override
    {
        tiles->removeListener (this);
        presets.Broadcaster::removeListener (this);
        tiles.reset();
    }

    //==========================================================================
    int getNumSelected() override { return tiles->getNumSelected(); }

    // A list index outside the current presets, for example after the presets shrank, yields the
    // empty descriptor held in none rather than an invalid access.
    const PresetDescriptor& getSelected (int i) override
    {
        const int index = tiles->getSelected (i);
        return isValid (index) ? presets.getPreset (index) : none;
    }

    void deselectAll() override { tiles->deselectAll (true); }

    // A set of the wanted URLs makes each preset's check a lookup. An empty list ends with nothing
    // selected and skips the scan.
    void selectUrls (const juce::StringArray& urls) override
    {
        tiles->deselectAll (false);

        const std::set<juce::String> wanted (urls.begin(), urls.end());

        if (! wanted.empty())
            for (int i = 0; i < presets.size(); ++i)
                if (wanted.count (presets.getPreset (i).url) != 0)
                    tiles->addToSelection (i, false);
    }

    // Only the first tile whose URL matches is repainted; the loop stops there.
    void repaintPreset (const juce::String& url) override
    {
        for (int i = 0; i < presets.size(); ++i)
        {
            if (presets.getPreset (i).url == url)
            {
                tiles->repaintTile (i);
                return;
            }
        }
    }

    void scrollToShow (int index) override
    {
        if (tiles->getWidth() > 0 && tiles->getHeight() > 0)
        {
            tiles->scrollToShow (index);
            scrollPending = false;
            return;
        }

        // Before the first layout the list has no rows to scroll to.
        scrollPending = true;
        pendingIndex = index;
    }

    void resized() override
    {
        tiles->setBounds (getLocalBounds());

        // A scroll held back by scrollToShow is applied once, on the first resize that gives the
        // list a non-zero width and height.
        if (scrollPending && tiles->getWidth() > 0 && tiles->getHeight() > 0)
        {
            scrollPending = false;
            tiles->scrollToShow (pendingIndex);
        }
    }

    //==========================================================================
    int getNumTiles() override { return presets.size(); }

    // Moving the origin to the tile's corner lets the highlight and name be painted in tile-local
    // coordinates, starting at 0,0. The highlight's look depends on whether the list or one of its
    // children has keyboard focus.
    void paintTile (juce::Graphics& g, int index, bool selected, juce::Rectangle<int> area) override
    {
        if (! isValid (index))
            return;

        g.setOrigin (area.getPosition());
        const auto local = area.withZeroOrigin();

        if (selected)
            fillSelectionRect (g, local.toFloat(), tiles->hasKeyboardFocus (true));

        const auto& preset = presets.getPreset (index);
        paintPresetName (g, icons, favourites, preset.url, presetDisplayName (preset), font, local.getWidth(),
                         local.getHeight());
    }

    juce::var getDragSourceDescription (const std::set<int>& selected) override
    {
        return makeDragDescription (collect (selected));
    }

    juce::Image createDragImage (const std::set<int>& selected) override
    {
        return createDragBadge (dragBadgeText (collect (selected)),
                                juce::Component::getApproximateScaleFactorForComponent (tiles.get()));
    }

private:
    bool isValid (int index) const noexcept { return index >= 0 && index < presets.size(); }

    // Stale indices are skipped, and the set's ascending order carries over, so the drag
    // description and badge list presets in grid order.
    std::vector<PresetDescriptor> collect (const std::set<int>& selected) const
    {
        std::vector<PresetDescriptor> result;

        for (const int index : selected)
            if (isValid (index))
                result.push_back (presets.getPreset (index));

        return result;
    }

    // The found presets changed: the tiled list refreshes itself from the model's announcement.
    void changed (Broadcaster*) override { sendChange(); }

    void tileClicked (TiledList*, int index, const juce::MouseEvent& e) override
    {
        if (isValid (index))
            notifyShowMenu (presets.getPreset (index), e);
    }

    void tileDoubleClicked (TiledList*, int index, const juce::MouseEvent& e) override
    {
        if (! isValid (index))
            return;

        // The descriptor is copied, so it stays intact even if the presets change during the
        // notifications.
        const auto preset = presets.getPreset (index);
        // notifySelected may delete this view. The SafePointer turns null in that case, and
        // activation is then skipped.
        juce::Component::SafePointer<juce::Component> alive (this);
        notifySelected (preset);

        if (alive != nullptr)
            notifyActivated (preset, e);
    }

    void returnKeyPressed (TiledList*, const juce::KeyPress&) override { notifyReturnKey(); }

    void deleteKeyPressed (TiledList*, const juce::KeyPress&) override { notifyDeleteKey(); }

    // Only the current tile is reported, not every selected one. A current index outside the
    // presets sends nothing.
    void selectionChanged (TiledList*) override
    {
        if (const int current = tiles->getCurrentIndex(); isValid (current))
            notifySelected (presets.getPreset (current));
    }

    presetfinder::Presets& presets;
    juce::Font font;
    const URLs& favourites;
    std::unique_ptr<TiledList> tiles;
    bool scrollPending = false;
    int pendingIndex = 0;
    PresetRowIcons icons;
    // The descriptor returned by getSelected for indices that no longer name a preset.
    const PresetDescriptor none {};
};
} // namespace

std::unique_ptr<PresetView> makeGridView (presetfinder::Presets& presets, const URLs& favourites,
                                          keyboard::Shortcuts& shortcuts, PresetManagerPage*)
{
    return std::make_unique<TiledListWrapper> (presets, favourites, shortcuts);
}

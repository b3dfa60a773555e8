/*
 * Turns the tree into a drop target for presets. Drag enter and move go through track, which
 * auto-scrolls, finds the node under the pointer, and moves a single Highlight over its row, or
 * removes the highlight when that node refuses the drag. Exit, drop and destruction remove the
 * highlight; a drop reaches the node under the pointer only if that node accepts it.
 */
#include "browser/manager/PresetTreeView.h"

namespace
{
// Auto-scroll starts within 20 pixels of the viewport's edge and moves 10 pixels per step.
constexpr int autoScrollEdge = 20;
constexpr int autoScrollStep = 10;
} // namespace

PresetTreeView::Highlight::Highlight()
{
    setAlwaysOnTop (true);
    // Clicks and drags pass through the highlight to the tree below.
    setInterceptsMouseClicks (false, false);
}

void PresetTreeView::Highlight::paint (juce::Graphics& g)
{
    const juce::Colour colour (fill);
    g.setColour (colour);
    g.fillRect (getLocalBounds());
    g.setColour (colour.darker (0.5f).withAlpha (1.0f));
    g.drawRect (getLocalBounds(), 1);
}

PresetTreeView::PresetTreeView() = default;

PresetTreeView::~PresetTreeView() { removeHighlight(); }

juce::TreeViewItem* PresetTreeView::getItemAtY (int y) const { return getItemAt (y); }

// Accepts every drag so enter and move are called; each node is checked in track and itemDropped.
bool PresetTreeView::isInterestedInDragSource (const SourceDetails&) { return true; }

void PresetTreeView::itemDragEnter (const SourceDetails& details) { track (details); }

void PresetTreeView::itemDragMove (const SourceDetails& details) { track (details); }

void PresetTreeView::itemDragExit (const SourceDetails&) { removeHighlight(); }

void PresetTreeView::itemDropped (const SourceDetails& details)
{
    removeHighlight();

    if (auto* item = getItemAt (details.localPosition.y); item != nullptr && item->isInterestedInDragSource (details))
        item->itemDropped (details, 0);
}

void PresetTreeView::track (const SourceDetails& details)
{
    const auto position = details.localPosition;
    getViewport()->autoScroll (position.x, position.y, autoScrollEdge, autoScrollStep);

    auto* item = getItemAt (position.y);

    if (item == nullptr || ! item->isInterestedInDragSource (details))
    {
        removeHighlight();
        return;
    }

    if (highlight == nullptr)
    {
        highlight = std::make_unique<Highlight>();
        addAndMakeVisible (*highlight);
    }

    const auto row = item->getItemPosition (true);
    // Taking the height from getItemHeight keeps the mark to the node's own row.
    highlight->setBounds (row.getX(), row.getY(), row.getWidth(), item->getItemHeight());
}

void PresetTreeView::removeHighlight()
{
    if (highlight == nullptr)
        return;

    removeChildComponent (highlight.get());
    highlight.reset();
}

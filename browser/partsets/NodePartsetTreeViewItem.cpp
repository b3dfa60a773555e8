/*
 * One row of the partset tree. It paints itself through the shared paintPartsetRow, auditions its
 * URL through the browser whenever it becomes selected, accepts the browser on a left double
 * click, and offers a Delete menu on a right click. Removal is left to the tree, which acts on
 * whatever is selected when the answer arrives.
 */
#include "browser/partsets/NodePartsetTreeViewItem.h"

#include "browser/partsets/PartsetBrowserComponent.h"
#include "browser/partsets/PartsetTreeView.h"
#include "core/util/Rectangles.h"
#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/windows/OpenedWindows.h"

NodePartsetTreeViewItem::NodePartsetTreeViewItem (PartsetBrowserComponent& owner, const juce::String& partsetName,
                                                  const juce::String& partsetUrl)
    : browser (owner),
      name (partsetName),
      url (partsetUrl),
      font (FontHolder::getInstance()->getRegularTypeface().withHeight (14.5f))
{
    // paintPartsetRow relies on this to paint the selection into the indent, out to the tree's
    // left edge.
    setDrawsInLeftMargin (true);
}

NodePartsetTreeViewItem::~NodePartsetTreeViewItem() = default;

void NodePartsetTreeViewItem::confirmRemove() { browser.getTree().confirmRemove(); }

void NodePartsetTreeViewItem::removeSelected() { browser.getTree().removeSelected(); }

void NodePartsetTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    paintPartsetRow (g, *this, browser.getDocumentIcon(), name, font, width, height);
}

void NodePartsetTreeViewItem::itemClicked (const juce::MouseEvent& e)
{
    // Only a popup-menu click opens the menu; any other click leaves selection to the tree.
    if (! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (deleteItem, "Delete");

    // If the tree is deleted while the menu is open, the SafePointer becomes null and the answer
    // is ignored.
    juce::Component::SafePointer<PartsetTreeView> tree (&browser.getTree());

    // The rows may be rebuilt before the answer comes, so the answer goes to the tree, which acts
    // on the selection as it is then.
    OpenedWindows::record (tree.getComponent(), OpenedWindows::Kind::menu, [&] {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (tree.getComponent()).withMousePosition(),
                            [tree] (int chosen) {
                                if (chosen == deleteItem && tree != nullptr)
                                    tree->confirmRemove();
                            });
    });
}

void NodePartsetTreeViewItem::itemDoubleClicked (const juce::MouseEvent& e)
{
    // JUCE reports a double click at the second release, with the buttons that were down.
    if (e.mods.isLeftButtonDown() && ! e.mods.isPopupMenu())
        browser.close (true);
}

void NodePartsetTreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    // Losing the selection does nothing; each row that becomes selected auditions its own URL.
    if (isNowSelected)
        browser.audition (url);
}

void paintPartsetRow (juce::Graphics& g, juce::TreeViewItem& item, const juce::Drawable& icon, const juce::String& text,
                      const juce::Font& font, int width, int height)
{
    // A row that is not in a tree has no owner view, so it paints no selection.
    auto* tree = item.getOwnerView();

    if (item.isSelected() && tree != nullptr)
    {
        // The row is painted from its indent; the selection starts at the tree's left edge.
        const auto indent = item.getItemPosition (false).getX();
        // For example, a row indented by 20 px and 200 px wide is filled from x -20 with width
        // 220, covering the tree's left edge through the row's right edge. Whether the tree or one
        // of its children has the keyboard focus is passed along as well.
        fillSelectionRect (g, juce::Rectangle<int> (-indent, 0, width + indent, height).toFloat(),
                           tree->hasKeyboardFocus (true));
    }

    g.setColour (theme::colour (5));
    g.setFont (font);
    // The text starts 24 px in, right of the 16 px icon placed at x 3, and is drawn with an
    // ellipsis when it is too long.
    g.drawText (text, 24, 0, width, height, juce::Justification::centredLeft, true);

    // The icon's own bounds are fitted into the 16 by 16 box at (3, 3) and stretched to fill that
    // fitted area.
    const auto fitted = fitRectangle (icon.getDrawableBounds(), { 3.0f, 3.0f, 16.0f, 16.0f }, 4);
    icon.drawWithin (g, fitted, juce::RectanglePlacement::stretchToFit, 1.0f);
}

/*
 * Builds the top row of a partset browser's tree and fills it only when the row is opened. Opening
 * clears the children and adds one NodePartsetTreeViewItem for each factory partset that is not
 * hidden and for each user partset file. Each child carries a URL that the browser later resolves,
 * hides or trashes. Closing the row only clears the children. The right-click menu answers
 * asynchronously and reaches this row again through the browser, so an answer that arrives after
 * the browser is gone does nothing.
 */
#include "browser/partsets/RootPartsetTreeViewItem.h"

#include "browser/partsets/NodePartsetTreeViewItem.h"
#include "browser/partsets/PartsetBrowserComponent.h"
#include "browser/partsets/PartsetTreeView.h"
#include "storage/library/LibraryUrl.h"
#include "storage/packages/FontHolder.h"
#include "toolkit/windows/OpenedWindows.h"

#include <algorithm>

RootPartsetTreeViewItem::RootPartsetTreeViewItem (PartsetBrowserComponent& owner)
    : browser (owner), font (FontHolder::getInstance()->getListTypeface().withHeight (14.5f))
{}

RootPartsetTreeViewItem::~RootPartsetTreeViewItem() = default;

void RootPartsetTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    // Children are dropped on close and again before every open, so each open shows the hides,
    // restores and file changes made since the last one.
    clearSubItems();

    if (! isNowOpen)
        return;

    addFactoryPartsets();
    addUserPartsets();
}

void RootPartsetTreeViewItem::addFactoryPartsets()
{
    const auto* list = browser.getFactoryPartsets();

    if (list == nullptr)
        return;

    // n counts every factory element, hidden or not, so a URL stays tied to the element's
    // position. With three elements and the second hidden, the rows get the factory tag followed
    // by /1 and /3, and a later restore brings /2 back under its old URL.
    int n = 0;

    for (auto* element : list->getChildIterator())
    {
        const auto url = juce::String (filesystem::tags::factoryPartset) + "/" + juce::String (++n);

        if (! browser.isHidden (url))
            addSubItem (new NodePartsetTreeViewItem (browser, element->getStringAttribute ("Name"), url));
    }
}

void RootPartsetTreeViewItem::addUserPartsets()
{
    const auto folder = browser.getUserFolder();

    if (folder == juce::File() || ! folder.isDirectory())
        return;

    // Only .xml files lying directly in the folder are listed; subfolders are not searched.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });

    // A user URL names the descriptor and the file with its extension. For example, "Lead.xml"
    // becomes the user tag, then the descriptor name, then "/Lead.xml", while the row shows just
    // "Lead".
    const auto prefix = juce::String (filesystem::tags::userPartset) + "/" + browser.getDescriptor().getName() + "/";

    for (const auto& file : files)
        addSubItem (
            new NodePartsetTreeViewItem (browser, file.getFileNameWithoutExtension(), prefix + file.getFileName()));
}

void RootPartsetTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    paintPartsetRow (g, *this, browser.getFolderIcon(), browser.getDescriptor().getTitle(), font, width, height);
}

void RootPartsetTreeViewItem::itemClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (restoreFactoryItem, "Restore Factory Partsets");
    menu.addSeparator();
    menu.addItem (showDirectoryItem, filesystem::getShowDirectoryText());

    auto& tree = browser.getTree();
    juce::Component::SafePointer<PartsetBrowserComponent> owner (&browser);

    // The root lives as long as its browser, so the browser's life guards the item too.
    OpenedWindows::record (&tree, OpenedWindows::Kind::menu, [&] {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&tree).withMousePosition(),
                            [owner] (int chosen) {
                                if (owner != nullptr)
                                    owner->getRootItem().menuItemChosen (chosen);
                            });
    });
}

void RootPartsetTreeViewItem::menuItemChosen (int itemId)
{
    // Any other id does nothing, including 0 from a dismissed menu.
    if (itemId == restoreFactoryItem)
        browser.restoreFactoryPartsets();
    else if (itemId == showDirectoryItem)
        browser.showUserFolder();
}

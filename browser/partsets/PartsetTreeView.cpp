#include "browser/partsets/PartsetTreeView.h"

#include "browser/partsets/NodePartsetTreeViewItem.h"
#include "browser/partsets/PartsetBrowserComponent.h"
#include "storage/library/LibraryUrl.h"
#include "storage/trash/DesktopTrash.h"
#include "toolkit/alerts/Alerts.h"

namespace
{
/** Gives the keys back to the tree after an alert, unless another alert now blocks it: a removal
    that failed has put up its own, and taking the X focus for the tree would take it from that
    alert, which the window manager may have activated already, with nothing to give it back. */
void giveKeysBack (juce::Component* tree)
{
    if (tree != nullptr && tree->isShowing() && ! tree->isCurrentlyBlockedByAnotherModalComponent())
        tree->grabKeyboardFocus();
}

/** The answer to the removal question; the tree may have gone by the time it comes. */
class PartsetDeleteConfirmation : public PopupAlertDialogCallback
{
public:
    explicit PartsetDeleteConfirmation (PartsetTreeView& asking) : tree (&asking) {}

    void alertClosed (int result) override
    {
        if (tree == nullptr)
            return;

        if (result == 1)
            tree->removeSelected();

        // The question took the focus; the keys belong to the tree again, as before it asked.
        giveKeysBack (tree.getComponent());
    }

private:
    juce::Component::SafePointer<PartsetTreeView> tree;
};

/** After a notice the keys belong to the tree again. */
class FocusBack : public PopupAlertDialogCallback
{
public:
    explicit FocusBack (PartsetTreeView& owner) : tree (&owner) {}

    void alertClosed (int) override { giveKeysBack (tree.getComponent()); }

private:
    juce::Component::SafePointer<PartsetTreeView> tree;
};

NodePartsetTreeViewItem* asNode (juce::TreeViewItem* item) { return dynamic_cast<NodePartsetTreeViewItem*> (item); }
} // namespace

PartsetTreeView::PartsetTreeView (PartsetBrowserComponent& owner) : browser (owner) {}

PartsetTreeView::~PartsetTreeView() = default;

void PartsetTreeView::confirmRemove()
{
    int partsets = 0;

    for (int i = 0; i < getNumSelectedItems(); ++i)
        if (asNode (getSelectedItem (i)) != nullptr)
            ++partsets;

    if (partsets == 0)
        return;

    const auto message = getNumSelectedItems() == 1 ? "Are you sure you want to remove the selected partset?"
                                                    : "Are you sure you want to remove the selected partsets?";
    showQuestion (juce::MessageBoxIconType::QuestionIcon, message, std::make_unique<PartsetDeleteConfirmation> (*this),
                  this);
}

void PartsetTreeView::removeSelected()
{
    std::vector<juce::TreeViewItem*> items;

    for (int i = 0; i < getNumSelectedItems(); ++i)
        items.push_back (getSelectedItem (i));

    removeItems (items);
}

void PartsetTreeView::removeItems (const std::vector<juce::TreeViewItem*>& items)
{
    juce::StringArray notTrashed;

    for (auto* item : items)
    {
        const auto* node = asNode (item);

        if (node == nullptr)
            continue;

        const auto& url = node->getUrl();

        if (filesystem::isUserPartset (url))
        {
            const auto file = browser.resolveUserPartset (url);

            if (file == juce::File() || ! file.existsAsFile())
                continue;

            // Never deleted outright: a partset removed by mistake can be taken back out of the
            // trash. One that cannot go there stays where it is.
            if (! trash::moveToTrash (file, trash::Place::desktop))
                notTrashed.add (node->getName());
        }
        else if (filesystem::isFactoryPartset (url))
        {
            browser.hide (url);
        }
    }

    browser.refill();

    if (! notTrashed.isEmpty())
        showAlert (juce::MessageBoxIconType::WarningIcon,
                   "These partsets could not be moved to the trash and were kept:\n" + notTrashed.joinIntoString ("\n"),
                   std::make_unique<FocusBack> (*this), this);
}

bool PartsetTreeView::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        browser.close (true);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
    {
        if (auto* node = asNode (getSelectedItem (0)))
            node->confirmRemove();

        return true;
    }

    return WexTreeView::keyPressed (key);
}

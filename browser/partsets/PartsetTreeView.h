#pragma once

#include "toolkit/widgets/WexTreeView.h"

#include <vector>

class PartsetBrowserComponent;

/** The tree of a partset browser: Return accepts the browser, Delete and Backspace ask to remove
    the selected partsets; every other key moves through the tree as usual. [message thread] */
class PartsetTreeView : public WexTreeView
{
public:
    explicit PartsetTreeView (PartsetBrowserComponent& browser);
    ~PartsetTreeView() override;

    PartsetBrowserComponent& getBrowser() noexcept { return browser; }

    /** Asks whether to remove the selected partsets; the answer arrives later. Nothing when no
        partset row is selected. */
    void confirmRemove();
    /** Removes every selected partset row: user files go to the desktop trash, factory partsets
        are hidden. Then the tree is built again. */
    void removeSelected();
    /** Removes the items that are partset rows; the root is skipped. User files that no longer
        exist are skipped; files that cannot be moved to the trash stay and are reported. */
    void removeItems (const std::vector<juce::TreeViewItem*>& items);

    bool keyPressed (const juce::KeyPress& key) override;

private:
    PartsetBrowserComponent& browser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartsetTreeView)
};

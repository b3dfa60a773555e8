#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PartsetBrowserComponent;

/** The top row of a partset browser, showing the kind's title; opening it lists the kind's
    factory partsets that are not hidden, then the user's partset files sorted by name ignoring
    case. A right click offers to bring the hidden factory partsets back and to show the user's
    partset folder. [message thread] */
class RootPartsetTreeViewItem : public juce::TreeViewItem
{
public:
    explicit RootPartsetTreeViewItem (PartsetBrowserComponent& browser);
    ~RootPartsetTreeViewItem() override;

    /** The menu item ids of the right-click menu. */
    enum MenuItem
    {
        restoreFactoryItem = 1,
        showDirectoryItem = 2
    };

    bool mightContainSubItems() override { return true; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override { return 22; }
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& e) override;

    /** What the menu's item does; the menu calls it with the chosen id. */
    void menuItemChosen (int itemId);

private:
    void addFactoryPartsets();
    void addUserPartsets();

    PartsetBrowserComponent& browser;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RootPartsetTreeViewItem)
};

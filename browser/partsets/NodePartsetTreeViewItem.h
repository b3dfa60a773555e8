#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PartsetBrowserComponent;

/** One partset row of a partset browser: a factory partset ("[FPrt]/n") or a user partset file
    ("[Part]/kind/file.xml"). Selecting it applies the partset; a double click with the left button
    accepts the browser; a right click offers to remove it. [message thread] */
class NodePartsetTreeViewItem : public juce::TreeViewItem
{
public:
    NodePartsetTreeViewItem (PartsetBrowserComponent& browser, const juce::String& name, const juce::String& url);
    ~NodePartsetTreeViewItem() override;

    const juce::String& getName() const noexcept { return name; }
    const juce::String& getUrl() const noexcept { return url; }

    /** The menu item id of the right-click menu. */
    static constexpr int deleteItem = 1;

    /** Asks whether to remove the selected partsets. */
    void confirmRemove();
    /** Removes every selected partset of the tree it is in (PartsetTreeView::removeSelected);
        nothing outside a partset tree. */
    void removeSelected();

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return 23; }
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& e) override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::String getUniqueName() const override { return url; }

private:
    PartsetBrowserComponent& browser;
    const juce::String name;
    const juce::String url;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodePartsetTreeViewItem)
};

/** Paints a row of the partset tree: the selection from the tree's left edge, the text and the
    icon. */
void paintPartsetRow (juce::Graphics& g, juce::TreeViewItem& item, const juce::Drawable& icon, const juce::String& text,
                      const juce::Font& font, int width, int height);

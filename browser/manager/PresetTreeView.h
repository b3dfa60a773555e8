#pragma once

#include "toolkit/widgets/WexTreeView.h"

#include <memory>

/**
    The preset manager's folder tree. Presets dragged from the preset views can be dropped on the
    nodes that take them; while a drag hovers over such a node a highlight marks its row, and the
    tree scrolls when the pointer nears its edges. [message thread]
*/
class PresetTreeView : public WexTreeView
{
public:
    /** The translucent green mark over the row under a drag. */
    class Highlight : public juce::Component
    {
    public:
        static constexpr juce::uint32 fill = 0x4080e080;

        Highlight();
        void paint (juce::Graphics& g) override;
    };

    // juce::TreeView is a drag-and-drop target already; these replace its insertion marker by
    // the highlight and hand drops to the node under the pointer.
    PresetTreeView();
    ~PresetTreeView() override;

    /** The highlight shown under the current drag, null when none. */
    Highlight* getHighlight() const noexcept { return highlight.get(); }

    /** The item whose row spans this y of the tree, null when none. */
    juce::TreeViewItem* getItemAtY (int y) const;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    void track (const SourceDetails& details);
    void removeHighlight();

    std::unique_ptr<Highlight> highlight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetTreeView)
};

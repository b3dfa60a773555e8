#pragma once

#include "browser/manager/PresetManagerPage.h"
#include "toolkit/layout/RowLayout.h"
#include "toolkit/widgets/RadioButton.h"
#include "toolkit/widgets/SplitLayout.h"
#include "toolkit/widgets/SplitterBar.h"

#include <memory>

class PresetDropHandler;
class PresetLoader;
class RecentPresets;
class PresetTreeView;
class PresetTreeViewItem;
class TitleContainerComp;

namespace brel
{
class SvgRadioButton;
}

namespace keyboard
{
class Shortcuts;
}

namespace presetfinder
{
class FindPresets;
}

/** A radio button of group 0 with the given value showing the packaged SVG, its "icon" group in
    the palette's unselected colours (11, 12 under the pointer or pressed) or its selected colour
    (9). */
std::unique_ptr<brel::SvgRadioButton> makeIconRadioButton (const juce::String& svgPath, int value);

/** The place of a 22 by 22 button in a title bar: from the far end, 3 pixels apart. */
RowLayout::Spec titleButtonSlot();

/**
    The left part of the preset manager: the folder tree and the preset pane side by side, split by
    a bar the user drags, each under a title bar; the preset pane's title bar carries the grid and
    list buttons. The split position is shared by every manager of the process (200 at first) and
    the tree's openness is kept in the settings. The preset pane belongs to the window.
    [message thread]
*/
class Lists : public juce::Component,
              private brel::RadioButton::Listener,
              private Broadcaster::Listener,
              private SplitterBar::Listener
{
public:
    static constexpr int minimumSplit = 40;
    static constexpr int initialSplit = 200;

    /** Everything given must outlive the lists; settings may be null. */
    Lists (PresetLoader& loader, presetfinder::Presets& found, PresetIO& presetIO, PresetManagerPage& window,
           juce::PropertySet* settings, PresetBrowserHost* editor, PresetManagerPage::UiState& uiState,
           presetfinder::FindPresets& finder, RecentPresets& recentPresets);
    ~Lists() override;

    /** The split position the next lists start with. */
    static int getRememberedSplitPosition() noexcept;

    PresetTreeView& getTree() noexcept { return *tree; }
    PresetTreeViewItem& getRoot() noexcept { return *root; }
    SplitLayout& getSplit() noexcept { return split; }
    SplitterBar& getSplitter() noexcept { return *splitter; }
    TitleContainerComp& getTreeTitle() noexcept { return *treeTitle; }
    TitleContainerComp& getPresetTitle() noexcept { return *presetTitle; }
    brel::SvgRadioButton& getGridButton() noexcept { return *gridButton; }
    brel::SvgRadioButton& getListButton() noexcept { return *listButton; }

    /** The library URL of the selected node, empty when none. */
    juce::String getSelectedUrl() const;

    /** Restores the nodes' openness from the settings and opens the tree along the folder. */
    void openFolder (const juce::String& url);

    /** Gives the handler to every node, present and future; null refuses drops. */
    void setDropHandler (PresetDropHandler* handler);

    void resized() override;

private:
    void radioButtonSelected (brel::RadioButton* button, int groupId, int value) override;
    void changed (Broadcaster* sender) override;
    void splitterDragStarted (SplitterBar*) override {}
    void splitterMoved (SplitterBar*, int position) override;
    void splitterDragEnded (SplitterBar*) override {}
    void updateTooltips();

    PresetManagerPage& window;
    std::unique_ptr<PresetTreeViewItem> root;
    SplitLayout split;
    std::unique_ptr<PresetTreeView> tree;
    std::unique_ptr<TitleContainerComp> treeTitle;
    std::unique_ptr<SplitterBar> splitter;
    std::unique_ptr<TitleContainerComp> presetTitle;
    juce::PropertySet* settings;
    keyboard::Shortcuts& shortcuts;
    PresetManagerPage::UiState& uiState;
    std::unique_ptr<brel::SvgRadioButton> gridButton;
    std::unique_ptr<brel::SvgRadioButton> listButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lists)
};

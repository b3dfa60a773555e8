/*
 * Builds the preset manager's left part: the folder tree and the window's preset pane, each
 * wrapped by titled in a title bar and laid out by a SplitLayout around a SplitterBar. A grid or
 * list button pick goes into UiState, whose notification comes back through changed to move the
 * selection; a splitter move re-runs resized. The destructor stores the tree's openness in the
 * settings and the split into rememberedSplit, which the next Lists reads in its constructor.
 */
#include "browser/manager/PresetManagerLists.h"

#include "browser/found/FoundPresetsList.h"
#include "browser/manager/PresetBrowserHost.h"
#include "browser/manager/PresetManagerContents.h"
#include "browser/manager/PresetTreeView.h"
#include "browser/tree/PresetTreeViewItem.h"
#include "editor/frame/EditorBase.h"
#include "storage/library/LibraryUrl.h"
#include "storage/presets/PresetIO.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/SvgRadioButton.h"
#include "toolkit/widgets/TitleContainerComp.h"

namespace
{
/** The split position that the next lists start with; lives for the run of the program only.
    Only the message thread touches it. */
int rememberedSplit = Lists::initialSplit;

std::unique_ptr<TitleContainerComp> titled (juce::Component& content)
{
    // The holder only points at content, so the tree or the window's preset pane is not deleted
    // along with the title container.
    auto holder = std::make_unique<PresetManagerContents::NonOwningContainer>();
    holder->setContent (&content);
    return std::make_unique<TitleContainerComp> (std::move (holder));
}

// Walks the node and every sub-item present now, depth first; items that are not
// PresetTreeViewItem get no handler, but their children are still visited.
void giveDropHandler (juce::TreeViewItem& item, PresetDropHandler* handler)
{
    if (auto* node = dynamic_cast<PresetTreeViewItem*> (&item))
        node->setDropHandler (handler);

    for (int i = 0; i < item.getNumSubItems(); ++i)
        giveDropHandler (*item.getSubItem (i), handler);
}
} // namespace

std::unique_ptr<brel::SvgRadioButton> makeIconRadioButton (const juce::String& svgPath, int value)
{
    auto button = std::make_unique<brel::SvgRadioButton> (0, value);
    // Each call loads a separate drawable from the same SVG, recoloured through its "icon" group.
    const auto icon = [&svgPath] (unsigned paletteIndex) {
        return gfx::loadSvg (svgPath, { { "icon", theme::colour (paletteIndex) } });
    };

    button->setDrawable (false, brel::Button::normal, icon (11));
    button->setDrawable (false, brel::Button::over, icon (12));
    button->setDrawable (false, brel::Button::down, icon (12));
    button->setDrawable (true, brel::Button::normal, icon (9));
    button->setDrawable (true, brel::Button::over, icon (9));
    button->setDrawable (true, brel::Button::down, icon (9));
    button->setInset (3.0f);
    return button;
}

RowLayout::Spec titleButtonSlot()
{
    RowLayout::Spec slot (22, 22);
    slot.setAtEnd (true);
    slot.setGaps (3);
    return slot;
}

//==============================================================================
Lists::Lists (PresetLoader&, presetfinder::Presets& found, PresetIO& presetIO, PresetManagerPage& w,
              juce::PropertySet* s, PresetBrowserHost* editor, PresetManagerPage::UiState& state,
              presetfinder::FindPresets& finder, RecentPresets& recentPresets)
    : window (w),
      root (std::make_unique<PresetTreeViewItem> ("Presets", juce::String(), PresetTreeViewItem::rootKind, &w,
                                                  editor != nullptr ? editor->getEditorFrame() : nullptr, found,
                                                  &finder, &recentPresets)),
      split (true, 1, rememberedSplit, false, minimumSplit),
      tree (std::make_unique<PresetTreeView>()),
      settings (s),
      shortcuts (editor->getShortcuts()),
      uiState (state)
{
    // The preset pane is the window's: it exists before the panes and outlives them.
    treeTitle = titled (*tree);
    splitter = std::make_unique<SplitterBar> (split);
    presetTitle = titled (window.getFoundPresetsList());

    // Their values match UiState's view modes, 0 grid and 1 list, so radioButtonSelected passes
    // the value straight on.
    gridButton = makeIconRadioButton ("framework/grid.svg", 0);
    listButton = makeIconRadioButton ("framework/list.svg", 1);
    (uiState.getViewMode() != 0 ? listButton : gridButton)->select (false);

    auto& treeBar = treeTitle->getTitle();

    // The mode is fixed for the page's life, so the tree's title is set once here.
    if (window.getMode() == PresetManagerPage::saveMode)
    {
        treeBar.setTitle ("Save");
        treeBar.setSubtitle ("Destination Folder");
    }
    else
    {
        treeBar.setTitle ("Folder");
        treeBar.setSubtitle ("Tree");
    }

    auto& presetBar = presetTitle->getTitle();
    presetBar.setTitle ("Preset");
    presetBar.setSubtitle ("List");
    // Ahead of the title, which fills what the buttons leave; the first one added is the outermost.
    presetBar.addItem (listButton.get(), titleButtonSlot(), 0);
    presetBar.addItem (gridButton.get(), titleButtonSlot(), 1);

    tree->setRootItemVisible (false);
    root->setHasBank (presetIO.getBank() != nullptr);
    root->setOpen (true);
    tree->setColour (juce::TreeView::backgroundColourId, theme::colour (1));
    // The root stays owned by this object; the tree only points to it, which is why the destructor
    // clears it again.
    tree->setRootItem (root.get());

    addAndMakeVisible (*treeTitle);
    addAndMakeVisible (*splitter);
    addAndMakeVisible (*presetTitle);

    // Listeners are added after every child they could touch exists, and the destructor removes
    // them first, in reverse order.
    gridButton->addListener (this);
    listButton->addListener (this);
    shortcuts.addListener (this);
    uiState.addListener (this);
    splitter->addListener (this);
    updateTooltips();
}

Lists::~Lists()
{
    splitter->removeListener (this);
    uiState.removeListener (this);
    shortcuts.removeListener (this);
    listButton->removeListener (this);
    gridButton->removeListener (this);

    // Openness is saved together with the scroll position; openFolder strips that attribute again
    // when reading it back.
    if (settings != nullptr)
        if (auto state = tree->getOpennessState (true))
            settings->setValue (PresetManagerPage::folderOpennessKey, state.get());

    // Stored before the split is destroyed; getRememberedSplitPosition and the next constructor
    // read it.
    rememberedSplit = split.getRequestedPosition();
    // Detaches the owned root before the members go, so the tree holds no pointer to it.
    tree->setRootItem (nullptr);
}

int Lists::getRememberedSplitPosition() noexcept { return rememberedSplit; }

juce::String Lists::getSelectedUrl() const
{
    // Only the first selected item counts; a selected item that is not a PresetTreeViewItem gives
    // an empty URL, just like no selection.
    if (auto* node = dynamic_cast<PresetTreeViewItem*> (tree->getSelectedItem (0)))
        return node->getUrl();

    return {};
}

void Lists::openFolder (const juce::String& url)
{
    if (settings != nullptr)
    {
        // With no stored state, the tree keeps its current openness and the path below is still
        // opened.
        if (auto state = settings->getXmlValue (PresetManagerPage::folderOpennessKey))
        {
            // The scroll position is stored with the state but a new window starts at the top.
            state->removeAttribute ("scrollPos");
            // false leaves the stored selection out, so the selection comes from openPath below
            // instead.
            tree->restoreOpennessState (*state, false);
        }
    }

    root->setOpen (true);

    juce::StringArray segments;
    // An empty URL falls back to the "[Fact]" path; openPath follows the segments from depth 0.
    filesystem::splitPath (url.isNotEmpty() ? url : juce::String ("[Fact]"), segments);
    root->openPath (segments, 0);
}

void Lists::setDropHandler (PresetDropHandler* handler) { giveDropHandler (*root, handler); }

void Lists::resized()
{
    // The limit is recomputed on each resize as the width less minimumSplit, e.g. 600 wide gives
    // 560, before the three children are laid out.
    split.setSizeLimit (getWidth() - minimumSplit);
    split.setBounds (getLocalBounds());
    split.layout (treeTitle.get(), splitter.get(), presetTitle.get());
}

void Lists::radioButtonSelected (brel::RadioButton* button, int, int value)
{
    // UiState notifies only when the mode changes, and that notification reaches changed below.
    if (button == gridButton.get() || button == listButton.get())
        uiState.setViewMode (value);
}

void Lists::changed (Broadcaster* sender)
{
    if (sender == &shortcuts)
    {
        updateTooltips();
    }
    else if (sender == &uiState)
    {
        // The window switches the preset pane's view itself when the mode changes; here only the
        // buttons follow.
        (uiState.getViewMode() != 0 ? listButton : gridButton)->select (false);
    }
}

// Any splitter move re-runs the whole layout from the split's position.
void Lists::splitterMoved (SplitterBar*, int) { resized(); }

void Lists::updateTooltips()
{
    // Each tooltip is built from the shortcuts and a command id, so both are rebuilt whenever the
    // shortcuts broadcast.
    gridButton->setTooltip (keyboard::makeTooltip ("Show presets in a grid", shortcuts, "browser--show-as-grid"));
    listButton->setTooltip (keyboard::makeTooltip ("Show presets in a list", shortcuts, "browser--show-as-list"));
}

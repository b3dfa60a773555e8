/*
 * Exercises the preset manager page's own panes through real mouse and key events: the side pane
 * and list layout, switching between the program list and the properties, the property rows in
 * browse and save mode, the grid and list buttons, the splitter, folder openness, preset drags
 * over the folder tree and the look of the tree's highlight. PanesTest builds on ManagerTest,
 * swaps in a window that can carry drags and clears the stored folder openness, and each test then
 * opens a page through open or openRecording before looking at its panes. The remembered split
 * position lives in the process, so the split test leaves it at 200, and a second test reruns that
 * test in a child process to see the value a fresh run starts with.
 */
#include "browser/manager/PresetManagerContents.h"
#include "browser/manager/PresetManagerLists.h"
#include "browser/manager/PresetTreeView.h"
#include "browser/tree/PresetTreeViewItem.h"
#include "tests/browser/manager/ManagerTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/widgets/SvgRadioButton.h"
#include "toolkit/widgets/TitleContainerComp.h"

#include <iostream>
#include <tuple>

using namespace managertest;

namespace
{
/** A window that can carry drags of presets from the preset pane. */
class DragWindow : public widgettest::TestWindow, public juce::DragAndDropContainer
{
public:
    // Same 1000 by 640 size as the base fixture's window, so the layout numbers checked below hold
    // for both.
    DragWindow() : widgettest::TestWindow (1000, 640) {}
};

/** The page with a record of the command messages its text fields post. Accept (0) is only
    recorded: what it does in save mode is the save flow's business. */
class RecordingPage : public PresetManagerComponent
{
public:
    using PresetManagerComponent::PresetManagerComponent;

    // Every command id is recorded in arrival order; id 0 stops here so a save-mode accept leaves
    // the page open, while any other id, such as the 1 that Escape posts, reaches the page and can
    // close it.
    void handleCommandMessage (int commandId) override
    {
        commands.push_back (commandId);

        if (commandId != 0)
            PresetManagerComponent::handleCommandMessage (commandId);
    }

    // Tests clear this between cases, so each check sees only the messages posted since then.
    std::vector<int> commands;
};

struct PanesTest : ManagerTest
{
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Replaces the window the base SetUp made; no page has been added to that one yet, so none
        // is lost with it.
        window = std::make_unique<DragWindow>();
        // Each test starts with every folder closed; the openness test relies on the User folder
        // being shut on its first open.
        settings().removeValue (PresetManagerComponent::folderOpennessKey);
    }

    PresetManagerComponent::Contents& contents()
    {
        // Valid only once a page is open; the page is built without outside panes, so its panes
        // are its own Contents.
        auto* c = dynamic_cast<PresetManagerComponent::Contents*> (page->getPanes());
        EXPECT_NE (c, nullptr) << "the page makes its own panes";
        return *c;
    }

    Lists& lists() { return contents().getLists(); }
    TitleComp& sideTitle() { return contents().getSidePaneTitle().getTitle(); }

    /** Opens a page that records its command messages, as the editor frame opens one. */
    RecordingPage& openRecording (int mode)
    {
        auto& document = core->getDocumentState();
        document.beginAudition();
        auto owned = std::make_unique<RecordingPage> (host.get(), mode, document, core->getPresetIO(),
                                                      static_cast<PresetLoader&> (*core), core->getFactoryPresets(),
                                                      core->getFileSystem(), document.getAttributes().getPath(),
                                                      &settings(), 250, nullptr, core->getRecentPresets());
        // The reference is taken before ownership moves into page, whose declared type no longer
        // gives access to the recorded commands.
        auto& recording = *owned;
        page = std::move (owned);
        page->addListener (frame.get());
        window->addAndMakeVisible (*page);
        page->setBounds (window->getLocalBounds());
        widgettest::pump (30);
        return recording;
    }

    /** Drags the splitter with the real mouse by dx pixels. */
    void dragSplitter (int dx)
    {
        auto& bar = lists().getSplitter();
        const auto from = window->getLocalPoint (&bar, bar.getLocalBounds().getCentre());
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
        // A move with no button comes first so the splitter sees the pointer before the press.
        window->mouse (from, {});
        window->mouse (from, down);

        // Integer steps of dx * step / 5; for dx = -70 these are -14, -28, -42, -56 and -70, and
        // the release below lands on the exact dx whatever the rounding.
        for (int step = 1; step <= 5; ++step)
            window->mouse (from + juce::Point<int> (dx * step / 5, 0), down);

        window->mouse (from + juce::Point<int> (dx, 0), {});
        widgettest::pump (10);
    }

    /** The centre of the node's row in window coordinates. */
    juce::Point<int> nodeCentre (PresetTreeViewItem& node)
    {
        auto& tree = lists().getTree();
        tree.scrollToKeepItemVisible (&node);
        // Scrolling can move the row, so the position is read only after pumping lets the tree lay
        // itself out.
        widgettest::pump (10);
        // The position spans the open node's children too; its own row is at the top.
        const auto row = node.getItemPosition (true);
        // A point 40 pixels in from the row's left edge, halfway down the node's own row height.
        return window->getLocalPoint (&tree, juce::Point<int> (row.getX() + 40, row.getY() + node.getItemHeight() / 2));
    }
};

/** Records the drops the tree hands on. */
struct DropRecorder : PresetDropHandler
{
    // Only the drag text and the destination are kept; the flag and the node are ignored.
    void dropPresets (const juce::String& dragText, const juce::String& destinationUrl, bool,
                      PresetTreeViewItem&) override
    {
        texts.add (dragText);
        destinations.add (destinationUrl);
    }

    juce::StringArray texts, destinations;
};

// Filled only the first time the split test runs in a process, so it reports the position the
// process started with even if that test runs again.
juce::String firstSplitOfTheRun;

// The exact text the child-process test searches its output for.
juce::String splitReport (int position) { return "first split of this run: " + juce::String (position); }
} // namespace

TEST_F (PanesTest, SidePaneKeepsItsWidthUntilTheWindowIsNarrowerThanIt)
{
    open();
    auto& c = contents();
    // The panes fill the page apart from a 37-pixel strip, which is also why the rows below are
    // 600 - 37 = 563 high.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 1000, 640 - 37));

    struct Case
    {
        int width, sideX, sideWidth, listsWidth;
    };

    // At 1000 wide the side pane sits at 750 with its 250 pixels and the lists take 749, one pixel
    // short of it; at 252 the lists shrink to 1 and at 251 to 0; from 250 down the side pane
    // starts at 0 and shrinks with the page, down to nothing at width 0.
    for (const auto k : { Case { 1000, 750, 250, 749 }, Case { 252, 2, 250, 1 }, Case { 251, 1, 250, 0 },
                          Case { 250, 0, 250, 0 }, Case { 180, 0, 180, 0 }, Case { 0, 0, 0, 0 } })
    {
        page->setSize (k.width, 600);
        const auto side = c.getSidePaneTitle().getBounds();
        EXPECT_EQ (side, juce::Rectangle<int> (k.sideX, 0, k.sideWidth, 563)) << k.width;
        EXPECT_EQ (c.getLists().getBounds(), juce::Rectangle<int> (0, 0, k.listsWidth, 563)) << k.width;
    }
}

TEST_F (PanesTest, ProgramModeOpensOnTheProgramListAndTheInfoButtonShowsTheProperties)
{
    open (PresetManagerComponent::programListMode);
    auto& c = contents();
    ASSERT_NE (c.getProgramPane(), nullptr);
    // Side pane index 1 is the program list and 0 the properties, as the clicks below switch them.
    EXPECT_EQ (page->getUiConfig().getSidePane(), 1);
    EXPECT_EQ (c.getSidePaneContent(), c.getProgramPane());
    EXPECT_TRUE (c.getProgramPane()->isShowing());
    EXPECT_EQ (sideTitle().getLabel().title, "MIDI");
    EXPECT_EQ (sideTitle().getLabel().subtitle, "Programs");
    EXPECT_TRUE (c.getProgramsButton().isSelected());
    EXPECT_FALSE (c.getInfoButton().isSelected());
    EXPECT_EQ (c.getProgramsButton().getTooltip(), "Show MIDI program change list");
    EXPECT_EQ (c.getInfoButton().getTooltip(), "Show the selected preset properties");
    EXPECT_TRUE (c.getProgramsButton().isShowing());
    EXPECT_EQ (c.getProgramsButton().getBounds().getWidth(), 22);
    // The info button sits to the left of the programs button.
    EXPECT_LT (c.getInfoButton().getRight(), c.getProgramsButton().getX());
    // The page's panes hand out the program pane's own list, so program links set through the page
    // land in the visible list.
    EXPECT_EQ (page->getPanes()->getProgramList(), &c.getProgramPane()->getList());
    EXPECT_EQ (c.getProgramPane()->getList().getRowHeight(), 22);

    // The document's name, read from the page's texts, must fill the Name row even while that row
    // is hidden behind the program list.
    const auto name = page->getPropertyTexts().name;
    ASSERT_TRUE (name.isNotEmpty()) << "the document's name shows in the Name row";
    EXPECT_EQ (c.getRow ("Name")->getText(), name);

    // Clicking info shows the properties, and the side title turns to the document's name with the
    // Properties subtitle.
    clickCentre (c.getInfoButton());
    EXPECT_EQ (page->getUiConfig().getSidePane(), 0);
    EXPECT_EQ (c.getSidePaneContent(), &c.getProperties());
    EXPECT_TRUE (c.getProperties().isShowing());
    EXPECT_FALSE (c.getProgramPane()->isShowing());
    EXPECT_EQ (sideTitle().getLabel().title, name);
    EXPECT_EQ (sideTitle().getLabel().subtitle, "Properties");
    EXPECT_TRUE (c.getInfoButton().isSelected());
    EXPECT_FALSE (c.getProgramsButton().isSelected());

    clickCentre (c.getProgramsButton());
    EXPECT_EQ (page->getUiConfig().getSidePane(), 1);
    EXPECT_EQ (sideTitle().getLabel().title, "MIDI");
    EXPECT_TRUE (c.getProgramPane()->isShowing());
}

TEST_F (PanesTest, ProgramStripButtonsLinkTheSelectionAndClearTheList)
{
    Library library (*core);
    library.add ("Qxstrip A", "Ann", 0.1);
    library.add ("Qxstrip B", "Ann", 0.2);
    open (PresetManagerComponent::programListMode);
    auto& programs = *contents().getProgramPane();
    auto& list = programs.getList();
    ASSERT_EQ (programs.getAssignButton().getButtonText(), ">>");
    ASSERT_EQ (programs.getNewButton().getButtonText(), "New");
    // Assign sits 4 pixels from the left and New 8 from the right, both 64 by 24 and 28 pixels
    // above the bottom; the list fills the rest, leaving 33 pixels below it.
    EXPECT_EQ (programs.getAssignButton().getBounds(), juce::Rectangle<int> (4, programs.getHeight() - 28, 64, 24));
    EXPECT_EQ (programs.getNewButton().getBounds(),
               juce::Rectangle<int> (programs.getWidth() - 72, programs.getHeight() - 28, 64, 24));
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 0, programs.getWidth(), programs.getHeight() - 33));

    // Two presets are found; a plain click on the first row and a shift-click on the second select
    // both.
    searchFor ("qxstrip", 2);
    clickRow (0);
    click (table(), table().getRowPosition (1, true).getCentre(),
           juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    // Program 5 becomes the first target of the links.
    list.selectOnlyRow (5);

    // Assign links the two selected presets to programs 5 and 6 and moves the program selection
    // one past the last link, to 7.
    clickCentre (programs.getAssignButton());
    EXPECT_TRUE (page->hasProgramLink (5));
    EXPECT_TRUE (page->hasProgramLink (6));
    EXPECT_FALSE (page->hasProgramLink (7));
    EXPECT_EQ (list.getFirstSelectedRow(), 7);

    // New drops every one of the 128 links and selects program 0.
    clickCentre (programs.getNewButton());
    for (int program = 0; program < 128; ++program)
        ASSERT_FALSE (page->hasProgramLink (program)) << program;
    EXPECT_EQ (list.getFirstSelectedRow(), 0);
    EXPECT_TRUE (frame->results.empty()) << "neither button closes the page";
}

TEST_F (PanesTest, BrowseRowsOnlyDisplayTheWindowsTexts)
{
    open();
    auto& c = contents();
    const auto texts = page->getPropertyTexts();
    // Browse mode shows five rows, Modified among them.
    EXPECT_EQ (c.getProperties().getNumProperties(), 5);
    EXPECT_EQ (sideTitle().getLabel().title, texts.name);
    EXPECT_EQ (sideTitle().getLabel().subtitle, "Properties");
    EXPECT_FALSE (c.getProgramsButton().isShowing()) << "no side pane buttons outside the program mode";
    EXPECT_FALSE (c.getInfoButton().isShowing());

    struct Row
    {
        const char* name;
        juce::String text;
        bool multiLine;
    };

    // Notes and Tags are the only multi-line rows; every row must be read-only, refuse keyboard
    // focus and show the page's texts.
    for (const auto& row :
         { Row { "Name", texts.name, false }, Row { "Author", texts.author, false }, Row { "Notes", texts.notes, true },
           Row { "Tags", texts.tags, true }, Row { "Modified", texts.modified, false } })
    {
        auto* field = c.getRow (row.name);
        ASSERT_NE (field, nullptr) << row.name;
        EXPECT_EQ (field->getText(), row.text) << row.name;
        EXPECT_TRUE (field->isReadOnly()) << row.name;
        EXPECT_FALSE (field->getWantsKeyboardFocus()) << row.name;
        EXPECT_EQ (field->isMultiLine(), row.multiLine) << row.name;
        EXPECT_TRUE (field->isShowing()) << row.name;

        // A real click neither focuses nor opens the row for typing.
        clickCentre (*field);
        EXPECT_FALSE (field->hasKeyboardFocus (false)) << row.name;
        // Even with focus forced on the row, the typed keys leave its text unchanged.
        field->grabKeyboardFocus();
        type ("zz");
        EXPECT_EQ (field->getText(), row.text) << row.name;
    }

    // Shown as a dash rather than left empty.
    EXPECT_EQ (c.getRow ("Modified")->getText(), "-") << "an unsaved document has no file date";

    // The window's texts flow to the rows and the title without notifications.
    PresetDescriptor preset;
    preset.url = "[User]/X/Shown.xml";
    preset.name = "Shown";
    preset.author = "Ann";
    preset.notes = "line one\nline two";
    preset.tags = "pad dark";
    // Showing a preset fills the rows and the side title directly from the descriptor.
    page->showProperties (preset);
    EXPECT_EQ (c.getRow ("Name")->getText(), "Shown");
    EXPECT_EQ (c.getRow ("Author")->getText(), "Ann");
    EXPECT_EQ (c.getRow ("Notes")->getText(), "line one\nline two");
    EXPECT_EQ (c.getRow ("Tags")->getText(), "pad dark");
    EXPECT_EQ (c.getRow ("Modified")->getText(), "-");
    EXPECT_EQ (sideTitle().getLabel().title, "Shown");

    // Clearing empties all five rows and the side title together.
    page->clearProperties();
    for (const auto* name : { "Name", "Author", "Notes", "Tags", "Modified" })
        EXPECT_TRUE (c.getRow (name)->getText().isEmpty()) << name;
    EXPECT_TRUE (sideTitle().getLabel().title.isEmpty());
}

TEST_F (PanesTest, SaveFormRowsAreEditableAndFeedTheWindowsTexts)
{
    open (PresetManagerComponent::saveMode);
    auto& c = contents();
    // Save mode has four rows, and Modified is not among them.
    EXPECT_EQ (c.getProperties().getNumProperties(), 4);
    EXPECT_EQ (c.getRow ("Modified"), nullptr);
    EXPECT_EQ (lists().getTreeTitle().getTitle().getLabel().title, "Save");
    EXPECT_EQ (lists().getTreeTitle().getTitle().getLabel().subtitle, "Destination Folder");

    struct Row
    {
        const char* name;
        // A pointer to the matching PropertyTexts member, so each row is checked against its own
        // field.
        juce::String PresetManagerComponent::PropertyTexts::*field;
    };

    for (const auto& row : { Row { "Name", &PresetManagerComponent::PropertyTexts::name },
                             Row { "Author", &PresetManagerComponent::PropertyTexts::author },
                             Row { "Notes", &PresetManagerComponent::PropertyTexts::notes },
                             Row { "Tags", &PresetManagerComponent::PropertyTexts::tags } })
    {
        auto* field = c.getRow (row.name);
        ASSERT_NE (field, nullptr) << row.name;
        EXPECT_FALSE (field->isReadOnly()) << row.name;

        clickCentre (*field);
        ASSERT_TRUE (field->hasKeyboardFocus (false)) << row.name;
        // Selecting all first makes the typed text replace the row's contents instead of adding to
        // them.
        field->selectAll();
        type (juce::String (" typed ") + row.name);
        EXPECT_EQ (field->getText(), juce::String (" typed ") + row.name);
        // At once, before the row's own change message arrives.
        EXPECT_EQ (page->getPropertyTexts().*row.field, field->getText()) << "the save flow reads " << row.name;
    }

    // The window's edits show in the rows.
    auto texts = page->getPropertyTexts();
    texts.author = "Set by the window";
    // Texts set by the window are pushed into the rows at once.
    page->setPropertyTexts (texts);
    EXPECT_EQ (c.getRow ("Author")->getText(), "Set by the window");

    // A preset chosen in the save form fills the name only.
    page->fillSaveForm ("Chosen");
    EXPECT_EQ (c.getRow ("Name")->getText(), "Chosen");
    EXPECT_EQ (c.getRow ("Author")->getText(), "Set by the window");
    EXPECT_EQ (c.getRow ("Tags")->getText(), " typed Tags");
    EXPECT_EQ (sideTitle().getLabel().title, "Chosen");
}

TEST_F (PanesTest, ReturnAcceptsFromNameAndAuthorAndBreaksLinesInNotesAndTags)
{
    auto& recording = openRecording (PresetManagerComponent::saveMode);
    auto& c = contents();

    for (const auto* name : { "Notes", "Tags" })
    {
        auto* field = c.getRow (name);
        clickCentre (*field);
        ASSERT_TRUE (field->hasKeyboardFocus (false)) << name;
        // The text is set without a change notification, and the caret goes to the end so Return
        // breaks the line after "first".
        field->setText ("first", false);
        field->moveCaretToEnd();
        window->key (juce::KeyPress (juce::KeyPress::returnKey));
        type ("second");
        // Pumping gives any posted command time to arrive before the check that none came.
        widgettest::pump (20);
        EXPECT_EQ (field->getText(), "first\nsecond") << name;
        EXPECT_TRUE (recording.commands.empty()) << name;
    }

    for (const auto* name : { "Name", "Author" })
    {
        recording.commands.clear();
        auto* field = c.getRow (name);
        clickCentre (*field);
        ASSERT_TRUE (field->hasKeyboardFocus (false)) << name;
        const auto before = field->getText();
        window->key (juce::KeyPress (juce::KeyPress::returnKey));
        // Return in Name or Author posts command 0 instead of handling it inside the key press, so
        // nothing is recorded until the message loop runs.
        EXPECT_TRUE (recording.commands.empty()) << "the message arrives after the key";
        EXPECT_TRUE (pumpUntil ([&] { return ! recording.commands.empty(); })) << name;
        // RecordingPage keeps command 0 from the page, so the page stays open for the next row.
        EXPECT_EQ (recording.commands, std::vector<int> { 0 }) << name;
        EXPECT_EQ (field->getText(), before) << "no line break in " << name;
    }

    // Escape in a row cancels the page.
    recording.commands.clear();
    clickCentre (*c.getRow ("Notes"));
    // Escape posts command 1; RecordingPage hands it on, the page closes, and FrameRole records a
    // result of false.
    window->key (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([&] { return ! frame->results.empty(); }));
    EXPECT_EQ (recording.commands, std::vector<int> { 1 });
    EXPECT_EQ (frame->results, std::vector<bool> { false });
}

TEST_F (PanesTest, GridAndListButtonsSetTheViewModeAndFollowIt)
{
    // Grid mode is stored before the page opens, overriding the list mode the base SetUp stores,
    // so the page starts on the grid.
    settings().setValue (PresetManagerComponent::viewModeKey, 0);
    open();
    auto& l = lists();
    auto& grid = l.getGridButton();
    auto& list = l.getListButton();
    EXPECT_TRUE (grid.isSelected());
    EXPECT_FALSE (list.isSelected());
    EXPECT_TRUE (grid.isShowing());
    EXPECT_EQ (grid.getWidth(), 22);
    EXPECT_EQ (list.getHeight(), 22);
    const auto presetBarWidth = l.getPresetTitle().getWidth();
    // The list button lies within the last 10 pixels of the preset title bar, to the right of the
    // grid button.
    EXPECT_GE (list.getRight(), presetBarWidth - 10) << "the list button is the outermost";
    EXPECT_LE (list.getRight(), presetBarWidth);
    EXPECT_GT (list.getX(), grid.getRight());
    EXPECT_EQ (l.getPresetTitle().getTitle().getLabel().title, "Preset");
    EXPECT_EQ (l.getPresetTitle().getTitle().getLabel().subtitle, "List");
    EXPECT_EQ (l.getTreeTitle().getTitle().getLabel().title, "Folder");
    EXPECT_EQ (l.getTreeTitle().getTitle().getLabel().subtitle, "Tree");

    // Each button writes its mode to the page's state and switches the pane, and the other button
    // is deselected.
    clickCentre (list);
    EXPECT_EQ (page->getUiState().getViewMode(), 1);
    EXPECT_TRUE (pane().isShowingList());
    EXPECT_TRUE (list.isSelected());
    EXPECT_FALSE (grid.isSelected());

    clickCentre (grid);
    EXPECT_EQ (page->getUiState().getViewMode(), 0);
    EXPECT_FALSE (pane().isShowingList());
    EXPECT_TRUE (grid.isSelected());

    // The page's key switches the view; the buttons follow.
    ASSERT_TRUE (widgettest::focusOn (*page));
    // Ctrl+L, pressed with the page focused, switches to the list without a button click, and the
    // buttons update to match.
    window->key (juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 'l'));
    EXPECT_TRUE (pane().isShowingList());
    EXPECT_TRUE (list.isSelected());
    EXPECT_FALSE (grid.isSelected());
}

TEST_F (PanesTest, GridAndListTooltipsShowTheCurrentKeys)
{
    open();
    auto& shortcuts = editor->getShortcuts();
    auto& grid = lists().getGridButton();
    auto& list = lists().getListButton();

    for (const auto& [button, text, id] :
         { std::make_tuple (&grid, juce::String ("Show presets in a grid"), juce::String ("browser--show-as-grid")),
           std::make_tuple (&list, juce::String ("Show presets in a list"), juce::String ("browser--show-as-list")) })
    {
        ASSERT_GT (shortcuts.getNumKeys (id), 0) << id;
        // A tooltip is the button's text, a blank line, the %SMALL% marker and the current key
        // text of its command.
        EXPECT_EQ (button->getTooltip(), text + "\n\n%SMALL%" + shortcuts.getKeyText (id));
    }

    // Without keys the tooltip is the text alone, once the shortcuts announce the change.
    const auto keys = shortcuts.getDefaultKeys ("browser--show-as-list");
    shortcuts.clearKeys ("browser--show-as-list");
    // Tooltips change only after the shortcuts broadcast; grid keeps its key suffix because only
    // the list command lost its keys.
    shortcuts.sendChange();
    EXPECT_EQ (list.getTooltip(), "Show presets in a list");
    EXPECT_TRUE (grid.getTooltip().startsWith ("Show presets in a grid\n\n%SMALL%"));

    shortcuts.resetToDefault ("browser--show-as-list");
    shortcuts.sendChange();
    EXPECT_EQ (shortcuts.getDefaultKeys ("browser--show-as-list"), keys);
    EXPECT_EQ (list.getTooltip(), "Show presets in a list\n\n%SMALL%" + shortcuts.getKeyText ("browser--show-as-list"));
}

TEST_F (PanesTest, SplitPositionIsRememberedWithinTheRunAndKeepsItsLimits)
{
    // Read before any page opens in this process, and printed so the child-process test can find
    // it in the output.
    if (firstSplitOfTheRun.isEmpty())
        firstSplitOfTheRun = splitReport (Lists::getRememberedSplitPosition());

    std::cout << firstSplitOfTheRun << std::endl;

    open();
    auto* split = &lists().getSplit();
    // The same 749-pixel lists as in the side pane test; the split stays at least 40 pixels from
    // either end, so its largest position is 709.
    ASSERT_EQ (lists().getWidth(), 749);
    const int limit = 749 - 40;

    // Away from the limits first, so that the drag below moves freely.
    dragSplitter (300 - split->getPosition());
    ASSERT_EQ (split->getPosition(), 300);
    dragSplitter (-70);
    EXPECT_EQ (split->getPosition(), 230);
    // The tree title is as wide as the split position, and the preset title begins one pixel to
    // its right.
    EXPECT_EQ (lists().getTreeTitle().getWidth(), 230);
    EXPECT_EQ (lists().getPresetTitle().getX(), 231);

    page.reset();
    // Destroying the page stores its split in Lists, where the next page reads it.
    EXPECT_EQ (Lists::getRememberedSplitPosition(), 230);
    open();
    split = &lists().getSplit();
    EXPECT_EQ (split->getPosition(), 230) << "a new window of the same run opens where the last one closed";

    // Drags far past either end clamp the split to 40 and to 709.
    dragSplitter (-1000);
    EXPECT_EQ (split->getPosition(), 40);
    dragSplitter (2000);
    EXPECT_EQ (split->getPosition(), limit);

    // A stored position wider than a new, narrower window allows stays inside its limit.
    page.reset();
    open();
    split = &lists().getSplit();
    // A new page of the same width reopens at 709; narrowing the page to 600 leaves 349 for the
    // lists, and the split clamps to 349 - 40 = 309.
    EXPECT_EQ (split->getPosition(), limit);
    page->setSize (600, 640);
    EXPECT_EQ (lists().getWidth(), 349);
    EXPECT_EQ (split->getPosition(), 349 - 40);
    EXPECT_EQ (lists().getTreeTitle().getWidth(), 349 - 40);

    // Leave the run's position as the next tests expect to find it.
    page->setSize (1000, 640);
    // The page is widened first so that 200 lies within the limits and the drag reaches it
    // exactly.
    dragSplitter (200 - split->getPosition());
    EXPECT_EQ (split->getPosition(), 200);
}

TEST_F (PanesTest, SplitStartsAt200InEachNewRun)
{
    // A run of its own: the remembered position lives in the process only.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::ChildProcess child;
    // The child runs only the split test, in a process of its own.
    ASSERT_TRUE (child.start (juce::StringArray {
        self.getFullPathName(), "--gtest_filter=PanesTest.SplitPositionIsRememberedWithinTheRunAndKeepsItsLimits" }));
    const auto output = child.readAllProcessOutput();
    // Waits up to 120000 milliseconds for the child to finish.
    ASSERT_TRUE (child.waitForProcessToFinish (120000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // Since the split test prints the first position its run saw, this output proves a fresh
    // process starts at 200.
    EXPECT_TRUE (output.contains (splitReport (200))) << output;
}

TEST_F (PanesTest, FolderOpennessIsKeptUnderItsSettingsKey)
{
    Library library (*core, "Kept");
    // An inner folder gives Kept a child to show when it is reopened.
    juce::File (library.folder.getChildFile ("Inner")).createDirectory();

    open();
    auto* user = lists().getRoot().findChild ("User");
    ASSERT_NE (user, nullptr);
    EXPECT_FALSE (user->isOpen());
    user->setOpen (true);
    auto* kept = user->findChild ("Kept");
    ASSERT_NE (kept, nullptr);
    kept->setOpen (true);
    // Closing the page stores the openness under its key, as XML that also holds a scroll
    // position.
    page.reset();

    auto state = settings().getXmlValue (PresetManagerComponent::folderOpennessKey);
    ASSERT_NE (state, nullptr);
    EXPECT_TRUE (state->hasAttribute ("scrollPos")) << "stored with the scroll position";

    open();
    user = lists().getRoot().findChild ("User");
    ASSERT_NE (user, nullptr);
    EXPECT_TRUE (user->isOpen());
    kept = user->findChild ("Kept");
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->isOpen());
    EXPECT_NE (kept->findChild ("Inner"), nullptr);
    // Restoring the folders leaves the factory bank as the chosen start folder.
    EXPECT_EQ (page->getSelectedUrl(), "[Fact]") << "the start folder is still chosen";

    // Without settings nothing is restored or stored.
    page.reset();
    settings().removeValue (PresetManagerComponent::folderOpennessKey);
    auto& document = core->getDocumentState();
    // This page has no settings and no start path, is not added to the window and gets no
    // listener; opening User while it lives must leave no key behind when it goes.
    page = std::make_unique<PresetManagerComponent> (host.get(), PresetManagerComponent::browseMode, document,
                                                     core->getPresetIO(), static_cast<PresetLoader&> (*core),
                                                     core->getFactoryPresets(), core->getFileSystem(), juce::String(),
                                                     nullptr, 250, nullptr, core->getRecentPresets());
    user = lists().getRoot().findChild ("User");
    ASSERT_NE (user, nullptr);
    EXPECT_FALSE (user->isOpen());
    user->setOpen (true);
    page.reset();
    EXPECT_FALSE (settings().containsKey (PresetManagerComponent::folderOpennessKey));
}

TEST_F (PanesTest, APresetDragHighlightsOnlyNodesThatTakeIt)
{
    Library library (*core, "Source");
    library.add ("Qxdrag One", "Ann", 0.1);
    // A sibling of Source in the user library, so the tree has a second user folder to take the
    // preset.
    juce::File (library.folder.getSiblingFile ("Elsewhere")).createDirectory();

    open();
    searchFor ("qxdrag", 1);
    // The found row is selected so a press on it starts a drag of that preset.
    clickRow (0);

    auto& tree = lists().getTree();
    auto& root = lists().getRoot();
    auto* factory = root.findChild ("Factory");
    auto* user = root.findChild ("User");
    ASSERT_NE (factory, nullptr);
    ASSERT_NE (user, nullptr);
    user->setOpen (true);
    auto* source = user->findChild ("Source");
    auto* elsewhere = user->findChild ("Elsewhere");
    ASSERT_NE (source, nullptr);
    ASSERT_NE (elsewhere, nullptr);
    DropRecorder drops;
    lists().setDropHandler (&drops);
    widgettest::pump (20);

    // The X pointer stays clear of the window and of the drag image, whose crossing events would
    // carry its real, released buttons into the drag played below.
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const auto windowArea = window->getScreenBounds();
    // The pointer goes to the top-right corner of the screen when there is room to the right of
    // the window, and otherwise to the bottom-left corner.
    juce::Desktop::setMousePosition (windowArea.getRight() + 10 < screen.getRight()
                                         ? juce::Point<int> (screen.getRight() - 2, screen.getY() + 2)
                                         : juce::Point<int> (screen.getX() + 2, screen.getBottom() - 2));
    widgettest::pump (50);

    auto& drag = dynamic_cast<DragWindow&> (*window);
    const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
    const auto from = window->getLocalPoint (&table(), table().getRowPosition (0, true).getCentre());
    // Both node centres are taken before the button goes down, because nodeCentre scrolls and
    // pumps.
    const auto overElsewhere = nodeCentre (*elsewhere);
    const auto overFactory = nodeCentre (*factory);

    struct Case
    {
        PresetTreeViewItem* node;
        bool highlighted;
    };

    const auto highlightIsOver = [&] (const Case& k) {
        // The node's position covers its open children too, so it is cut to the node's own height;
        // when no highlight is wanted there must be none at all.
        const auto row = k.node->getItemPosition (true).withHeight (k.node->getItemHeight());
        auto* h = tree.getHighlight();
        return k.highlighted ? h != nullptr && h->getBounds() == row : h == nullptr;
    };

    // A real drag, kept short: the drag image ends a drag whose pointer it finds released, and
    // the X server's own pointer, whose buttons are up, may be taken for it after a while. Over a
    // user folder the row is marked; over the factory bank, which takes no presets, the mark goes.
    auto last = from;
    // Moves in four steps from the last point with the button held, then pumps briefly; last
    // tracks the end point so each move starts where the one before ended.
    const auto moveTo = [&] (juce::Point<int> to) {
        for (int step = 1; step <= 4; ++step)
            window->mouse (last + (to - last) * step / 4, down);

        last = to;
        widgettest::pump (2);
    };

    window->mouse (from, {});
    // Hover first, then press on the selected row.
    window->mouse (from, down);

    for (const auto& [k, to] : { std::make_pair (Case { elsewhere, true }, overElsewhere),
                                 std::make_pair (Case { factory, false }, overFactory) })
    {
        moveTo (to);
        ASSERT_TRUE (drag.isDragAndDropActive());
        EXPECT_TRUE (highlightIsOver (k)) << k.node->getName();

        if (auto* highlight = tree.getHighlight())
        {
            // The highlight is a child of the tree, stays on top and does not take clicks itself.
            EXPECT_EQ (highlight->getParentComponent(), &tree);
            EXPECT_TRUE (highlight->isAlwaysOnTop());
            bool clicks = true, childClicks = true;
            highlight->getInterceptsMouseClicks (clicks, childClicks);
            EXPECT_FALSE (clicks);
        }
    }

    // Releasing over the factory bank ends the drag with no drop and takes the highlight away.
    window->mouse (overFactory, {});
    EXPECT_TRUE (pumpUntil ([&] { return ! drag.isDragAndDropActive(); }));
    EXPECT_EQ (tree.getHighlight(), nullptr);
    // The refused drag image flies back; the process must not end with it still on the desktop.
    EXPECT_TRUE (pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    EXPECT_TRUE (drops.destinations.isEmpty()) << "released over the factory bank";

    // Every kind of node, played directly: the user folders take presets, except the folder they
    // came from; the factory bank and the favourites do not.
    using Details = juce::DragAndDropTarget::SourceDetails;
    const auto& selectedPreset = pane().getView().getSelected (0);
    // The drag text is built by hand from the source folder, the selected preset's URL and the
    // word move, each followed by a newline.
    const auto text = "[User]/Source\n" + selectedPreset.url + "\nmove\n";
    // Turns a window point back into tree coordinates for the drag calls.
    const auto at = [&] (PresetTreeViewItem& node) { return tree.getLocalPoint (window.get(), nodeCentre (node)); };

    // The source folder refuses its own presets; the User folder and Elsewhere take them, while
    // the factory bank and the favourites do not.
    for (const auto& k : { Case { factory, false }, Case { elsewhere, true }, Case { source, false },
                           Case { user, true }, Case { root.findChild ("Favourites"), false } })
    {
        ASSERT_NE (k.node, nullptr);
        tree.itemDragMove (Details (text, nullptr, at (*k.node)));
        EXPECT_TRUE (highlightIsOver (k)) << k.node->getName();
    }

    // Leaving the tree takes the highlight away; a drop reaches the handler only through a node
    // that takes it.
    ASSERT_TRUE (tree.isInterestedInDragSource (Details (text, nullptr, at (*factory))));
    tree.itemDragEnter (Details (text, nullptr, at (*elsewhere)));
    ASSERT_NE (tree.getHighlight(), nullptr);
    tree.itemDragExit (Details (text, nullptr, at (*elsewhere)));
    EXPECT_EQ (tree.getHighlight(), nullptr);
    tree.itemDragMove (Details (text, nullptr, at (*user)));
    ASSERT_NE (tree.getHighlight(), nullptr);
    tree.itemDropped (Details (text, nullptr, at (*factory)));
    EXPECT_EQ (tree.getHighlight(), nullptr);
    // A drop near the bottom of the tree, below its rows, where no node lies.
    tree.itemDropped (Details (text, nullptr, { 10, tree.getHeight() - 2 }));
    tree.itemDropped (Details (text, nullptr, at (*source)));
    EXPECT_TRUE (drops.destinations.isEmpty()) << "the factory bank, an empty row and the source folder take nothing";
    tree.itemDropped (Details (text, nullptr, at (*elsewhere)));
    EXPECT_EQ (drops.destinations, juce::StringArray { "[User]/Elsewhere" });
    EXPECT_EQ (drops.texts, juce::StringArray { text });
    // The recorder only records the drop, so the preset file stays in Source.
    EXPECT_TRUE (library.folder.getChildFile ("Qxdrag One.xml").existsAsFile());
}

TEST_F (PanesTest, HighlightIsTranslucentGreenWithAnOpaqueDarkerOutline)
{
    PresetTreeView::Highlight highlight;
    highlight.setSize (40, 20);
    const auto image = widgettest::snapshot (highlight);
    const juce::Colour fill (PresetTreeView::Highlight::fill);
    // Each corner pixel is the outline: the fill darkened by half and made opaque.
    const auto outline = fill.darker (0.5f).withAlpha (1.0f);
    EXPECT_EQ (widgettest::pixel (image, 0, 0), outline);
    EXPECT_EQ (widgettest::pixel (image, 39, 19), outline);
    const auto inside = widgettest::pixel (image, 20, 10);
    // The centre keeps the fill's alpha, and its red and green stay within 3 levels of the fill.
    EXPECT_EQ (inside.getAlpha(), fill.getAlpha());
    EXPECT_NEAR (inside.getGreen(), fill.getGreen(), 3);
    EXPECT_NEAR (inside.getRed(), fill.getRed(), 3);
}

TEST_F (PanesTest, IconRadioButtonsAreInGroupZeroWithTheirValue)
{
    auto button = makeIconRadioButton ("framework/grid.svg", 7);
    // Such a button is in group 0 and carries the value it was made with.
    EXPECT_EQ (button->getGroupId(), 0);
    EXPECT_EQ (button->getValue(), 7);

    // A drawable must exist for every pairing of selected with normal, over and down, six in all.
    for (const bool selected : { false, true })
        for (const auto state : { brel::Button::normal, brel::Button::over, brel::Button::down })
            EXPECT_NE (button->getDrawable (selected, state), nullptr);
}

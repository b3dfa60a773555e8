/*
 * Tests how the editor opens, drives and closes the preset manager page in its browse, save and
 * program-list modes through keys, commands, the options menu and direct calls. Each test works
 * the real page through fixture helpers such as openWithKey, searchFor, clickRow and clickButton,
 * then compares DocumentPicture snapshots of the core taken before and after. Auditioning changes
 * the document as rows are clicked. Cancelling, reopening, core commands or closing the editor put
 * the snapshot back at once, while the page itself is removed only by a posted message, so tests
 * wait with waitForBody before opening another page. One test runs with no browser maker and sets
 * the maker back at its end.
 */
#include "tests/browser/hookup/HookupTestSupport.h"

#include "browser/manager/PresetManagerContents.h"
#include "browser/manager/PresetManagerLists.h"
#include "browser/tree/PresetTreeViewItem.h"
#include "core/interfaces/UICommandHandler.h"
#include "core/presets/PresetAttributes.h"
#include "core/undo/UndoHistory.h"
#include "core/util/AsyncBroadcaster.h"
#include "toolkit/perframe/PerFrame.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <set>

using namespace hookuptest;
using managertest::DocumentPicture;
using managertest::Library;

namespace
{
/** Counts deliveries of an asynchronous broadcaster and frame callbacks. */
struct DeliveryCounter : AsyncBroadcaster::Listener, PerFrame::Listener
{
    // Registers with both sources on construction and unregisters in the destructor, so the
    // counter must be destroyed before the broadcaster and frame it holds by reference.
    DeliveryCounter (AsyncBroadcaster& b, PerFrame& f) : broadcaster (b), frame (f)
    {
        broadcaster.addListener (this);
        frame.addListener (this);
    }
    ~DeliveryCounter() override
    {
        broadcaster.removeListener (this);
        frame.removeListener (this);
    }
    void asyncChanged (AsyncBroadcaster*) override { ++broadcasts; }
    void onFrame() override { ++frames; }

    AsyncBroadcaster& broadcaster;
    PerFrame& frame;
    int broadcasts = 0;
    int frames = 0;
};

// Parameter index that the edit tests change; each test flips its value across 0.5 so the edit is
// sure to differ from the start value.
constexpr int editedParameter = 5;
} // namespace

TEST_F (HookupTest, KeysOpenThePresetManagerInTheirModes)
{
    // The third row relies on this, since Ctrl+S on a preset that is no user file opens save mode
    // instead of writing in place.
    ASSERT_FALSE (filesystem::isUserPreset (document().getAttributes().getPath())) << "starts on a factory preset";

    struct Row
    {
        KeySym key;
        std::vector<KeySym> modifiers;
        int mode;
    };
    // Each row opens the page with its key chord, checks it is up and auditioning, then cancels
    // and waits, so the next row starts from the body again.
    const Row rows[] = {
        { XK_o, { XK_Control_L }, PresetManagerComponent::browseMode },
        { XK_s, { XK_Control_L, XK_Shift_L }, PresetManagerComponent::saveMode },
        // "Save" of a preset that is no user file saves under new details.
        { XK_s, { XK_Control_L }, PresetManagerComponent::saveMode },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.mode);
        auto* p = openWithKey (row.key, row.modifiers, row.mode);
        ASSERT_NE (p, nullptr);
        EXPECT_TRUE (document().isAuditioning());
        EXPECT_FALSE (p->isClosed());

        // close(false) cancels; waitForBody is needed because the page is removed only by a posted
        // message, and opening again before that would find the old page.
        p->close (false);
        ASSERT_TRUE (waitForBody());
    }
}

TEST_F (HookupTest, BrowseCancelAfterThreeAuditionsGivesTheDocumentBack)
{
    Library library (*core, "HookupBrowse");
    library.add ("Hookupbrowse One", "Ann", 0.11);
    library.add ("Hookupbrowse Two", "Ann", 0.22);
    library.add ("Hookupbrowse Three", "Ann", 0.33);

    // A value below 0.5 becomes 0.9 and any other becomes 0.1, e.g. 0.3 goes to 0.9, so the edit
    // always records one undoable action and the header gains a "*".
    edit (editedParameter, reader().getValue (editedParameter) < 0.5f ? 0.9f : 0.1f);
    pumpUntil ([this] { return shownName().endsWith ("*"); });
    const auto before = DocumentPicture::of (*core);
    const auto nameBefore = shownName();
    ASSERT_TRUE (before.modified);
    ASSERT_EQ (before.actions, 1);
    ASSERT_TRUE (nameBefore.endsWith ("*"));

    auto* p = openWithKey (XK_o, { XK_Control_L }, PresetManagerComponent::browseMode);
    ASSERT_NE (p, nullptr);
    searchFor (*p, "Hookupbrowse", 3);

    // Collecting names in a set proves the three clicks auditioned three different presets, not
    // one preset three times.
    std::set<juce::String> played;
    for (int row = 0; row < 3; ++row)
    {
        clickRow (*p, row);
        const auto name = document().getAttributes().getName();
        EXPECT_TRUE (name.startsWith ("Hookupbrowse")) << row;
        played.insert (name);
        // The header may carry a "*" while auditioning, so only the part before it is compared
        // with the document name.
        EXPECT_TRUE (pumpUntil ([&] { return shownName().upToFirstOccurrenceOf ("*", false, false) == name; }))
            << "the header follows";
    }
    ASSERT_EQ (played.size(), 3u);
    // The auditions must really have changed the document, or the restore checked below would
    // prove nothing.
    ASSERT_FALSE (DocumentPicture::of (*core) == before);

    clickButton (p->getCancelButton());
    ASSERT_TRUE (waitForBody());

    const auto after = DocumentPicture::of (*core);
    // On failure the streamed fields show which part of the snapshot differs.
    EXPECT_TRUE (after == before) << after.name << " " << after.path << " modified " << after.modified << " actions "
                                  << after.actions;
    EXPECT_EQ (shownName(), nameBefore);
    EXPECT_FALSE (core->isSuspended());

    // The restored edit is still the one to undo.
    static_cast<UndoHandler&> (*core).undo();
    // With exactly one action recorded before browsing, one undo must clear the modified flag; an
    // audition left in the history would leave it set.
    EXPECT_FALSE (core->getModifiedFlag()->isModified());
}

TEST_F (HookupTest, CancelShowsTheRestoredValuesAtOnceAndThePageGoesWithTheMessage)
{
    Library library (*core, "HookupMessage");
    library.add ("Hookupmessage One", "Ann", 0.8);

    auto* p = openWithKey (XK_o, { XK_Control_L }, PresetManagerComponent::browseMode);
    ASSERT_NE (p, nullptr);
    searchFor (*p, "Hookupmessage", 1);
    clickRow (*p, 0);
    ASSERT_EQ (document().getAttributes().getName(), "Hookupmessage One");
    // Lets the audition's own notifications and frames run first, so the counter below sees only
    // what the close delivers.
    pump (100);

    // A weak pointer observes the page's deletion without keeping it alive.
    std::weak_ptr<juce::Component> weakPage = editor->getContent().getPage();
    DeliveryCounter counter (core->getParameterBroadcaster(), editor->getPerFrame());

    // The close notification alone: no message is handled in between.
    p->close (false);
    // The counts are read straight after close with no message pumped, so any delivery here
    // happened synchronously inside close.
    EXPECT_GE (counter.broadcasts, 1) << "the restored values are delivered at once";
    EXPECT_GE (counter.frames, 1);
    EXPECT_NE (document().getAttributes().getName(), "Hookupmessage One");
    EXPECT_EQ (editor->getContent().getShown(), p) << "the page stays until the posted message";
    EXPECT_FALSE (weakPage.expired());

    // Once the posted message has run, the content no longer holds the page and its last owner has
    // let it go.
    ASSERT_TRUE (waitForBody());
    EXPECT_TRUE (weakPage.expired()) << "removing the page deletes it";
}

TEST_F (HookupTest, BrowseOkLetsPreviousAndNextWalkTheFoundListAndReopensAtTheFolder)
{
    Library library (*core, "HookupWalk");
    for (const auto* name : { "Hookupwalk A", "Hookupwalk B", "Hookupwalk C", "Hookupwalk D" })
        library.add (name, "Ann", 0.5);

    auto* p = openWithKey (XK_o, { XK_Control_L }, PresetManagerComponent::browseMode);
    ASSERT_NE (p, nullptr);
    // Installs panes rooted at the library folder, so accepting records that folder, later checked
    // as the selected folder and the start folder.
    installPanes (*p, library.folderUrl);
    searchFor (*p, "Hookupwalk", 4);

    const auto found = p->getFoundPresetUrls();
    ASSERT_EQ (found.size(), 4);
    // Row 2 of four is chosen so that both next and previous have neighbours to wrap to.
    const auto chosen = urlOfRow (*p, 2);
    ASSERT_TRUE (found.contains (chosen));

    clickButton (p->getOkButton());
    ASSERT_TRUE (waitForBody());
    EXPECT_EQ (document().getAttributes().getPath(), chosen);
    EXPECT_EQ (document().getSelectedUrl(), library.folderUrl);
    EXPECT_EQ (shownName(), document().getAttributes().getName());

    // Previous and next step through the found presets in their found order, wrapping around.
    int at = 0;
    // Finds the chosen preset's index in found order; the loop ends because contains was asserted
    // above.
    while (found.get (at) != chosen)
        ++at;

    // Five steps from index at visit (at+1)%4 to (at+5)%4; with at = 2 that is 3, 0, 1, 2, 3,
    // wrapping past the end once.
    for (int step = 1; step <= 5; ++step)
    {
        ASSERT_TRUE (commands().handleCommand (EditorBase::nextPresetCommand, 0));
        EXPECT_EQ (document().getAttributes().getPath(), found.get ((at + step) % 4)) << step;
    }
    for (int step = 1; step <= 2; ++step)
    {
        ASSERT_TRUE (commands().handleCommand (EditorBase::previousPresetCommand, 0));
        // After five nexts the document sits at (at+5)%4, so two previous steps reach (at+4)%4 and
        // (at+3)%4; with at = 2 that is 2 then 1.
        EXPECT_EQ (document().getAttributes().getPath(), found.get ((at + 5 - step) % 4)) << step;
    }

    // Reopening browse starts in the folder of the preset chosen with OK, not in the default start
    // folder.
    auto* again = openWithKey (XK_o, { XK_Control_L }, PresetManagerComponent::browseMode);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getStartFolder(), library.folderUrl);
}

TEST_F (HookupTest, SaveModeCancelledRestoresNothing)
{
    // Save mode does not audition, so cancelling it must leave later edits alone.
    auto* p = openWithKey (XK_s, { XK_Control_L, XK_Shift_L }, PresetManagerComponent::saveMode);
    ASSERT_NE (p, nullptr);

    // The document changes while the page is open (a host's automation, say).
    const float changed = reader().getValue (editedParameter) < 0.5f ? 0.85f : 0.15f;
    edit (editedParameter, changed);
    const auto during = DocumentPicture::of (*core);

    clickButton (p->getCancelButton());
    ASSERT_TRUE (waitForBody());
    // The edit made while the page was open survives the cancel unchanged.
    EXPECT_FLOAT_EQ (reader().getValue (editedParameter), changed);
    EXPECT_TRUE (DocumentPicture::of (*core) == during);
}

TEST_F (HookupTest, ProgramListFromTheOptionsMenuReplacesTheLinksWithOneNotification)
{
    ASSERT_TRUE (core->isMidiProgramChangeEnabled());
    auto* programs = core->getMidiPrograms();
    ASSERT_NE (programs, nullptr);
    // Programs 3 and 127 get links the page will not keep and 7 one it will replace, so the checks
    // below show the page's list replaces the whole set instead of merging.
    programs->setLink (3, "Three", "[User]/Three.xml");
    programs->setLink (7, "Seven", "[User]/Seven.xml");
    programs->setLink (127, "Last", "[User]/Last.xml");

    // The options button with the real mouse, the menu item with real keys.
    auto* options = editor->getOptionsButton();
    ASSERT_NE (options, nullptr);
    const auto at = options->getScreenBounds().getCentre();
    // Press and release of the real left button at the button's centre, with a pump in between so
    // the press is seen before the release.
    ASSERT_TRUE (xinput::setLeftButton (at.x, at.y, true));
    pump (30);
    ASSERT_TRUE (xinput::setLeftButton (at.x, at.y, false));
    juce::Component* menu = nullptr;
    // The menu is the currently modal component; the lambda stores it for use after the wait.
    ASSERT_TRUE (pumpUntil (
        [&menu] { return (menu = juce::Component::getCurrentlyModalComponent()) != nullptr && menu->isShowing(); },
        5000));
    pump (100);
    ASSERT_NE (menu->getPeer(), nullptr);
    // Focuses the menu's native window so the synthesized key presses reach the menu.
    ASSERT_TRUE (xinput::focusWindow (menu->getPeer()->getNativeHandle()));
    pump (50);
    // "Preferences...", "Start MIDI Learn" ("Stop MIDI Learn" is disabled), then the list.
    const int downs = core->isMidiLearnEnabled() ? 3 : 2;
    for (int i = 0; i < downs; ++i)
    {
        ASSERT_TRUE (xinput::pressKey (XK_Down));
        pump (30);
    }
    ASSERT_TRUE (xinput::pressKey (XK_Return));
    ASSERT_TRUE (pumpUntil ([this] { return page() != nullptr; }));
    auto* p = page();
    EXPECT_EQ (p->getMode(), PresetManagerComponent::programListMode);

    // The page's own list gets links 5 and 7; OK must copy exactly these into the processor.
    auto& panes = installPanes (*p, "[User]");
    panes.programs.setLink (5, "Five", "[User]/Five.xml");
    panes.programs.setLink (7, "Seven again", "[User]/Seven2.xml");

    // Counts change notifications from the processor's program list while OK applies the page's
    // list.
    ChangeCounter notifications (*programs);
    clickButton (p->getOkButton());
    ASSERT_TRUE (waitForBody());

    EXPECT_EQ (notifications.count, 1) << "one notification after all 128 programs";
    // Only the page's two links remain: 5 and 7.
    EXPECT_EQ (programs->getNumLinks(), 2);
    EXPECT_FALSE (programs->hasLink (3));
    EXPECT_FALSE (programs->hasLink (127));
    EXPECT_EQ (programs->getName (5), "Five");
    EXPECT_EQ (programs->getUrl (5), "[User]/Five.xml");
    EXPECT_EQ (programs->getName (7), "Seven again");
    EXPECT_EQ (programs->getUrl (7), "[User]/Seven2.xml");
}

TEST_F (HookupTest, ProgramListCancelledKeepsTheLinks)
{
    auto* programs = core->getMidiPrograms();
    ASSERT_NE (programs, nullptr);
    programs->setLink (9, "Nine", "[User]/Nine.xml");

    // The command opens the page in program-list mode directly, without going through the menu.
    ASSERT_TRUE (commands().handleCommand (EditorBase::programChangeListCommand, 0));
    auto* p = page();
    ASSERT_NE (p, nullptr);
    ASSERT_EQ (p->getMode(), PresetManagerComponent::programListMode);
    installPanes (*p, "[User]");

    ChangeCounter notifications (*programs);
    clickButton (p->getCancelButton());
    ASSERT_TRUE (waitForBody());
    // Cancel leaves the processor's list untouched: no notification and the one link kept.
    EXPECT_EQ (notifications.count, 0);
    EXPECT_EQ (programs->getNumLinks(), 1);
    EXPECT_EQ (programs->getName (9), "Nine");
}

TEST_F (HookupTest, ProgramListPageStartsWithTheProcessorsLinks)
{
    auto* programs = core->getMidiPrograms();
    ASSERT_NE (programs, nullptr);
    programs->setLink (0, "Zero", "[User]/Zero.xml");
    programs->setLink (64, "Middle", "[User]/Middle.xml");

    ASSERT_TRUE (commands().handleCommand (EditorBase::programChangeListCommand, 0));
    auto* p = page();
    ASSERT_NE (p, nullptr);
    ASSERT_NE (p->getPanes(), nullptr) << "the page makes its own panes";
    ASSERT_NE (p->getPanes()->getProgramList(), nullptr);

    // Compares every program index, linked and unlinked alike, so unlinked entries must read the
    // same on both sides too.
    for (int program = 0; program < presets::MidiPrograms::numPrograms; ++program)
    {
        EXPECT_EQ (p->hasProgramLink (program), programs->hasLink (program)) << program;
        EXPECT_EQ (p->getProgramName (program), programs->getName (program)) << program;
        EXPECT_EQ (p->getProgramUrl (program), programs->getUrl (program)) << program;
    }
}

TEST_F (HookupTest, OpeningAgainWhileOpenRevertsTheAuditionAndKeepsTheNewPage)
{
    Library library (*core, "HookupAgain");
    library.add ("Hookupagain One", "Ann", 0.7);
    const auto before = DocumentPicture::of (*core);

    auto* p = openWithKey (XK_o, { XK_Control_L }, PresetManagerComponent::browseMode);
    ASSERT_NE (p, nullptr);
    searchFor (*p, "Hookupagain", 1);
    clickRow (*p, 0);
    ASSERT_EQ (document().getAttributes().getName(), "Hookupagain One");

    // The first page goes at once and reports a cancel; its posted message must not take the
    // second page with it.
    ASSERT_TRUE (editor->openPresetManager (EditorBrowsers::savePreset));
    // The revert happens inside openPresetManager, before any message is pumped.
    EXPECT_TRUE (DocumentPicture::of (*core) == before);
    auto* second = page();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getMode(), PresetManagerComponent::saveMode);

    // Gives the first page's posted removal message time to run; it must remove only the first
    // page, so the second stays shown and open.
    pump (300);
    EXPECT_EQ (page(), second);
    EXPECT_FALSE (second->isClosed());
}

TEST_F (HookupTest, CommandsOfTheCoreCloseTheBrowseAndRevertFirst)
{
    Library library (*core, "HookupUndo");
    library.add ("Hookupundo One", "Ann", 0.3);
    // An edit before browsing gives undo something to act on that is not the audition.
    edit (editedParameter, reader().getValue (editedParameter) < 0.5f ? 0.9f : 0.1f);
    const auto edited = reader().getValue (editedParameter);

    auto* p = openWithKey (XK_o, { XK_Control_L }, PresetManagerComponent::browseMode);
    ASSERT_NE (p, nullptr);
    searchFor (*p, "Hookupundo", 1);
    clickRow (*p, 0);

    // Undo acts on the document as it was before browsing: the edit is undone, not the audition.
    static_cast<UndoHandler&> (*core).undo();
    // Undo closes the page at once: the body is shown without pumping.
    EXPECT_TRUE (bodyShown());
    // The edit is undone and the auditioned name is gone, so the audition was reverted before undo
    // ran.
    EXPECT_NE (reader().getValue (editedParameter), edited);
    EXPECT_NE (document().getAttributes().getName(), "Hookupundo One");
    // Pending posted messages must not bring the page back or hide the body.
    pump (100);
    EXPECT_TRUE (bodyShown());
}

TEST_F (HookupTest, ARevertInsideASuspendedLoadLeavesProcessingSuspended)
{
    Library library (*core, "HookupSuspended");
    library.add ("Hookupsuspended One", "Ann", 0.4);
    const auto before = DocumentPicture::of (*core);

    auto* p = openWithKey (XK_o, { XK_Control_L }, PresetManagerComponent::browseMode);
    ASSERT_NE (p, nullptr);
    searchFor (*p, "Hookupsuspended", 1);
    clickRow (*p, 0);
    // Auditioning alone leaves processing running, so the suspension below comes only from the
    // test.
    ASSERT_FALSE (core->isSuspended());

    // As the core does while it restores a host state: suspended, then the overlays close.
    core->suspendProcessing (true);
    core->closeEditorOverlays();
    // Closing the overlays reverts the audition synchronously while the caller's suspension is in
    // force.
    EXPECT_TRUE (DocumentPicture::of (*core) == before);
    EXPECT_TRUE (core->isSuspended()) << "the caller's suspension stays";
    core->suspendProcessing (false);

    // Outside such a load the revert resumes what it suspended.
    auto* again = openWithKey (XK_o, { XK_Control_L }, PresetManagerComponent::browseMode);
    ASSERT_NE (again, nullptr);
    searchFor (*again, "Hookupsuspended", 1);
    // Not a second click of the first page's row, which would choose the preset.
    partsettest::moveAway (*again);
    clickRow (*again, 0);
    // Closed without waiting: the revert is checked straight away, and processing must be running
    // again.
    again->close (false);
    EXPECT_TRUE (DocumentPicture::of (*core) == before);
    EXPECT_FALSE (core->isSuspended());
}

TEST_F (HookupTest, ClosingTheEditorWhileBrowsingRevertsTheAudition)
{
    Library library (*core, "HookupClose");
    library.add ("Hookupclose One", "Ann", 0.6);
    const auto before = DocumentPicture::of (*core);

    auto* p = openWithKey (XK_o, { XK_Control_L }, PresetManagerComponent::browseMode);
    ASSERT_NE (p, nullptr);
    searchFor (*p, "Hookupclose", 1);
    clickRow (*p, 0);
    ASSERT_FALSE (DocumentPicture::of (*core) == before);

    // Closing the editor while a row is auditioned must revert it; the pump lets any posted work
    // run before checking.
    closeEditor();
    pump (100);
    EXPECT_TRUE (DocumentPicture::of (*core) == before);
    EXPECT_FALSE (core->isSuspended());
}

TEST_F (HookupTest, ACloseCallbackHearsTheResultOnce)
{
    std::vector<bool> results;
    // The callback records each result it is given, so a second call would show as a second entry.
    ASSERT_TRUE (editor->openPresetManager (EditorBrowsers::browsePresets,
                                            [&results] (bool accepted) { results.push_back (accepted); }));
    auto* p = page();
    ASSERT_NE (p, nullptr);
    // Cancel, then a second close asking to accept; only the first reaches the callback, with
    // false.
    p->close (false);
    p->close (true);
    ASSERT_TRUE (waitForBody());
    EXPECT_EQ (results, std::vector<bool> { false });
}

TEST (HookupWithoutBrowsers, CommandsOpenNothingWithoutAMaker)
{
    widgettest::tolerateForeignWindowErrors();
    // With no maker the editor builds no browsers; the maker is set back at the end so later tests
    // get them again.
    EditorBrowsers::setMaker (nullptr);
    {
        auto core = editortest::makeProcessor();
        ASSERT_NE (core, nullptr);
        editortest::TestEditor editor (*core);
        EXPECT_EQ (editor.getBrowsers(), nullptr);

        const int refused[] = { EditorBase::browsePresetsCommand, EditorBase::saveAsCommand,
                                EditorBase::programChangeListCommand, EditorBase::openPartsetCommand };
        for (const int command : refused)
        {
            // The recorded commands are cleared per command so each check sees only what that
            // command passed on.
            editor.commands.clear();
            EXPECT_FALSE (editor.handleCommand (command, 0)) << command;
            EXPECT_TRUE (editor.commands.empty()) << "not passed to the product";
        }
        // Opening a partset browser is refused too, the body stays shown and nothing is
        // auditioned.
        EXPECT_FALSE (editor.openPartsetBrowser (partsettest::grainId));
        EXPECT_EQ (editor.getContent().getShown(), &editor.getBody());
        EXPECT_FALSE (core->getDocumentState().isAuditioning());
    }
    EditorBrowsers::setMaker (&createEditorBrowsers);
}

TEST_F (HookupTest, SaveWritesAUserPresetInPlaceAndFallsBackToSaveAsWhenItCannot)
{
    Library library (*core);
    // A regular file where the preset's folder should be: no user, root included, can write there.
    library.folder.getChildFile ("NotAFolder").replaceWithText ("x");

    struct Row
    {
        const char* url;
        bool writtenInPlace;
    };
    const Row rows[] = {
        { "[User]/Test/Pad.xml", true },
        { "[User]/Test/NotAFolder/Pad.xml", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.url);
        // Points the document at the row's URL and resolves it to the file that a save in place
        // would write.
        document().getAttributes().setPath (row.url);
        const auto file = juce::File (core->getFileSystem().resolve (row.url));

        if (row.writtenInPlace)
        {
            // A writable user preset is saved in place by Ctrl+S; the wait ends when the file
            // exists, and no page may open.
            pressKey (XK_s, { XK_Control_L });
            ASSERT_TRUE (pumpUntil ([&file] { return file.existsAsFile(); }));
            pump (30);
            EXPECT_EQ (page(), nullptr) << "nothing to ask when the file was written";
            EXPECT_EQ (document().getAttributes().getPath(), juce::String (row.url));
        }
        else
        {
            // The folder in the path is a regular file, so the write fails and Ctrl+S falls back
            // to the save page.
            auto* p = openWithKey (XK_s, { XK_Control_L }, PresetManagerComponent::saveMode);
            ASSERT_NE (p, nullptr) << "a preset that cannot be written in place is saved under new details";
            // The failed write leaves no file behind and keeps the document's path.
            EXPECT_FALSE (file.exists());
            EXPECT_EQ (document().getAttributes().getPath(), juce::String (row.url)) << "the failed save kept the path";
            p->close (false);
            ASSERT_TRUE (waitForBody());
        }
    }
}

TEST_F (HookupTest, ThePagesFolderTreeKnowsTheEditorFrame)
{
    // The tree's folder dialogs are scaled and placed by the frame that opened the page.
    ASSERT_TRUE (commands().handleCommand (EditorBase::browsePresetsCommand, 0));
    auto* p = page();
    ASSERT_NE (p, nullptr);
    // The page's panes are the Contents type, which gives access to the folder tree.
    auto* contents = dynamic_cast<PresetManagerComponent::Contents*> (p->getPanes());
    ASSERT_NE (contents, nullptr);
    auto& root = contents->getLists().getRoot();
    EXPECT_EQ (root.getEditor(), editor);

    // Opening the root populates its children, which must all carry the same editor as the root.
    root.setOpen (true);
    pump (20);
    ASSERT_GT (root.getNumSubItems(), 0);
    for (int i = 0; i < root.getNumSubItems(); ++i)
    {
        auto* node = dynamic_cast<PresetTreeViewItem*> (root.getSubItem (i));
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->getEditor(), editor) << node->getUniqueName();
    }

    p->close (false);
    ASSERT_TRUE (waitForBody());
}

/*
 * Opens the preset manager and the partset browser over the editor and settles their closing. Each
 * opening first dismisses modal dialogs and closes the current overlay, then begins an audition of
 * the document. The page reports its close through closed(), which goes through the editor's
 * presetManagerClosed and, for a preset manager page, reaches onPresetManagerClosed. That handler
 * keeps accepted results, rolls back a cancelled browse while processing is suspended, and posts
 * the overlay's removal as a command message instead of removing it at once.
 */
#include "browser/hookup/EditorBrowsersImpl.h"

#include "core/interfaces/PresetLoader.h"
#include "core/interfaces/ProcessCoreCallback.h"
#include "core/presets/DocumentState.h"
#include "core/presets/MidiPrograms.h"
#include "core/presets/PresetAttributes.h"
#include "editor/frame/EditorBase.h"
#include "storage/library/URLs.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/PresetNavigator.h"
#include "toolkit/widgets/HoverBox.h"

#include <stdexcept>
#include <utility>

namespace
{
/** Hands the page's result to a function. */
class FunctionCloseCallback : public PresetManagerComponent::CloseCallback
{
public:
    // The function is moved in and called with the accepted flag. openPresetManager builds this
    // only when onClose is set, so the call always has a target.
    explicit FunctionCloseCallback (EditorBrowsers::CloseCallback f) : function (std::move (f)) {}
    void closeResult (bool accepted) override { function (accepted); }

private:
    EditorBrowsers::CloseCallback function;
};

// Copies the URLs into a StringArray in index order, for the preset navigator. An empty URLs gives
// an empty array.
juce::StringArray entriesOf (const URLs& urls)
{
    juce::StringArray entries;

    for (int i = 0; i < urls.size(); ++i)
        entries.add (urls.get (i));

    return entries;
}
} // namespace

EditorBrowsersImpl::EditorBrowsersImpl (EditorBase& e) : editor (e) {}

// Only a page that is the editor's current content page is reached. Any other page, or none, fails
// the dynamic_cast and nothing is removed.
EditorBrowsersImpl::~EditorBrowsersImpl()
{
    // A page kept alive elsewhere must not report to browsers that have gone.
    if (auto* page = dynamic_cast<PresetManagerComponent*> (editor.getContent().getPage().get()))
        page->removeListener (this);
}

//==============================================================================
bool EditorBrowsersImpl::openPresetManager (int mode, CloseCallback onClose)
{
    // Closing an open page first reverts its audition, before the new snapshot is taken.
    dismissModalComponents();
    editor.closeOverlay();

    auto& document = editor.getDocumentState();
    // The snapshot is taken before the page exists, so a cancelled browse can return to it through
    // endAudition.
    document.beginAudition();

    // This stays null when onClose is empty, so the page then has no close callback to call.
    std::unique_ptr<PresetManagerComponent::CloseCallback> callback;
    if (onClose)
        callback = std::make_unique<FunctionCloseCallback> (std::move (onClose));

    // The page is shared so that the overlay holds it and it may outlive this object, as the
    // destructor allows for. Its current URL is the document's path.
    auto page = std::make_shared<PresetManagerComponent> (
        this, mode, document, editor.getPresetIO(), editor.getPresetLoader(), editor.getFactoryPresets(),
        editor.getFileSystem(), document.getAttributes().getPath(), editor.getProcessCoreCallback().getSettings(),
        editor.getOptions().sidePaneWidth, std::move (callback), editor.getRecentPresets());

    // Links are copied in only in program list mode, with program change enabled and a program
    // list present. For example, links on programs 0 and 5 give the page exactly those two links.
    if (mode == PresetManagerComponent::programListMode && editor.isMidiProgramChangeEnabled())
        if (const auto* programs = editor.getMidiPrograms())
            for (int program = 0; program < presets::MidiPrograms::numPrograms; ++program)
                if (programs->hasLink (program))
                    page->setProgramLink (program, programs->getName (program), programs->getUrl (program));

    editor.showOverlay (page);
    // The listener is added once the page is shown. Its close then arrives through closed() and
    // the editor.
    page->addListener (this);
    return true;
}

void EditorBrowsersImpl::onPresetManagerClosed (juce::Component& component, bool accepted)
{
    // A component that is not a preset manager page is ignored.
    auto* page = dynamic_cast<PresetManagerComponent*> (&component);
    if (page == nullptr)
        return;

    // Removed first, so that the page reports no further closes to this object.
    page->removeListener (this);

    auto& document = editor.getDocumentState();
    auto& processor = *editor.getAudioProcessor();
    const auto mode = page->getMode();

    if (accepted)
    {
        // The next preset manager opens where this one was left.
        document.setSelectedUrl (page->getSelectedUrl());
        editor.updateProgramName();

        // Previous and next then step through the found presets in the finder's order, with
        // duplicate URLs dropped by getFoundPresetUrls.
        if (mode == PresetManagerComponent::browseMode)
            editor.getPresetNavigator().setList (entriesOf (page->getFoundPresetUrls()));
    }
    else if (mode == PresetManagerComponent::browseMode)
    {
        // The graph is reset with the restored values, so no block may run in between. The core
        // closes the page from inside its own suspended loads; their suspension is theirs to end.
        const bool wasSuspended = processor.isSuspended();
        processor.suspendProcessing (true);
        document.endAudition();
        editor.reapplyState();
        if (! wasSuspended)
            processor.suspendProcessing (false);

        // The controls are refreshed only after the state has been reapplied, so they show the
        // snapshot's values.
        editor.showRestoredParameters();
        editor.updateProgramName();
    }

    // Program links are taken over only on accept. Program list mode writes the page's links into
    // the processor's list. Browse mode reloads the program list for the path the document now
    // has.
    if (editor.isMidiProgramChangeEnabled() && accepted)
    {
        if (mode == PresetManagerComponent::programListMode)
        {
            if (auto* programs = editor.getMidiPrograms())
                storeProgramLinks (*page, *programs);
        }
        else if (mode == PresetManagerComponent::browseMode)
        {
            editor.getPresetLoader().loadMidiProgramList (document.getAttributes().getPath());
        }
    }

    // Runs after every close, accepted or not, so the host is told that names or state may have
    // changed.
    processor.updateHostDisplay();

    // The page is still inside its own close handling; it goes once that has returned.
    editor.postCommandMessage (EditorBase::closeOverlayMessage);
}

bool EditorBrowsersImpl::isOpenPresetManager (const juce::Component& component) const
{
    const auto* page = dynamic_cast<const PresetManagerComponent*> (&component);
    // True only for a page that has not closed. close() sets its flag before it notifies, so a
    // page inside its own close already reads as not open.
    return page != nullptr && ! page->isClosed();
}

//==============================================================================
bool EditorBrowsersImpl::openPartsetBrowser (int partsetKind)
{
    dismissModalComponents();
    editor.closeOverlay();

    // As with the preset manager, the snapshot is taken before the browser exists, so a cancel can
    // return to it.
    editor.getDocumentState().beginAudition();

    auto& registry = editor.getPartsetRegistry();

    try
    {
        // Any runtime_error from the registry or from building the browser ends in the catch
        // below, with nothing shown.
        const auto& descriptor = registry.getDescriptor (partsetKind);
        const auto kindName = descriptor.getName();

        auto browser = std::make_unique<PartsetBrowserComponent> (
            descriptor, registry.getDeletedFactoryPartsets (kindName), registry.getFactoryPartsets (kindName),
            partsetKind, editor.getPresetLoader(), editor.getFileSystem(), this);

        // The box is placed at the descriptor's anchor, with the browser's own size. frameBounds
        // turns that rectangle into the box's bounds.
        const auto area = HoverBox::frameBounds (
            { descriptor.getAnchorX(), descriptor.getAnchorY(), browser->getWidth(), browser->getHeight() });
        editor.showInHoverBox (std::move (browser), area, 0);
        return true;
    }
    catch (const std::runtime_error&)
    {
        // An unknown kind opens nothing; the snapshot waits for the next audition to replace it.
        return false;
    }
}

void EditorBrowsersImpl::onPartsetBrowserClosed (juce::Component& component, bool accepted)
{
    auto* browser = dynamic_cast<PartsetBrowserComponent*> (&component);
    if (browser == nullptr)
        return;

    // Accepting keeps the audition and stores the deleted factory partsets under the kind's name.
    // Cancelling restores the snapshot without suspending processing, unlike a cancelled browse.
    if (accepted)
    {
        editor.getPartsetRegistry().setDeletedFactoryPartsets (browser->getDescriptor().getName(),
                                                               browser->getDeletedFactoryPartsets());
    }
    else
    {
        editor.getDocumentState().endAudition();
        editor.showRestoredParameters();
    }
}

//==============================================================================
void EditorBrowsersImpl::loadPreset (const juce::String& url, bool addToRecents)
{
    editor.loadPreset (url, addToRecents);
}

keyboard::Shortcuts& EditorBrowsersImpl::getShortcuts() { return editor.getShortcuts(); }

void EditorBrowsersImpl::closed (PresetManagerComponent* page, bool accepted)
{
    editor.presetManagerClosed (page, accepted);
}

void EditorBrowsersImpl::partsetBrowserClosed (PartsetBrowserComponent* browser, bool accepted)
{
    editor.partsetBrowserClosed (browser, accepted);
}

//==============================================================================
void storeProgramLinks (const PresetManagerComponent& page, presets::MidiPrograms& programs)
{
    // Every program from 0 to numPrograms - 1 is written, and links are removed where the page has
    // none, so the processor's list ends equal to the page's. The single sendChange after the loop
    // means listeners see only the finished list.
    for (int program = 0; program < presets::MidiPrograms::numPrograms; ++program)
    {
        if (page.hasProgramLink (program))
            programs.setLink (program, page.getProgramName (program), page.getProgramUrl (program));
        else
            programs.removeLink (program);
    }

    programs.sendChange();
}

std::unique_ptr<EditorBrowsers> createEditorBrowsers (EditorBase& editor)
{
    // Each call makes a new object bound to this editor, which must outlive it.
    return std::make_unique<EditorBrowsersImpl> (editor);
}

/*
 * Carries one drop of presets into a tree folder, one preset at a time. dropPresets splits the
 * drag text into lines and builds a PresetMoveJob. continuePresetMoveJob calls takeNext and
 * movePresets in a loop until movePresets returns false, which it does after handing the job's
 * unique_ptr to an alert callback. That callback resumes the loop when the alert closes, so the
 * job is owned either by the loop or by the one open alert. Bank programs and factory presets are
 * loaded as XML and written to a temporary file first; other URLs resolve to their own files.
 */
#include "browser/mover/PresetMover.h"

#include "browser/found/FoundPresetsList.h"
#include "browser/manager/PresetManagerPage.h"
#include "browser/mover/PresetMoveJob.h"
#include "editor/frame/EditorBase.h"
#include "storage/finder/Presets.h"
#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/log/LogFile.h"
#include "storage/presets/PresetIO.h"
#include "toolkit/alerts/Alerts.h"

#include <exception>

namespace
{
using JobPointer = std::unique_ptr<PresetMoveJob>;

/** A notice was dismissed: the next preset follows. */
class PresetMoverCallback : public PopupAlertDialogCallback
{
public:
    explicit PresetMoverCallback (JobPointer j) : job (std::move (j)) {}

    // The button is ignored. The job is handed on by move, so this callback holds nothing
    // afterwards.
    void alertClosed (int) override { continuePresetMoveJob (std::move (job)); }

private:
    JobPointer job;
};

/** The replace question was answered: "Yes" replaces the current preset's target, then (or after
    "No") the next preset follows. */
class PresetMoverOverwriteCallback : public PopupAlertDialogCallback
{
public:
    explicit PresetMoverOverwriteCallback (JobPointer j) : job (std::move (j)) {}

    void alertClosed (int result) override
    {
        // Only "Yes" (result 1) retries, with overwrite set; a job that is no longer live skips
        // the retry and the loop ends it at once. A false result means movePresets has already
        // passed the job to a new notice, so there is nothing left to continue.
        if (result == 1 && job->isLive() && ! movePresets (job, true))
            return;

        continuePresetMoveJob (std::move (job));
    }

private:
    JobPointer job;
};

void log (const juce::String& text)
{
    if (auto* logFile = logging::getLog())
        logFile->write (text);
}

/** Programs of banks and factory presets have no file of their own: they are written out. */
bool isWrittenOut (const juce::String& url)
{
    return filesystem::isUserBankPreset (url) || filesystem::isUserFxbPreset (url) ||
        filesystem::isFactoryPreset (url) || filesystem::isBankChunkPreset (url);
}

// An empty path or an exception from the file system gives an invalid File, which movePresets
// treats as a failure. Exceptions are logged here and not passed on.
juce::File resolve (filesystem::FileSystem& fileSystem, const juce::String& url)
{
    try
    {
        const auto path = fileSystem.resolve (url);

        if (path.isNotEmpty())
            return filesystem::toFile (path);
    }
    catch (const std::exception& e)
    {
        log ("Preset drop refused: " + juce::String (e.what()));
    }

    return {};
}

// The owner is read before the move, because the job pointer is null once the callback has taken
// it. The function always returns false, so callers can return its result directly.
bool notify (JobPointer& job, const juce::String& message)
{
    auto* owner = job->getAlertOwner();
    showAlert (juce::MessageBoxIconType::WarningIcon, message, std::make_unique<PresetMoverCallback> (std::move (job)),
               owner);
    return false;
}

/** After a move the preset is no longer where the list found it. */
void forgetMovedPreset (PresetManagerPage& page, const juce::String& url)
{
    // Only the first entry with this URL is removed, and a change is sent only then. A URL that is
    // not in the list leaves it unchanged apart from the cleared selection.
    page.getFoundPresetsList().deselectAll();
    auto& found = page.getFoundPresets();

    for (int i = 0; i < found.size(); ++i)
    {
        if (found.getPreset (i).url == url)
        {
            found.remove (i);
            found.sendChange();
            return;
        }
    }
}
} // namespace

//==============================================================================
const char* const PresetMover::openFailedMessage = "The preset could not be opened, so it could not be ";
const char* const PresetMover::movedWord = "moved.";
const char* const PresetMover::copiedWord = "copied.";

juce::String PresetMover::replaceQuestion (const juce::String& fileName)
{
    return "The preset " + fileName + " already exists. Do you want to replace it?";
}

// For example, failedMessage ("Lead.xml", true) gives "The preset Lead.xml could not be moved."
juce::String PresetMover::failedMessage (const juce::String& fileName, bool move)
{
    return "The preset " + fileName + " could not be " + (move ? movedWord : copiedWord);
}

PresetMover& PresetMover::getInstance()
{
    // This function-local static is built on the first call and shared by every caller after that.
    static PresetMover mover;
    return mover;
}

void PresetMover::dropPresets (const juce::String& dragText, const juce::String& destinationUrl, bool forceCopy,
                               PresetTreeViewItem& node)
{
    auto* page = node.getManager();

    // Without a page, or with empty drag text, no job is made and nothing happens.
    if (page == nullptr || dragText.isEmpty())
        return;

    juce::StringArray lines;
    // Empty lines are kept here; takeNext skips them later.
    lines.addLines (dragText);

    // Without an editor the alerts attach to the page, so their answers still arrive.
    juce::Component* alertOwner = node.getEditor();
    if (alertOwner == nullptr)
        alertOwner = &page->getPageComponent();

    // The first presets are handled inside this call, until one of them needs an alert.
    continuePresetMoveJob (std::make_unique<PresetMoveJob> (alertOwner, lines, destinationUrl, forceCopy, *page));
}

//==============================================================================
void continuePresetMoveJob (std::unique_ptr<PresetMoveJob> job)
{
    // isLive is checked before takeNext, so a job whose page or alert owner is gone ends without
    // consuming more lines. A job still owned here when the function returns is destroyed, which
    // ends the drop.
    while (job != nullptr && job->isLive() && job->takeNext())
        if (! movePresets (job, false))
            return;
}

bool movePresets (std::unique_ptr<PresetMoveJob>& job, bool overwrite)
{
    auto* page = job->getPage();

    // Returning true does nothing for this preset; the loop then finds the job not live and ends
    // it.
    if (page == nullptr)
        return true;

    const auto& url = job->getCurrentUrl();
    const bool move = job->isMove();
    juce::File source;
    juce::String fileName;

    if (isWrittenOut (url))
    {
        std::unique_ptr<juce::XmlElement> preset;

        try
        {
            // An exception from loading is logged and treated like a null result, which gives a
            // notice such as "The preset could not be opened, so it could not be copied."
            preset = page->getPresetIO().loadPreset (url);
        }
        catch (const std::exception& e)
        {
            log ("Preset " + url + " not moved: " + juce::String (e.what()));
        }

        if (preset == nullptr)
            return notify (job,
                           juce::String (PresetMover::openFailedMessage) +
                               (move ? PresetMover::movedWord : PresetMover::copiedWord));

        fileName = PresetMoveJob::fileNameFor (*preset);
        // The written-out file becomes the source, and the target name comes from the preset's
        // "Name", not from the URL.
        source = job->writeTemporaryPreset (*preset, fileName);
    }
    else
    {
        source = resolve (page->getFileSystem(), url);
        // When the URL cannot be resolved, its last segment still names the preset in the failure
        // notice; for example, "folder/Lead" gives "Lead".
        fileName = source != juce::File() ? source.getFileName() : url.fromLastOccurrenceOf ("/", false, false);
    }

    const auto folder = resolve (page->getFileSystem(), job->getDestinationUrl());
    // A name without a dot gets ".xml": "Lead" becomes "Lead.xml", while "Lead.xml" or "Pad.fxp"
    // stay as they are. An empty name stays empty and fails below.
    const auto targetName = fileName.isNotEmpty() && ! fileName.containsChar ('.') ? fileName + ".xml" : fileName;

    // An invalid source, an unresolved folder or an empty name stops only this preset; the next
    // one follows once the notice is dismissed.
    if (source == juce::File() || folder == juce::File() || targetName.isEmpty())
        return notify (job, PresetMover::failedMessage (fileName, move));

    const auto target = folder.getChildFile (targetName);

    // The question's callback takes the job. On "Yes" it calls movePresets again with overwrite
    // set; on "No" it goes on with the next preset.
    if (target.exists() && ! overwrite)
    {
        auto* owner = job->getAlertOwner();
        showQuestion (juce::MessageBoxIconType::QuestionIcon, PresetMover::replaceQuestion (fileName),
                      std::make_unique<PresetMoverOverwriteCallback> (std::move (job)), owner);
        return false;
    }

    // For written-out presets, it is the temporary file that is moved or copied.
    if (! transferFile (source, target, move ? FileTransfer::move : FileTransfer::copy))
        return notify (job, PresetMover::failedMessage (fileName, move));

    // Only a move removes the preset from the found list; returning true lets the loop take the
    // next preset.
    if (move)
        forgetMovedPreset (*page, url);

    return true;
}

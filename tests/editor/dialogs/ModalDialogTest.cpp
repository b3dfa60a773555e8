/*
 * Tests showModalDialog and the dialogs built on it. They cover how the window's result reaches a
 * ModalDialogCallback and when content and callback are deleted, how ScaledContentComponent sizes
 * and transforms its content, and how an exception from a callback becomes a warning alert. They
 * also cover how the new-folder dialog and FolderNameDialogClosedCallback check names and create
 * folders. Each test records alerts through the look installed in SetUp, works in a fresh
 * temporary folder, and closes whatever modal windows are left in TearDown.
 */
#include "editor/dialogs/ModalDialog.h"
#include "editor/dialogs/NewFolderDialog.h"
#include "editor/dialogs/ScaledContentComponent.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <memory>
#include <stdexcept>

using namespace dialogtest;

namespace
{
constexpr int closeOnly = juce::DocumentWindow::closeButton;

/** Content that closes itself with a result of its choice. */
struct PlainContent : juce::Component
{
    // PlainContent counts its own deletion through deleted, so a test can tell when the window let
    // go of it.
    PlainContent() { setSize (200, 100); }
    ~PlainContent() override
    {
        if (deleted != nullptr)
            ++*deleted;
    }
    // Must run inside a DialogWindow: it ends that window's modal state with the given result.
    void end (int result) { findParentComponentOfClass<juce::DialogWindow>()->exitModalState (result); }
    int* deleted = nullptr;
};

class ModalDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        look = &RecordingLookAndFeel::install();
        // The temporary folder is checked before its path is used.
        ASSERT_TRUE (made.isValid());
        folder = juce::File (made.path().string());
    }

    void TearDown() override { closeEverything(); }

    RecordingLookAndFeel* look = nullptr;
    TemporaryFolder made { "dialogs-test" };
    juce::File folder;
    Outcome outcome;
};
} // namespace

TEST_F (ModalDialogTest, ResultOfTheContentReachesTheCallbackWhileTheContentStillExists)
{
    struct Case
    {
        int result;
        bool accepted;
    };

    // The cases show positive results counting as accepted, and zero or negative ones not.
    for (const auto c : { Case { 1, true }, Case { 0, false }, Case { 7, true }, Case { -1, false } })
    {
        SCOPED_TRACE (c.result);
        outcome = {};
        int deleted = 0;
        auto* content = new PlainContent();
        content->deleted = &deleted;
        auto callback = std::make_shared<RecordingCallback> (outcome);
        int deletedWhenFinished = -1;
        callback->onFinished = [&] { deletedWhenFinished = deleted; };
        std::weak_ptr<RecordingCallback> watch = callback;

        showModalDialog ("Plain", content, nullptr, 1.0, callback, true, closeOnly);
        callback.reset(); // the creator lets go at once; the window keeps it
        ASSERT_NE (waitForDialog(), nullptr);
        // The window now holds the only reference to the callback.
        EXPECT_FALSE (watch.expired());

        content->end (c.result);
        // Waits for the content's deletion, then checks the order. The callback ran once with the
        // right answer while the content still existed (deleted was 0), and was released
        // afterwards.
        ASSERT_TRUE (pumpUntil ([&] { return deleted == 1; }));
        EXPECT_EQ (outcome.finished, std::vector<bool> { c.accepted });
        EXPECT_EQ (deletedWhenFinished, 0);
        EXPECT_TRUE (watch.expired());
        EXPECT_EQ (outcome.destroyed, 1);
    }
}

TEST_F (ModalDialogTest, WrapperKeepsTheContentAtItsUnscaledSize)
{
    struct Case
    {
        double scale;
        int width, height;      // the wrapper made for the 200 by 100 content
        int resizedW, resizedH; // the wrapper set to 301 by 151
        int contentW, contentH; // the content after that, truncated
    };

    // The wrapper is the 200 by 100 content times the scale. After the wrapper is resized to 301
    // by 151, the content becomes the wrapper divided by the scale, truncated. At 4.0 that gives
    // 301 / 4 = 75.25, so 75, and 151 / 4 = 37.75, so 37. At 1.5 it gives 200 and 100, and at 0.5
    // it gives 602 and 302.
    for (const auto c : { Case { 1.0, 200, 100, 301, 151, 301, 151 }, Case { 0.5, 100, 50, 301, 151, 602, 302 },
                          Case { 1.5, 300, 150, 301, 151, 200, 100 }, Case { 4.0, 800, 400, 301, 151, 75, 37 } })
    {
        SCOPED_TRACE (c.scale);
        ScaledContentComponent wrapper (std::make_unique<PlainContent>(), c.scale);
        EXPECT_EQ (wrapper.getWidth(), c.width);
        EXPECT_EQ (wrapper.getHeight(), c.height);
        auto& content = wrapper.getContent();
        EXPECT_EQ (content.getWidth(), 200);
        EXPECT_EQ (content.getHeight(), 100);
        EXPECT_TRUE (content.isVisible());
        // The content keeps its own size and is drawn through a transform whose diagonal is the
        // scale.
        EXPECT_FLOAT_EQ (content.getTransform().mat00, static_cast<float> (c.scale));
        EXPECT_FLOAT_EQ (content.getTransform().mat11, static_cast<float> (c.scale));

        wrapper.setSize (c.resizedW, c.resizedH);
        EXPECT_EQ (content.getWidth(), c.contentW);
        EXPECT_EQ (content.getHeight(), c.contentH);
    }
}

TEST_F (ModalDialogTest, WithoutCallbackTheDialogJustCloses)
{
    int deleted = 0;
    auto* content = new PlainContent();
    content->deleted = &deleted;
    // An empty callback: closing must still delete the content and show no alert.
    showModalDialog ("Plain", content, nullptr, 1.0, {}, true, closeOnly);
    auto* window = waitForDialog();
    ASSERT_NE (window, nullptr);
    window->closeButtonPressed();
    EXPECT_TRUE (pumpUntil ([&] { return deleted == 1 && currentDialog() == nullptr; }));
    EXPECT_TRUE (look->alerts.empty());
}

TEST_F (ModalDialogTest, AnExceptionFromTheCallbackIsShownAndTheWindowGoesAllTheSame)
{
    struct Throwing : ModalDialogCallback
    {
        void finished (bool) override { throw std::runtime_error ("Partial preset could not be saved."); }
    };

    int deleted = 0;
    auto* content = new PlainContent();
    content->deleted = &deleted;
    // The callback throws when the dialog ends, so the error's text should come back as a warning
    // alert.
    showModalDialog ("Plain", content, nullptr, 1.0, std::make_shared<Throwing>(), true, closeOnly);
    ASSERT_NE (waitForDialog(), nullptr);
    content->end (1);

    ASSERT_NE (waitForAlert(), nullptr);
    // The window and its content still go, although the callback failed.
    EXPECT_TRUE (pumpUntil ([&] { return deleted == 1 && currentDialog() == nullptr; }));
    ASSERT_EQ (look->alerts.size(), 1u);
    EXPECT_EQ (look->alerts[0].title, "Pellin2");
    EXPECT_EQ (look->alerts[0].message, "Partial preset could not be saved.");
    EXPECT_EQ (look->alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
}

TEST_F (ModalDialogTest, NewFolderNamesAreCheckedBeforeAnythingIsCreated)
{
    ASSERT_TRUE (folder.getChildFile ("Taken").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("file.xml").create().wasOk());
    // Counted recursively, so anything created deeper down would also change the count.
    const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    struct Case
    {
        juce::String name;
        const char* message;
    };

    // Empty or blank names get the empty-name message. Dot names, path separators, absolute paths,
    // backslashes and control characters get the invalid-name message. A name already used by a
    // folder or a file gets the existing-name message.
    const Case rejected[] = {
        { "", NewFolderNameValidator::emptyNameMessage },
        { " \t  ", NewFolderNameValidator::emptyNameMessage },
        { "..", NewFolderNameValidator::invalidNameMessage },
        { ".", NewFolderNameValidator::invalidNameMessage },
        { "a/b", NewFolderNameValidator::invalidNameMessage },
        { "../outside", NewFolderNameValidator::invalidNameMessage },
        { "/tmp/absolute", NewFolderNameValidator::invalidNameMessage },
        { "back\\slash", NewFolderNameValidator::invalidNameMessage },
        { "line\nbreak", NewFolderNameValidator::invalidNameMessage },
        { juce::String ("bell") + juce::String::charToString (7), NewFolderNameValidator::invalidNameMessage },
        { "Taken", NewFolderNameValidator::existingNameMessage },
        { "file.xml", NewFolderNameValidator::existingNameMessage },
    };

    auto editorCore = editortest::makeProcessor();
    ASSERT_NE (editorCore, nullptr);
    editortest::TestEditor editor (*editorCore);
    // Without this, alerts would go through a look that does not record them.
    look = &RecordingLookAndFeel::install(); // the processor installs the product's look

    std::vector<juce::File> created;
    showNewFolderDialog (folder.getFullPathName(), &editor, editor,
                         [&] (const juce::File& f) { created.push_back (f); });
    auto* window = waitForDialog();
    ASSERT_NE (window, nullptr);
    // The window's content is a wrapper whose child 0 is the name dialog.
    auto* dialog = dynamic_cast<GenericNameDialog*> (window->getContentComponent()->getChildComponent (0));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (window->getName(), "New Folder Name");
    EXPECT_EQ (dialog->getNameField().getText(), "");

    for (const auto& c : rejected)
    {
        SCOPED_TRACE (c.name.quoted().toStdString());
        look->alerts.clear();
        // Each rejected name is set without notification and accepted. It must give one warning
        // with its message; Return dismisses the warning, and the name dialog stays the current
        // modal window.
        dialog->getNameField().setText (c.name, false);
        dialog->accept();
        auto* alert = waitForAlert();
        ASSERT_NE (alert, nullptr);
        ASSERT_EQ (look->alerts.size(), 1u);
        EXPECT_EQ (look->alerts[0].message, c.message);
        EXPECT_EQ (look->alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
        press (*alert, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([] { return currentAlert() == nullptr; }));
        EXPECT_EQ (currentDialog(), window);
    }

    // Nothing appeared anywhere, neither inside the folder nor beside it.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before);
    // The "../outside" case must not have reached beside the folder.
    EXPECT_FALSE (folder.getSiblingFile ("outside").exists());
    EXPECT_TRUE (created.empty());

    // A name typed with blanks around it is created without them, once.
    ASSERT_TRUE (waitForFocus (dialog->getNameField()));
    dialog->getNameField().selectAll(); // the field may have kept the focus through the alerts
    // Typed one key at a time through the peer, and Return accepts.
    type (*window, " Pads ");
    press (*window, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
    ASSERT_TRUE (pumpUntil ([&] { return ! created.empty(); }));
    // The extra pump would catch a second creation call.
    pump (100);
    ASSERT_EQ (created.size(), 1u);
    EXPECT_EQ (created[0].getFullPathName(), folder.getChildFile ("Pads").getFullPathName());
    EXPECT_TRUE (created[0].isDirectory());
}

TEST_F (ModalDialogTest, NewFolderDialogIsScaledByTheEditor)
{
    auto editorCore = editortest::makeProcessor();
    ASSERT_NE (editorCore, nullptr);
    editortest::TestEditor editor (*editorCore);

    for (const auto scale : { 2.0, 1.25 })
    {
        editor.setUiScale (scale);
        showNewFolderDialog (folder.getFullPathName(), &editor, editor, {});
        auto* window = waitForDialog();
        ASSERT_NE (window, nullptr);
        // The editor's scale follows its whole-pixel width, so 1.25 becomes 1077 / 862.
        const auto uiScale = editor.getUiScale();
        EXPECT_NEAR (uiScale, scale, 0.002);
        // The content is 340 by 96 times the editor's actual scale, truncated. At 2.0 that is 680
        // by 192. At 1077 / 862 (about 1.24942) it is 424.80, so 424, by 119.94, so 119, not 425
        // by 120.
        EXPECT_EQ (window->getContentComponent()->getWidth(), static_cast<int> (340 * uiScale));
        EXPECT_EQ (window->getContentComponent()->getHeight(), static_cast<int> (96 * uiScale));
        if (scale == 2.0)
        {
            EXPECT_EQ (window->getContentComponent()->getWidth(), 680);
            EXPECT_EQ (window->getContentComponent()->getHeight(), 192);
        }
        window->closeButtonPressed();
        ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
    }

    // Closing the dialogs created nothing.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
}

TEST_F (ModalDialogTest, FolderCallbackReportsFailureToTheOwnerAndCompletesOnlyWhileTheOwnerExists)
{
    std::vector<juce::File> created;
    auto onCreated = [&] (const juce::File& f) { created.push_back (f); };

    // The parent is a file: nothing can be created below it.
    const auto notAFolder = folder.getChildFile ("plain.txt");
    ASSERT_TRUE (notAFolder.create().wasOk());
    {
        auto owner = std::make_unique<juce::Component>();
        GenericNameDialog dialog ("Sub", nullptr, "Name:");
        dialog.accept(); // no window around it: only takes the name
        // The parent path is a file, so creation fails. The owner gets the creation-failed alert
        // and onCreated is not called.
        FolderNameDialogClosedCallback callback (&dialog, notAFolder.getFullPathName(), owner.get(), onCreated);
        callback.finished (true);
        ASSERT_NE (waitForAlert(), nullptr);
        ASSERT_EQ (look->alerts.size(), 1u);
        EXPECT_EQ (look->alerts[0].message, FolderNameDialogClosedCallback::creationFailedMessage);
        EXPECT_TRUE (created.empty());
        // Closes that alert before the owner and dialog go at the end of the block.
        closeEverything();
    }

    // Not accepted: nothing at all.
    {
        auto owner = std::make_unique<juce::Component>();
        GenericNameDialog dialog ("Never", nullptr, "Name:");
        dialog.accept();
        FolderNameDialogClosedCallback callback (&dialog, folder.getFullPathName(), owner.get(), onCreated);
        // A rejected answer creates nothing, although the dialog holds a name.
        callback.finished (false);
        EXPECT_FALSE (folder.getChildFile ("Never").exists());
        EXPECT_TRUE (created.empty());
    }

    // The owner went while the dialog was open: the folder is made, but the completion, which
    // works on the owner, is not run.
    {
        auto owner = std::make_unique<juce::Component>();
        GenericNameDialog dialog ("Late", nullptr, "Name:");
        dialog.accept();
        FolderNameDialogClosedCallback callback (&dialog, folder.getFullPathName(), owner.get(), onCreated);
        // The owner is deleted before the callback runs.
        owner.reset();
        callback.finished (true);
        EXPECT_TRUE (folder.getChildFile ("Late").isDirectory());
        EXPECT_TRUE (created.empty());
    }

    // Owner present: completion with the new folder.
    {
        auto owner = std::make_unique<juce::Component>();
        GenericNameDialog dialog ("Kept", nullptr, "Name:");
        dialog.accept();
        FolderNameDialogClosedCallback callback (&dialog, folder.getFullPathName(), owner.get(), onCreated);
        callback.finished (true);
        ASSERT_EQ (created.size(), 1u);
        EXPECT_EQ (created[0], folder.getChildFile ("Kept"));
    }

    // A dialog of another kind paired with this callback still cannot name a path.
    {
        auto owner = std::make_unique<juce::Component>();
        // Without a validator, the dialog takes "../escaped" as its name. The callback has to
        // reject it itself, with the invalid-name message.
        GenericNameDialog dialog ("../escaped", nullptr, "Name:");
        dialog.accept();
        look->alerts.clear();
        FolderNameDialogClosedCallback callback (&dialog, folder.getFullPathName(), owner.get(), onCreated);
        callback.finished (true);
        EXPECT_FALSE (folder.getSiblingFile ("escaped").exists());
        ASSERT_NE (waitForAlert(), nullptr);
        ASSERT_EQ (look->alerts.size(), 1u);
        EXPECT_EQ (look->alerts[0].message, NewFolderNameValidator::invalidNameMessage);
        // The count is still 1 from the "Kept" case.
        EXPECT_EQ (created.size(), 1u);
    }
}

/*
 * Tests GenericNameDialog alone and inside showModalDialog. They cover its layout and painting,
 * the window's title, scale and style flags, the ways typing, Return, Escape, Cancel and the close
 * button end it, and how the accepted name is trimmed. They also cover how a Validator decides
 * through a ValidatorConfirmation, either at once or after a question alert. AskingValidator
 * confirms only when the question ends with result 1, and CountingValidator logs each name it sees
 * and its own deletion. The fixture's show pairs each dialog with a RecordingCallback, and
 * dialogGone waits for the window to go and then for that callback's destruction.
 */
#include "editor/dialogs/GenericNameDialog.h"
#include "editor/dialogs/ModalDialog.h"
#include "editor/dialogs/NewFolderDialog.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "toolkit/alerts/Alerts.h"

#include <memory>

using namespace dialogtest;

namespace
{
constexpr int closeOnly = juce::DocumentWindow::closeButton;

/** A validator that asks whether to go on, as one that would replace an existing file does. */
class AskingValidator : public GenericNameDialog::Validator
{
public:
    explicit AskingValidator (int& asked) : questions (asked) {}

    void validate (juce::Component& dialog, const juce::String&, ValidatorConfirmation& confirmation) override
    {
        struct Answer : PopupAlertDialogCallback
        {
            explicit Answer (ValidatorConfirmation& c) : confirmation (c) {}
            void alertClosed (int result) override
            {
                // Only result 1 confirms. Any other answer leaves the dialog open, waiting for
                // another attempt.
                if (result == 1)
                    confirmation.confirm();
            }
            ValidatorConfirmation& confirmation;
        };

        // Counts each question, so a test can check how many times validation ran.
        ++questions;
        showQuestion (juce::MessageBoxIconType::QuestionIcon, "Replace it?", std::make_unique<Answer> (confirmation),
                      &dialog);
    }

private:
    int& questions;
};

/** Counts its validations and accepts or rejects by a rule, as the folder and partset validators do. */
class CountingValidator : public GenericNameDialog::Validator
{
public:
    CountingValidator (std::vector<juce::String>& seen, std::function<bool (const juce::String&)> accepts)
        : names (seen), rule (std::move (accepts))
    {}

    // The "<deleted>" entry shows when the dialog deleted its validator.
    ~CountingValidator() override { names.push_back ("<deleted>"); }

    void validate (juce::Component& dialog, const juce::String& name, ValidatorConfirmation& confirmation) override
    {
        names.push_back (name);
        if (rule (name))
            confirmation.confirm();
        else
            showAlert (juce::MessageBoxIconType::WarningIcon, "Not this one.", nullptr, &dialog);
    }

private:
    std::vector<juce::String>& names;
    std::function<bool (const juce::String&)> rule;
};

class NameDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { look = &RecordingLookAndFeel::install(); }
    void TearDown() override { closeEverything(); }

    /** Shows a name dialog with a recording callback; returns the dialog. */
    GenericNameDialog* show (const juce::String& initialName, GenericNameDialog::Validator* validator,
                             double scale = 1.0)
    {
        // The window owns the dialog, and the dialog takes the validator, as the seen list at the
        // end of the rejection test shows.
        auto* dialog = new GenericNameDialog (initialName, validator, "Name:");
        auto callback = std::make_shared<RecordingCallback> (outcome, dialog);
        showModalDialog ("Rename", dialog, nullptr, scale, callback, true, closeOnly);
        window = waitForDialog();
        return dialog;
    }

    bool dialogGone()
    {
        // Waits first for the window to leave the modal stack, then for the callback's
        // destruction. Outcome is read only after the callback has finished. The callers reset
        // outcome first, since the count must reach exactly 1.
        return pumpUntil ([] { return currentDialog() == nullptr; }) &&
            pumpUntil ([&] { return outcome.destroyed == 1; });
    }

    RecordingLookAndFeel* look = nullptr;
    Outcome outcome;
    WexModalDialogWindow* window = nullptr;
};
} // namespace

TEST_F (NameDialogTest, BuildsCaptionFieldAndButtonsAtTheirPlaces)
{
    GenericNameDialog dialog ("Init", nullptr, "Name:");
    EXPECT_EQ (dialog.getWidth(), 340);
    EXPECT_EQ (dialog.getHeight(), 96);
    EXPECT_EQ (dialog.getCaption(), "Name:");
    EXPECT_EQ (dialog.getName(), "Init");
    EXPECT_EQ (dialog.getNameField().getText(), "Init");
    EXPECT_FALSE (dialog.getNameField().isMultiLine());
    EXPECT_EQ (dialog.getOkButton().getButtonText(), "OK");
    EXPECT_EQ (dialog.getCancelButton().getButtonText(), "Cancel");
    EXPECT_TRUE (dialog.getOkButton().getWantsKeyboardFocus());
    EXPECT_TRUE (dialog.getCancelButton().getWantsKeyboardFocus());
    // The field is 340 minus 10 on each side. OK and Cancel are 64 wide with an 8-pixel gap (264 -
    // 192 = 72), and Cancel ends at 328. The buttons' row ends at 86, leaving 10 below.
    EXPECT_EQ (dialog.getNameField().getBounds(), juce::Rectangle<int> (10, 30, 320, 22));
    EXPECT_EQ (dialog.getOkButton().getBounds(), juce::Rectangle<int> (192, 62, 64, 24));
    EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (264, 62, 64, 24));

    // The caption is drawn in white over whatever the window shows; nothing else is painted.
    const auto image = render (
        340, 96, [&] (juce::Graphics& g) { dialog.paint (g); }, juce::Colours::black);
    EXPECT_GT (countPixels (image, juce::Colours::white, { 8, 8, 60, 22 }), 10);
    // All 56 rows from y 40 down stay black, 340 * 56 pixels. The dialog's own paint draws only
    // the caption; its children are not painted here.
    EXPECT_EQ (countPixels (image, juce::Colours::black, { 0, 40, 340, 56 }), 340 * 56);
}

TEST_F (NameDialogTest, WindowIsTitledScaledAndHasOnlyACloseButton)
{
    struct Case
    {
        double scale;
        int width, height;
    };

    // The content is 340 by 96 times the scale; at 1.25 that is 425 by 120.
    for (const auto c : { Case { 1.0, 340, 96 }, Case { 1.25, 425, 120 }, Case { 2.0, 680, 192 } })
    {
        SCOPED_TRACE (c.scale);
        outcome = {};
        auto* dialog = show ("x", nullptr, c.scale);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Rename");
        EXPECT_TRUE (window->isUsingNativeTitleBar());
        EXPECT_FALSE (window->isResizable());
        EXPECT_EQ (window->getConstrainer(), nullptr);

        auto* content = window->getContentComponent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getWidth(), c.width);
        EXPECT_EQ (content->getHeight(), c.height);
        // The dialog keeps its own size in its own units and fills the wrapper.
        EXPECT_EQ (dialog->getWidth(), 340);
        EXPECT_EQ (dialog->getHeight(), 96);
        EXPECT_EQ (dialog->getBoundsInParent(), content->getLocalBounds());

        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto flags = peer->getStyleFlags();
        // The dialog stays off the taskbar and has only a close button.
        EXPECT_EQ (flags & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
        EXPECT_NE (flags & juce::ComponentPeer::windowHasCloseButton, 0);
        EXPECT_EQ (flags & juce::ComponentPeer::windowHasMinimiseButton, 0);
        EXPECT_EQ (flags & juce::ComponentPeer::windowHasMaximiseButton, 0);
        EXPECT_EQ (flags & juce::ComponentPeer::windowIsResizable, 0);

        dialog->cancel();
        ASSERT_TRUE (dialogGone());
        EXPECT_EQ (outcome.finished, std::vector<bool> { false });
    }
}

TEST_F (NameDialogTest, TypingReplacesTheProposedNameAndReturnAcceptsItTrimmed)
{
    auto* dialog = show ("Old name", nullptr);
    ASSERT_NE (window, nullptr);
    // The dialog takes the focus itself: the field is the first in focus order.
    EXPECT_TRUE (pumpUntil ([&] { return dialog->getNameField().hasKeyboardFocus (false); }));
    ASSERT_TRUE (waitForFocus (dialog->getNameField()));
    // The whole proposed name is selected, so typing replaces it.
    EXPECT_EQ (dialog->getNameField().getHighlightedText(), "Old name");

    type (*window, "  New one ");
    EXPECT_EQ (dialog->getNameField().getText(), "  New one ");
    EXPECT_EQ (dialog->getName(), "Old name"); // unchanged until accepted

    press (*window, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (dialogGone());
    EXPECT_EQ (outcome.finished, std::vector<bool> { true });
    EXPECT_EQ (outcome.names, std::vector<juce::String> { "New one" });
}

TEST_F (NameDialogTest, EveryKindOfBlankIsTrimmed)
{
    auto* dialog = show ({}, nullptr);
    // Space, tab, vertical tab, form feed and carriage return are trimmed at both ends. The double
    // space inside stays.
    dialog->getNameField().setText (" \t\v\f\r name  with inner blanks\t \r", false);
    dialog->accept();
    ASSERT_TRUE (dialogGone());
    EXPECT_EQ (outcome.names, std::vector<juce::String> { "name  with inner blanks" });
}

TEST_F (NameDialogTest, EscapeCancelAndTheCloseButtonAllEndUnaccepted)
{
    // Escape is tried both from the field and from the focused OK button.
    const std::vector<std::pair<const char*, std::function<void (GenericNameDialog&)>>> ways {
        { "Escape key",
          [this] (GenericNameDialog& d) {
              ASSERT_TRUE (waitForFocus (d.getNameField()));
              press (*window, juce::KeyPress (juce::KeyPress::escapeKey));
          } },
        { "Escape on a button",
          [this] (GenericNameDialog& d) {
              ASSERT_TRUE (waitForFocus (d.getOkButton()));
              press (*window, juce::KeyPress (juce::KeyPress::escapeKey));
          } },
        { "Cancel button", [] (GenericNameDialog& d) { d.getCancelButton().triggerClick(); } },
        { "close button", [this] (GenericNameDialog&) { window->closeButtonPressed(); } },
    };

    for (const auto& [name, close] : ways)
    {
        SCOPED_TRACE (name);
        outcome = {};
        auto* dialog = show ("Keep", nullptr);
        ASSERT_NE (window, nullptr);
        close (*dialog);
        ASSERT_TRUE (dialogGone());
        EXPECT_EQ (outcome.finished, std::vector<bool> { false });
        EXPECT_TRUE (outcome.names.empty());
    }
}

TEST_F (NameDialogTest, OkWithoutValidatorAcceptsAtOnceAndOnlyOnce)
{
    auto* dialog = show ("Fine", nullptr);
    ASSERT_TRUE (waitForFocus (dialog->getOkButton()));
    // The extra pump after the window goes would reveal a second finished call.
    press (*window, juce::KeyPress (juce::KeyPress::returnKey)); // Return on the focused "OK"
    ASSERT_TRUE (dialogGone());
    pump (100);
    EXPECT_EQ (outcome.finished, std::vector<bool> { true });
    EXPECT_EQ (outcome.names, std::vector<juce::String> { "Fine" });
}

TEST_F (NameDialogTest, RejectedNameKeepsTheDialogOpenWithAWarningAndEveryAttemptValidatesAgain)
{
    std::vector<juce::String> seen;
    // The validator accepts only "good". Each other attempt must give a warning and leave the
    // dialog open with the text as typed.
    auto* dialog = show ("", new CountingValidator (seen, [] (const juce::String& n) { return n == "good"; }));
    ASSERT_NE (window, nullptr);

    for (const char* attempt : { "bad", "worse" })
    {
        SCOPED_TRACE (attempt);
        look->alerts.clear();
        ASSERT_TRUE (waitForFocus (dialog->getNameField()));
        dialog->getNameField().setText (attempt, false);
        press (*window, juce::KeyPress (juce::KeyPress::returnKey));

        auto* alert = waitForAlert();
        ASSERT_NE (alert, nullptr);
        ASSERT_EQ (look->alerts.size(), 1u);
        EXPECT_EQ (look->alerts[0].title, "Pellin2");
        EXPECT_EQ (look->alerts[0].message, "Not this one.");
        EXPECT_EQ (look->alerts[0].icon, juce::MessageBoxIconType::WarningIcon);

        // Dismissing the warning returns to the same dialog, still unfinished.
        press (*alert, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([] { return currentAlert() == nullptr; }));
        EXPECT_EQ (currentDialog(), window);
        EXPECT_TRUE (window->isShowing());
        EXPECT_EQ (dialog->getNameField().getText(), attempt);
        EXPECT_TRUE (outcome.finished.empty());
    }

    // The blanks around the name are trimmed before the validator sees it.
    dialog->getNameField().setText (" good ", false);
    dialog->getOkButton().triggerClick();
    ASSERT_TRUE (dialogGone());
    EXPECT_EQ (outcome.finished, std::vector<bool> { true });
    EXPECT_EQ (outcome.names, std::vector<juce::String> { "good" });
    // The validator saw each attempt trimmed, and went with the dialog.
    EXPECT_EQ (seen, (std::vector<juce::String> { "bad", "worse", "good", "<deleted>" }));
}

TEST_F (NameDialogTest, ConfirmationQuestionDecidesWhetherTheNameIsTaken)
{
    int questions = 0;
    auto* dialog = show ("Preset", new AskingValidator (questions));

    // "No": the dialog stays open.
    dialog->accept();
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    // Escape ends the question with a result other than 1, so nothing is confirmed.
    press (*alert, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([] { return currentAlert() == nullptr; }));
    // The short pump lets a wrong close show up before the checks.
    pump (50);
    EXPECT_EQ (currentDialog(), window);
    EXPECT_TRUE (outcome.finished.empty());

    // "Yes": the name is delivered once.
    dialog->accept();
    alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    // Return gives result 1, which confirms and closes the dialog.
    press (*alert, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (dialogGone());
    pump (100);
    EXPECT_EQ (questions, 2);
    EXPECT_EQ (outcome.finished, std::vector<bool> { true });
    EXPECT_EQ (outcome.names, std::vector<juce::String> { "Preset" });
}

TEST_F (NameDialogTest, AnAnswerArrivingAfterTheDialogWentIsDropped)
{
    int questions = 0;
    auto* dialog = show ("Preset", new AskingValidator (questions));
    dialog->accept();
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);

    // The dialog goes while its question is still up (its window is closed from elsewhere).
    window->exitModalState (0);
    ASSERT_TRUE (dialogGone());
    EXPECT_EQ (outcome.finished, std::vector<bool> { false });

    // "Yes" now would confirm a dialog that no longer exists.
    press (*alert, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([] { return currentAlert() == nullptr; }));
    pump (100);
    EXPECT_EQ (outcome.finished, std::vector<bool> { false });
}

/*
 * Checks that windows opened on behalf of one editor (alerts, questions, dialogs and menus) are
 * tied to that editor's window and are cancelled or closed only with it. Windows tied to no editor
 * close only when closeAllOf is asked with Unowned::close. Two Editor windows, a and b, each hold
 * one control. An alert or dialog is attributed through the component it was opened from.
 * SafePointers show whether a window was deleted, and Answers collects the results handed to
 * question callbacks.
 */
#include "toolkit/windows/OpenedWindows.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/alerts/Alerts.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"

#include <memory>
#include <vector>

namespace
{
struct Answers
{
    // Results in the order the callbacks arrive; it stays empty until a question is closed.
    std::vector<int> results;
};

struct Recorder : PopupAlertDialogCallback
{
    // Holds a reference, so the Answers must outlive the alert it was given to.
    explicit Recorder (Answers& a) : answers (a) {}
    void alertClosed (int result) override { answers.results.push_back (result); }
    Answers& answers;
};

/** Stands in for one instance's editor: a window with a control in it. */
struct Editor
{
    Editor()
    {
        window.setSize (200, 100);
        window.addAndMakeVisible (control);
        control.setBounds (10, 10, 50, 20);
        // Put on the desktop with a title bar, as an editor's top-level window.
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
    }

    juce::Component window;
    juce::Component control;
};

/** A dialog window the way the product's dialogs are kept: on the desktop, deleted by whoever
    closes it. */
juce::Component* openDialogFor (juce::Component& owner)
{
    auto* dialog = new juce::DialogWindow ("Dialog", juce::Colours::grey, true, false);
    // The dialog owns its content and is not resized to fit it; only the content is given a size
    // here.
    dialog->setContentOwned (new juce::Component(), false);
    dialog->getContentComponent()->setSize (120, 80);
    dialog->addToDesktop();
    dialog->setVisible (true);
    // Registers the dialog under the owner control, so it is attributed to the editor window
    // holding that control; closeAllOf of that editor then deletes it, as the second test checks.
    OpenedWindows::add (*dialog, &owner);
    return dialog;
}

juce::AlertWindow* alertOnScreen()
{
    auto& desktop = juce::Desktop::getInstance();
    // Returns the first AlertWindow among the desktop's top-level components, or null when none is
    // showing.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return alert;
    return nullptr;
}

class OpenedWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override { WexLookAndFeel::installAsDefault(); }

    void TearDown() override
    {
        // Unowned::close also closes windows tied to no editor, so an alert a test leaves behind
        // does not reach the next test; the pump lets deferred deletions run.
        OpenedWindows::closeAllOf (a.window, OpenedWindows::Unowned::close);
        pump (50);
    }

    Editor a, b;
    Answers answers;
};
} // namespace

TEST_F (OpenedWindowsTest, AQuestionOfOneEditorStaysOpenAndUnansweredWhileAnotherCloses)
{
    // The question is tied to b's control, so only b's state changes may touch it.
    showQuestion (juce::MessageBoxIconType::QuestionIcon, "Replace the preset?", std::make_unique<Recorder> (answers),
                  &b.control);
    auto* alert = alertOnScreen();
    ASSERT_NE (alert, nullptr);
    juce::Component::SafePointer<juce::Component> safe (alert);

    // Neither cancelling a's modal components nor closing a's windows may touch a question of b.
    OpenedWindows::cancelModalComponentsOf (a.window);
    OpenedWindows::closeAllOf (a.window, OpenedWindows::Unowned::stay);
    pump (100);

    ASSERT_NE (safe, nullptr);
    EXPECT_TRUE (alert->isCurrentlyModal());
    EXPECT_TRUE (answers.results.empty());

    // Its own editor's state change cancels it, as No.
    OpenedWindows::cancelModalComponentsOf (b.window);
    // The cancel reaches the callback through the message loop, hence the wait.
    ASSERT_TRUE (pumpUntil ([&] { return ! answers.results.empty(); }));
    // A cancelled question answers 0.
    EXPECT_EQ (answers.results, std::vector<int> { 0 });
}

TEST_F (OpenedWindowsTest, WindowsOpenedFromADialogCloseWithTheDialogsEditor)
{
    juce::Component::SafePointer<juce::Component> dialog (openDialogFor (b.control));

    // An alert asked by a control of the dialog that has gone by the time the editor closes.
    auto field = std::make_unique<juce::Component>();
    // The control sits inside the dialog, so the alert reaches b through the dialog's
    // registration.
    static_cast<juce::DialogWindow*> (dialog.getComponent())->getContentComponent()->addAndMakeVisible (*field);
    showAlert (juce::MessageBoxIconType::WarningIcon, "Please specify a name.", nullptr, field.get());
    juce::Component::SafePointer<juce::Component> alert (alertOnScreen());
    ASSERT_NE (alert, nullptr);
    // Deleting the control before any close shows that the alert's owner is settled when it is
    // shown, not looked up later.
    field.reset();

    EXPECT_TRUE (OpenedWindows::belongsTo (*alert, b.window));
    EXPECT_FALSE (OpenedWindows::belongsTo (*alert, a.window));

    OpenedWindows::closeAllOf (a.window, OpenedWindows::Unowned::stay);
    EXPECT_NE (dialog, nullptr);
    EXPECT_NE (alert, nullptr);

    OpenedWindows::closeAllOf (b.window, OpenedWindows::Unowned::stay);
    // Closing b deletes both the dialog registered under b's control and the alert opened from
    // inside it.
    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (alert, nullptr);
}

TEST_F (OpenedWindowsTest, AMenuIsDismissedOnlyByItsOwnEditor)
{
    int chosen = -1;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    // record wraps the menu's opening so that the modal window it creates is tied to b's control.
    OpenedWindows::record (&b.control, OpenedWindows::Kind::menu, [&] {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&b.control),
                            [&chosen] (int result) { chosen = result; });
    });
    // The menu window is the only modal component, so index 0 is that window.
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    auto* menuWindow = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menuWindow, nullptr);
    EXPECT_TRUE (OpenedWindows::belongsTo (*menuWindow, b.window));

    // Checked at once: JUCE itself dismisses a menu of a process that is not in front, which a
    // test process under a window manager need not be.
    OpenedWindows::closeAllOf (a.window, OpenedWindows::Unowned::stay);
    EXPECT_TRUE (menuWindow->isCurrentlyModal());
    EXPECT_TRUE (menuWindow->isVisible());

    OpenedWindows::closeAllOf (b.window, OpenedWindows::Unowned::stay);
    EXPECT_FALSE (menuWindow->isCurrentlyModal());
    ASSERT_TRUE (pumpUntil ([&] { return chosen != -1; }));
    // A dismissed menu reports 0, and the result arrives asynchronously.
    EXPECT_EQ (chosen, 0);
}

TEST_F (OpenedWindowsTest, TheLastEditorAlsoClosesWhatBelongsToNoEditor)
{
    // Without a component, the alert belongs to no editor.
    showAlert (juce::MessageBoxIconType::WarningIcon, "The MIDI program could not be loaded.", nullptr, nullptr);
    juce::Component::SafePointer<juce::Component> alert (alertOnScreen());
    ASSERT_NE (alert, nullptr);

    OpenedWindows::closeAllOf (a.window, OpenedWindows::Unowned::stay);
    // Unowned::stay leaves it open; the same call with Unowned::close deletes it.
    EXPECT_NE (alert, nullptr);

    OpenedWindows::closeAllOf (a.window, OpenedWindows::Unowned::close);
    EXPECT_EQ (alert, nullptr);
}

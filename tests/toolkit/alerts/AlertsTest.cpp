/*
 * Tests the alert helpers by showing real modal AlertWindows, finding them through the modal
 * component manager, answering them with synthesized keys or clicks, and recording what their
 * callbacks receive. Each Recorder writes into one shared Answers and counts its own destruction,
 * so a test can check both the answer delivered and that the callback object was freed. The
 * fixture installs the look and feel before each test and dismisses any alert still open after it,
 * so one test's dialog never reaches the next.
 */
#include "toolkit/alerts/Alerts.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

#include <thread>

namespace
{
// All recorders of a test share one Answers; results keeps answers in delivery order and deleted
// counts destroyed recorders.
struct Answers
{
    std::vector<int> results;
    int deleted = 0;
};

struct Recorder : PopupAlertDialogCallback
{
    Recorder (Answers& a, int t = 0) : answers (a), tag (t) {}
    ~Recorder() override { ++answers.deleted; }
    // Encodes the recorder with its answer: tag 2 answering 1 records 201, while the default tag 0
    // records the bare result.
    void alertClosed (int result) override { answers.results.push_back (tag * 100 + result); }

    Answers& answers;
    int tag;
};

// Skips modal components that are not alerts and returns the first alert found, or null if none is
// modal.
juce::AlertWindow* currentAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (i)))
            return alert;
    return nullptr;
}

juce::AlertWindow* waitForAlert()
{
    juce::AlertWindow* alert = nullptr;
    // An alert can be modal before it is on screen, and keys sent through the peer need it
    // showing, so the wait requires both.
    pumpUntil ([&] { return (alert = currentAlert()) != nullptr && alert->isShowing(); });
    return alert;
}

juce::TextButton* findButton (juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// Types a key into the window, as the system would.
void press (juce::Component& target, const juce::KeyPress& key)
{
    // Goes through the peer so the key takes the same route as a real key press to the focused
    // component; the assertion ends only this helper when there is no peer.
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (key);
}

// Presses and releases the left mouse button over the component.
void click (juce::Component& target)
{
    // Calls the component's mouse handlers directly, with no hit testing, as enter, a left-button
    // down and an up with a click count of one, all at the centre.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();

    auto event = [&] (juce::ModifierKeys mods, int clicks) {
        return juce::MouseEvent (source, centre, mods, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target,
                                 &target, now, centre, now, clicks, false);
    };

    target.mouseEnter (event ({}, 0));
    target.mouseDown (event (juce::ModifierKeys::leftButtonModifier, 1));
    target.mouseUp (event ({}, 1));
}

class Alerts : public ::testing::Test
{
protected:
    Answers answers;
    std::unique_ptr<juce::Component> owner = std::make_unique<juce::Component>();

    void SetUp() override { WexLookAndFeel::installAsDefault(); }

    void TearDown() override
    {
        // Repeats because each exit needs a pump before the alert stops being modal, and more than
        // one alert may be left over.
        while (auto* alert = currentAlert())
        {
            alert->exitModalState (0);
            pump (20);
        }
    }

    // Each call makes a new recorder, which the show function takes over and must delete.
    std::unique_ptr<Recorder> recorder (int tag = 0) { return std::make_unique<Recorder> (answers, tag); }
};
} // namespace

TEST_F (Alerts, QuestionAnswersYesWithReturnAndNoWithEscape)
{
    struct Case
    {
        int key;
        int expected;
    };

    // Return and 'y' must answer 1, escape and 'n' must answer 0.
    for (const auto c :
         { Case { juce::KeyPress::returnKey, 1 }, { juce::KeyPress::escapeKey, 0 }, { 'y', 1 }, { 'n', 0 } })
    {
        SCOPED_TRACE (c.key);
        // Resets per case so that the result and deletion counts refer to this case alone.
        answers = {};
        showQuestion (juce::MessageBoxIconType::QuestionIcon, "Overwrite the preset?", recorder(), owner.get());

        auto* alert = waitForAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Pellin2");
        EXPECT_NE (findButton (*alert, "Yes"), nullptr);
        EXPECT_NE (findButton (*alert, "No"), nullptr);

        press (*alert, juce::KeyPress (c.key));
        ASSERT_TRUE (pumpUntil ([&] { return ! answers.results.empty(); }));
        EXPECT_EQ (answers.results, std::vector<int> { c.expected });
        // The callback object must be freed once it has answered.
        EXPECT_TRUE (pumpUntil ([&] { return answers.deleted == 1; }));
    }
}

TEST_F (Alerts, ClickingAButtonWithTheMouseAnswers)
{
    showOkCancelQuestion (juce::MessageBoxIconType::QuestionIcon, "Delete the folder?", recorder(), owner.get());
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);

    const auto snapshot = alert->createComponentSnapshot (alert->getLocalBounds());
    saveArtefact (snapshot, "alert-question");
    // The corner pixel must carry theme colour 0, which shows the look and feel paints the alert's
    // background.
    EXPECT_EQ (snapshot.getPixelAt (4, 4), theme::colour (0));

    auto* cancel = findButton (*alert, "Cancel");
    ASSERT_NE (cancel, nullptr);
    ASSERT_NE (findButton (*alert, "OK"), nullptr);
    click (*cancel);

    ASSERT_TRUE (pumpUntil ([&] { return ! answers.results.empty(); }));
    // Cancel in an OK/Cancel question answers 0.
    EXPECT_EQ (answers.results, std::vector<int> { 0 });
}

TEST_F (Alerts, AnswerNeverReachesADeletedComponent)
{
    showQuestion (juce::MessageBoxIconType::QuestionIcon, "Save changes?", recorder(), owner.get());
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);

    // Destroys the owner before answering: the answer must then be dropped, yet the recorder must
    // still be deleted.
    owner.reset();
    press (*alert, juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (pumpUntil ([] { return currentAlert() == nullptr; }));
    // Gives a late delivery time to show up before checking that none came.
    pump (100);
    EXPECT_TRUE (answers.results.empty());
    EXPECT_EQ (answers.deleted, 1); // dropped, but not leaked
}

TEST_F (Alerts, QuestionWithoutComponentDeliversNothing)
{
    // With no component, the answer is dropped, as with a deleted owner, but the recorder is still
    // deleted.
    showQuestion (juce::MessageBoxIconType::QuestionIcon, "Really?", recorder(), nullptr);
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    press (*alert, juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (pumpUntil ([&] { return answers.deleted == 1; }));
    EXPECT_TRUE (answers.results.empty());
}

TEST_F (Alerts, NoticeWithoutCallbackOnlyShows)
{
    showAlert (juce::MessageBoxIconType::WarningIcon, "Preset could not be loaded.", nullptr, nullptr);
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Pellin2");
    EXPECT_NE (findButton (*alert, "OK"), nullptr);

    press (*alert, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([] { return currentAlert() == nullptr; }));
}

TEST_F (Alerts, NoticeAnswersZero)
{
    // A notice has one button, so both return and escape answer 0.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        answers = {};
        showAlert (juce::MessageBoxIconType::WarningIcon, "Done.", recorder(), owner.get());
        auto* alert = waitForAlert();
        ASSERT_NE (alert, nullptr);
        press (*alert, juce::KeyPress (key));
        ASSERT_TRUE (pumpUntil ([&] { return ! answers.results.empty(); }));
        EXPECT_EQ (answers.results, std::vector<int> { 0 });
    }
}

TEST_F (Alerts, NoticeFromAnotherThreadIsShownOnTheMessageThread)
{
    // The call is made off the message thread; after the join the alert is found on the message
    // thread, so the helper must hand the showing over to it.
    std::thread loader (
        [] { showAlert (juce::MessageBoxIconType::WarningIcon, "Loaded elsewhere.", nullptr, nullptr); });
    loader.join();

    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Pellin2");
}

TEST_F (Alerts, ThreeButtonQuestion)
{
    struct Case
    {
        std::function<void (juce::AlertWindow&)> answer;
        int expected;
    };

    // Save answers 1, Discard 2, and Cancel or escape 0; 's' and 'd' pick buttons by their first
    // letters.
    const Case cases[] = {
        { [] (juce::AlertWindow& a) { press (a, juce::KeyPress ('s')); }, 1 },
        { [] (juce::AlertWindow& a) { press (a, juce::KeyPress ('d')); }, 2 },
        { [] (juce::AlertWindow& a) { press (a, juce::KeyPress (juce::KeyPress::escapeKey)); }, 0 },
        { [] (juce::AlertWindow& a) { click (*findButton (a, "Discard")); }, 2 },
        { [] (juce::AlertWindow& a) { click (*findButton (a, "Cancel")); }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        answers = {};
        showThreeButtonQuestion (juce::MessageBoxIconType::QuestionIcon, "Save before closing?", "Save", "Discard",
                                 "Cancel", recorder(), owner.get());
        auto* alert = waitForAlert();
        ASSERT_NE (alert, nullptr);
        // Checked first because the click cases dereference findButton's result.
        ASSERT_NE (findButton (*alert, "Discard"), nullptr);
        c.answer (*alert);
        ASSERT_TRUE (pumpUntil ([&] { return ! answers.results.empty(); }));
        EXPECT_EQ (answers.results, std::vector<int> { c.expected });
    }
}

TEST_F (Alerts, CompositeCallbackAnswersAllInOrder)
{
    auto composite = std::make_unique<CompositePopupAlertDialogCallback>();
    auto second = recorder (2);
    composite->add (recorder (1));
    composite->add (std::move (second));
    composite->add (recorder (3));
    // add takes ownership, so the moved-from pointer is null afterwards.
    EXPECT_EQ (second, nullptr);

    showQuestion (juce::MessageBoxIconType::QuestionIcon, "Go?", std::move (composite), owner.get());
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    press (*alert, juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (pumpUntil ([&] { return answers.results.size() == 3; }));
    // Each recorder answers 1 in the order added, so tags 1, 2 and 3 give 101, 201 and 301, and
    // all three must be deleted.
    EXPECT_EQ (answers.results, (std::vector<int> { 101, 201, 301 }));
    EXPECT_TRUE (pumpUntil ([&] { return answers.deleted == 3; }));
}

TEST_F (Alerts, TwoButtonsWithTheSameFirstLetterLeaveItToTheFirst)
{
    auto& lf = *WexLookAndFeel::getInstance();
    // "Save" and "Skip" share the letter 's'; pressing it must pick the first, answering 1.
    std::unique_ptr<juce::AlertWindow> alert (lf.createAlertWindow (
        "Pellin2", "Which?", "Save", "Skip", {}, juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
    int result = -1;
    // Not deleted on dismissal, since the unique_ptr owns the window.
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }), false);
    ASSERT_TRUE (pumpUntil ([&] { return alert->isShowing(); }));

    press (*alert, juce::KeyPress ('s'));
    EXPECT_TRUE (pumpUntil ([&] { return result != -1; }));
    EXPECT_EQ (result, 1);
}

TEST_F (Alerts, TrampolineNeedsBothComponentAndCallback)
{
    Recorder callback (answers);
    juce::Component component;

    // Either null argument means nothing is delivered; with both present the result passes through
    // unchanged, so tag 0 records 2.
    alertCallbackTrampoline (1, nullptr, &callback);
    alertCallbackTrampoline (1, &component, nullptr);
    EXPECT_TRUE (answers.results.empty());

    alertCallbackTrampoline (2, &component, &callback);
    EXPECT_EQ (answers.results, std::vector<int> { 2 });
}

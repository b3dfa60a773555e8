// The stand-alone program's dialogs and alerts beside its main window, under the display's window
// manager: raising the main window leaves them above it, and minimising it takes them along.

#include "editor/dialogs/ModalDialog.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/toolkit/windows/WindowManagerState.h"
#include "toolkit/alerts/Alerts.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace dialogtest;

namespace
{
constexpr int closeOnly = juce::DocumentWindow::closeButton;
constexpr int deadlineMs = 30000;

struct PlainContent : juce::Component
{
    PlainContent() { setSize (200, 100); }
    void end (int result) { findParentComponentOfClass<juce::DialogWindow>()->exitModalState (result); }
};

/** The program's main window with the editor's control in it. */
struct MainWindow : juce::DocumentWindow
{
    MainWindow() : juce::DocumentWindow ("Main window", juce::Colours::black, allButtons, false)
    {
        setUsingNativeTitleBar (true);
        auto* content = new juce::Component();
        content->setSize (500, 400);
        content->addAndMakeVisible (control);
        control.setBounds (10, 10, 50, 20);
        setContentOwned (content, true);
        setTopLeftPosition (20, 20);
        addToDesktop();
        setVisible (true);
    }

    ~MainWindow() override { clearContentComponent(); }

    void closeButtonPressed() override {}

    juce::Component control;
};

unsigned long xWindowOf (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? reinterpret_cast<unsigned long> (peer->getNativeHandle()) : 0;
}

/** What the main window's editor opens: the windows it shows, topmost last. */
struct Opening
{
    const char* what;
    std::function<std::vector<juce::Component*> (juce::Component& control)> open;
};

void PrintTo (const Opening& opening, std::ostream* out) { *out << opening.what; }

juce::Component* openDialog (juce::Component& owner, std::shared_ptr<ModalDialogCallback> callback = nullptr)
{
    showModalDialog ("Dialog", new PlainContent(), &owner, 1.0, callback, true, closeOnly);
    return waitForDialog();
}

const Opening openings[] = {
    { "Dialog", [] (juce::Component& control) { return std::vector<juce::Component*> { openDialog (control) }; } },
    { "Question",
      [] (juce::Component& control) {
          showQuestion (juce::MessageBoxIconType::QuestionIcon, "Replace the preset?", nullptr, &control);
          return std::vector<juce::Component*> { waitForAlert() };
      } },
    { "AlertAboveADialog",
      [] (juce::Component& control) {
          auto* dialog = openDialog (control);
          if (dialog == nullptr)
              return std::vector<juce::Component*> { nullptr };
          showAlert (juce::MessageBoxIconType::WarningIcon, "Please specify a name.", nullptr,
                     static_cast<WexModalDialogWindow*> (dialog)->getContentComponent());
          return std::vector<juce::Component*> { dialog, waitForAlert() };
      } },
    { "AlertAsADialogCloses",
      [] (juce::Component& control) {
          struct Throwing : ModalDialogCallback
          {
              void finished (bool) override { throw std::runtime_error ("Partial preset could not be saved."); }
          };
          auto* dialog = static_cast<WexModalDialogWindow*> (openDialog (control, std::make_shared<Throwing>()));
          if (dialog == nullptr)
              return std::vector<juce::Component*> { nullptr };
          dynamic_cast<PlainContent*> (dialog->getContentComponent()->getChildComponent (0))->end (1);
          return std::vector<juce::Component*> { waitForAlert() };
      } },
};

class DialogStacking : public ::testing::TestWithParam<Opening>
{
protected:
    void SetUp() override { RecordingLookAndFeel::install(); }

    void TearDown() override
    {
        closeEverything();
        mainWindow.reset();
        pump (50);
    }

    windowmanager::Connection connection;
    std::unique_ptr<MainWindow> mainWindow = std::make_unique<MainWindow>();
};
} // namespace

TEST_P (DialogStacking, RaisingOrMinimisingTheMainWindowTakesTheEditorsWindowsAlong)
{
    auto* display = connection.get();
    ASSERT_NE (display, nullptr);
    const auto main = xWindowOf (*mainWindow);
    ASSERT_TRUE (pumpUntil ([&] { return windowmanager::stackingIndex (display, main) >= 0; }, deadlineMs));

    std::vector<unsigned long> opened;
    for (auto* window : GetParam().open (mainWindow->control))
    {
        ASSERT_NE (window, nullptr) << GetParam().what << " did not open";
        opened.push_back (xWindowOf (*window));
    }

    ASSERT_TRUE (pumpUntil (
        [&] {
            for (auto w : opened)
                if (windowmanager::stackingIndex (display, w) < 0)
                    return false;
            return true;
        },
        deadlineMs))
        << "the window manager took in no " << GetParam().what;
    // The last window opened takes the focus as it opens; activating the main window before that
    // would leave the focus to come back to it.
    ASSERT_TRUE (pumpUntil ([&] { return windowmanager::activeWindow (display) == opened.back(); }, deadlineMs))
        << GetParam().what << " never took the focus";

    windowmanager::activate (display, main);
    const windowmanager::Barrier activated (display);
    ASSERT_TRUE (pumpUntil ([&] { return activated.passed(); }, deadlineMs));

    const auto mainAt = windowmanager::stackingIndex (display, main);
    ASSERT_GE (mainAt, 0);
    for (size_t i = 0; i < opened.size(); ++i)
        EXPECT_GT (windowmanager::stackingIndex (display, opened[i]), mainAt)
            << "window " << i << " below the main window";

    // Minimised, a modal window is no longer showing, and JUCE may end its modal state at its next
    // configure event; either way it has left the screen with the main window.
    windowmanager::minimise (display, main);
    ASSERT_TRUE (pumpUntil ([&] { return windowmanager::isMinimised (display, main); }, deadlineMs));
    for (size_t i = 0; i < opened.size(); ++i)
    {
        const auto w = opened[i];
        EXPECT_TRUE (pumpUntil ([&] { return ! windowmanager::isOnScreen (display, w); }, deadlineMs))
            << "window " << i << " stays on the screen without the main window";
    }
}

INSTANTIATE_TEST_SUITE_P (Opened, DialogStacking, ::testing::ValuesIn (openings),
                          [] (const ::testing::TestParamInfo<Opening>& param) {
                              return std::string (param.param.what);
                          });

// The stand-alone program's dialogs and alerts beside its main window, under the display's window
// manager: raising the main window leaves them above it.

#include "editor/dialogs/ModalDialog.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/toolkit/windows/WindowManagerState.h"
#include "toolkit/alerts/Alerts.h"

#include <functional>
#include <memory>
#include <vector>

using namespace dialogtest;

namespace
{
// Only the close button goes in the dialog's title bar, as in the other dialog tests.
constexpr int closeOnly = juce::DocumentWindow::closeButton;
// Upper bound in milliseconds for each wait on the window manager. A wait that runs out gives an
// empty result or a failed assertion, so a case fails instead of hanging.
constexpr int deadlineMs = 30000;

struct PlainContent : juce::Component
{
    PlainContent() { setSize (200, 100); }
};

/** The program's main window with the editor's control in it. */
struct MainWindow : juce::DocumentWindow
{
    // The false leaves the window off the desktop in the base constructor. It is added only at the
    // end, once its content and position are set. The native title bar makes the window manager
    // decorate and stack it like any top-level window.
    MainWindow() : juce::DocumentWindow ("Main window", juce::Colours::black, allButtons, false)
    {
        setUsingNativeTitleBar (true);
        // setContentOwned hands this component to the window, which deletes it. The control is a
        // member and is only added as a child.
        auto* content = new juce::Component();
        content->setSize (500, 400);
        content->addAndMakeVisible (control);
        control.setBounds (10, 10, 50, 20);
        setContentOwned (content, true);
        setTopLeftPosition (20, 20);
        addToDesktop();
        setVisible (true);
    }

    // Members are destroyed after this body runs, and the base class after them. Clearing the
    // content here deletes it while control still exists, so the content never holds a destroyed
    // child.
    ~MainWindow() override { clearContentComponent(); }

    // Ignoring the close button keeps the main window up for the whole case.
    void closeButtonPressed() override {}

    juce::Component control;
};

// Gives the native handle as an integer, to compare with what the window manager reports. It is 0
// when the component has no peer, that is, when it is not on the desktop.
unsigned long xWindowOf (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? reinterpret_cast<unsigned long> (peer->getNativeHandle()) : 0;
}

/** What the main window's editor opens: the windows it shows, topmost last. */
struct Opening
{
    // Used both as the gtest case name and by PrintTo.
    const char* what;
    // Returns the windows bottom to top. A null entry means a window never appeared.
    std::function<std::vector<juce::Component*> (juce::Component& control)> open;
};

// Lets gtest print the parameter by its name rather than its raw bytes.
void PrintTo (const Opening& opening, std::ostream* out) { *out << opening.what; }

// Shows a PlainContent dialog at scale 1, owned by the given component and without a callback. It
// then waits for the dialog to be modal and showing, and returns null if that never happens.
juce::Component* openDialog (juce::Component& owner)
{
    showModalDialog ("Dialog", new PlainContent(), &owner, 1.0, nullptr, true, closeOnly);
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
          // A single null entry makes openAndSettle give up with an empty result.
          if (dialog == nullptr)
              return std::vector<juce::Component*> { nullptr };
          // The warning is tied to the dialog's content rather than to the control, so it stacks
          // over the dialog. Both windows are returned, dialog first.
          showAlert (juce::MessageBoxIconType::WarningIcon, "Please specify a name.", nullptr,
                     static_cast<WexModalDialogWindow*> (dialog)->getContentComponent());
          return std::vector<juce::Component*> { dialog, waitForAlert() };
      } },
};

class DialogStacking : public ::testing::TestWithParam<Opening>
{
protected:
    void SetUp() override { RecordingLookAndFeel::install(); }

    void TearDown() override
    {
        // Leftover modal windows close first, then the main window goes. The pump lets pending
        // messages for the destroyed windows run before the next case.
        closeEverything();
        mainWindow.reset();
        pump (50);
    }

    /** Opens the case's windows once the window manager has the main window, and waits until it
        has them too and the last one has the focus; their X windows, or none when that failed. */
    std::vector<unsigned long> openAndSettle()
    {
        auto* display = connection.get();
        // Nothing opens until the window manager lists the main window. A null display counts as
        // failure.
        if (display == nullptr ||
            ! pumpUntil ([&] { return windowmanager::stackingIndex (display, main()) >= 0; }, deadlineMs))
            return {};

        std::vector<unsigned long> opened;
        for (auto* window : GetParam().open (mainWindow->control))
        {
            if (window == nullptr)
                return {};
            // Each handle is read as soon as its window is returned, while its peer exists.
            opened.push_back (xWindowOf (*window));
        }

        // Settled means every opened window is in the window manager's stacking order and the
        // last, topmost one is the active window.
        const auto settled = pumpUntil (
            [&] {
                for (auto w : opened)
                    if (windowmanager::stackingIndex (display, w) < 0)
                        return false;
                return windowmanager::activeWindow (display) == opened.back();
            },
            deadlineMs);
        return settled ? opened : std::vector<unsigned long> {};
    }

    // Read afresh each time, since the handle exists only while the window has a peer.
    unsigned long main() { return xWindowOf (*mainWindow); }

    windowmanager::Connection connection;
    // Built with the fixture, so the main window is already on the desktop before SetUp runs.
    std::unique_ptr<MainWindow> mainWindow = std::make_unique<MainWindow>();
};
} // namespace

TEST_P (DialogStacking, RaisingTheMainWindowLeavesTheEditorsWindowsAboveIt)
{
    auto* display = connection.get();
    const auto opened = openAndSettle();
    ASSERT_FALSE (opened.empty()) << GetParam().what << " did not open and take the focus";

    // The main window is raised after the case's windows have the focus. Stacking is read only
    // once the barrier made after that request has passed.
    windowmanager::activate (display, main());
    const windowmanager::Barrier activated (display);
    ASSERT_TRUE (pumpUntil ([&] { return activated.passed(); }, deadlineMs));

    const auto mainAt = windowmanager::stackingIndex (display, main());
    ASSERT_GE (mainAt, 0);
    // Every opened window, dialog and alert alike, must stay above the main window.
    for (size_t i = 0; i < opened.size(); ++i)
        EXPECT_GT (windowmanager::stackingIndex (display, opened[i]), mainAt)
            << "window " << i << " below the main window";
}

// Each case is named by its what text, for example
// Opened/DialogStacking.RaisingTheMainWindowLeavesTheEditorsWindowsAboveIt/AlertAboveADialog.
INSTANTIATE_TEST_SUITE_P (Opened, DialogStacking, ::testing::ValuesIn (openings),
                          [] (const ::testing::TestParamInfo<Opening>& param) {
                              return std::string (param.param.what);
                          });

// The built plug-in as a Linux VST 2 host drives it: loaded by its entry point VSTPluginMain, its
// editor opened in an X11 window of the host's own, the host's thread calling effEditIdle, real
// pointer input on the X server, then effEditClose and effClose from that same thread, which is
// not the plug-in's message thread. A window the editor opened must not outlive it: the host's
// process would crash on the plug-in's message thread once the plug-in has gone.

#include "storage/settings/Settings.h"
#include "tests/standalone/VirtualDesktop.h"
#include "tests/toolkit/windows/WindowManagerState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include "tests/vst/RawEffect.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
using Clock = std::chrono::steady_clock;

/** Where the editor's options button sits at the design scale, in the editor's coordinates: the
    header's last item, 22 units square, 2 units in from the margin of 8 at its right end. */
constexpr int optionsButtonX = 862 - 8 - 2 - 11;
constexpr int optionsButtonY = 15;

/** The host side of the plug-in's calls; the plug-in may call it from any of its threads. */
Vst2::VstIntPtr hostCallback (Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr, void*, float)
{
    switch (opcode)
    {
        case Vst2::audioMasterVersion:
            return 2400;
        case Vst2::audioMasterSizeWindow:
            return 1;
        default:
            return 0;
    }
}

using EntryPoint = Vst2::AEffect* (*) (Vst2::audioMasterCallback);

EntryPoint entryPoint()
{
    // Loaded once and kept for the process, as hosts keep a plug-in's library.
    static void* library = dlopen (PELLIN_VST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    return library != nullptr ? reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain")) : nullptr;
}

std::string windowName (Display* display, Window window)
{
    std::string name;
    XTextProperty property {};
    if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
    {
        name.assign (reinterpret_cast<const char*> (property.value), property.nitems);
        XFree (property.value);
    }
    return name;
}

bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

/** Whether the X server's keyboard focus lies in window or in a window inside it. */
bool holdsInputFocus (Display* display, Window window)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);

    while (focus != 0 && focus != PointerRoot && focus != window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, focus, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        focus = parent == root ? 0 : parent;
    }
    return focus == window && window != 0;
}

std::vector<Window> childrenOf (Display* display, Window window)
{
    std::vector<Window> result;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        result.assign (children, children + count);
        XFree (children);
    }
    return result;
}

/** Whether the window manager manages window as a client: it marks each with WM_STATE. */
bool isClient (Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto wmState = XInternAtom (display, "WM_STATE", False);
    XGetWindowProperty (display, window, wmState, 0, 1, False, wmState, &type, &format, &count, &after, &data);
    if (data != nullptr)
        XFree (data);
    return type == wmState;
}

/** The screen's top-level windows and, one level down, the clients the window manager framed, or
    two levels down where it holds a client in a container inside its frame, as icewm does. */
std::vector<Window> topLevelWindows (Display* display)
{
    std::vector<Window> result;
    for (auto w : childrenOf (display, DefaultRootWindow (display)))
    {
        result.push_back (w);
        for (auto child : childrenOf (display, w))
        {
            result.push_back (child);
            if (! isClient (display, child))
                for (auto grandchild : childrenOf (display, child))
                    result.push_back (grandchild);
        }
    }
    return result;
}

struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
};

Area screenArea (Display* display, Window window)
{
    XWindowAttributes attributes;
    Area area;
    Window child = 0;
    if (XGetWindowAttributes (display, window, &attributes) != 0)
    {
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &area.x, &area.y, &child);
        area.width = attributes.width;
        area.height = attributes.height;
    }
    return area;
}

/** A host's plug-in window and the plug-in instance in it, all driven from the calling thread. */
class Host
{
public:
    /** Where the host keeps the editor's window: on its own, or above the host's main window, the
        window manager told that it belongs to that one (WM_TRANSIENT_FOR), as Ardour keeps its
        plug-in windows. */
    enum class EditorWindow
    {
        onItsOwn,
        aboveMainWindow
    };

    explicit Host (EditorWindow kept = EditorWindow::onItsOwn)
        : display (XOpenDisplay (nullptr)), editorWindowKept (kept)
    {}

    ~Host()
    {
        closePlugin();
        if (display != nullptr)
        {
            if (mainWindow != 0)
                XDestroyWindow (display, mainWindow);
            XCloseDisplay (display);
        }
    }

    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    bool hasDisplay() const noexcept { return display != nullptr; }
    Display* getDisplay() const noexcept { return display; }

    bool openPlugin()
    {
        const auto entry = entryPoint();
        if (entry == nullptr)
            return false;

        effect = entry (&hostCallback);
        if (effect == nullptr)
            return false;

        dispatch (Vst2::effOpen);
        dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch (Vst2::effSetBlockSize, 0, 512);
        dispatch (Vst2::effMainsChanged, 0, 1);
        return true;
    }

    /** When the host asks the editor's size: before opening it, as JUCE's own host and the VST
        SDK's example do (the plug-in makes its editor for the answer), or once it is open. */
    enum class SizeAsked
    {
        first,
        afterOpening
    };

    /** The host's window, mapped, with the editor opened in it. */
    bool openEditor (SizeAsked sizeAsked = SizeAsked::first)
    {
        int width = 862, height = 645;
        if (sizeAsked == SizeAsked::first)
            askEditorSize (width, height);

        if (editorWindowKept == EditorWindow::aboveMainWindow && ! openMainWindow())
            return false;

        hostWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 40, 40, static_cast<unsigned> (width),
                                          static_cast<unsigned> (height), 0, 0, 0);
        XStoreName (display, hostWindow, "Pellin2 host");
        if (mainWindow != 0)
        {
            XSetTransientForHint (display, hostWindow, mainWindow);
            // A plug-in window stays a normal window that the user may minimise, not a dialog.
            const auto normal = XInternAtom (display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
            XChangeProperty (display, hostWindow, XInternAtom (display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                             PropModeReplace, reinterpret_cast<const unsigned char*> (&normal), 1);
        }
        XSelectInput (display, hostWindow, StructureNotifyMask);
        XMapWindow (display, hostWindow);
        XSync (display, False);

        if (! idleUntil ([this] { return isViewable (display, hostWindow); }))
            return false;

        if (dispatch (Vst2::effEditOpen, 0, 0, reinterpret_cast<void*> (hostWindow)) == 0)
            return false;

        if (sizeAsked == SizeAsked::afterOpening && askEditorSize (width, height))
        {
            XResizeWindow (display, hostWindow, static_cast<unsigned> (width), static_cast<unsigned> (height));
            XSync (display, False);
        }

        return idleUntil ([this] {
            const auto children = childrenOf (display, hostWindow);
            return ! children.empty() && isViewable (display, children.front());
        });
    }

    /** The host's window that holds the editor; 0 while the editor is closed. */
    Window getEditorWindow() const noexcept { return hostWindow; }

    /** The host's main window; 0 for a host without one. */
    Window getMainWindow() const noexcept { return mainWindow; }

    /** What a host does when the user closes its plug-in window and removes the plug-in. */
    void closeEditorAndPlugin()
    {
        closeEditor();
        closePlugin();
    }

    /** What a host does when the user closes its plug-in window. */
    void closeEditor()
    {
        if (effect == nullptr)
            return;

        dispatch (Vst2::effEditClose);
        if (hostWindow != 0)
        {
            XDestroyWindow (display, hostWindow);
            XSync (display, False);
            hostWindow = 0;
        }
    }

    /** What a host does when it removes the plug-in. */
    void closePlugin()
    {
        if (effect == nullptr)
            return;

        dispatch (Vst2::effMainsChanged, 0, 0);
        dispatch (Vst2::effClose);
        effect = nullptr;
    }

    /** The plug-in's state block, as a host saves it with its session. */
    std::vector<char> getState() { return rawvst::getState (effect); }

    void setState (std::vector<char> state) { rawvst::setState (effect, std::move (state)); }

    /** One round of a host's idle timer: effEditIdle, and the host's own X events taken. */
    void idle() { rawvst::idle (effect, display); }

    /** Calls effEditIdle as a host's idle timer does until the condition holds or the deadline
        passes; returns the condition. */
    bool idleUntil (const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        return rawvst::idleUntil (effect, display, condition, std::chrono::milliseconds (timeoutMs));
    }

    /** A click with real pointer input at a point of the host window. */
    void click (int x, int y)
    {
        const auto area = screenArea (display, hostWindow);
        clickOnScreen (area.x + x, area.y + y);
    }

    void clickOnScreen (int x, int y)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    /** A viewable top-level window of the given name, 0 when there is none. */
    Window findWindow (const std::string& name) const
    {
        for (auto w : topLevelWindows (display))
            if (isViewable (display, w) && windowName (display, w) == name)
                return w;
        return 0;
    }

    /** The viewable top-level windows of the given name: several instances title their alerts
        alike. */
    std::set<Window> windowsNamed (const std::string& name) const
    {
        std::set<Window> result;
        for (auto w : topLevelWindows (display))
            if (isViewable (display, w) && windowName (display, w) == name)
                result.insert (w);
        return result;
    }

    /** The names of the windows, for messages. */
    std::string namesOf (const std::set<Window>& windows) const
    {
        std::string names;
        for (auto w : windows)
            names += "\"" + windowName (display, w) + "\" ";
        return names;
    }

    /** The viewable unmanaged windows (menus, tooltips) on the screen. */
    std::set<Window> popups() const
    {
        std::set<Window> result;
        for (auto w : childrenOf (display, DefaultRootWindow (display)))
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes (display, w, &attributes) != 0 && attributes.override_redirect &&
                attributes.map_state == IsViewable)
                result.insert (w);
        }
        return result;
    }

    /** Opens the options menu with a click on its button; returns the menu's window or 0. */
    Window openOptionsMenu()
    {
        const auto before = popups();
        click (optionsButtonX, optionsButtonY);
        Window menu = 0;
        idleUntil ([&] {
            for (auto w : popups())
                if (before.count (w) == 0 && windowName (display, w) == "menu")
                    menu = w;
            return menu != 0;
        });
        return menu;
    }

    /** Chooses the first or the last item of an open menu with a click. */
    bool chooseMenuItem (Window menu, bool last)
    {
        // Half an item in from the menu's edge: every item is taller than 20 pixels.
        const auto area = screenArea (display, menu);
        const int x = area.x + area.width / 2, y = last ? area.y + area.height - 12 : area.y + 12;
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);

        // A menu takes no click in the first quarter second after it opened, so that the
        // release of the click that opened it chooses nothing.
        const auto openedLongEnough = Clock::now() + std::chrono::milliseconds (300);
        if (! idleUntil ([&] { return Clock::now() > openedLongEnough; }))
            return false;

        clickOnScreen (x, y);
        return true;
    }

    Vst2::VstIntPtr dispatch (int opcode, int index = 0, Vst2::VstIntPtr value = 0, void* ptr = nullptr,
                              float opt = 0.0f)
    {
        return rawvst::dispatch (effect, opcode, index, value, ptr, opt);
    }

private:
    /** The host's main window, mapped and managed by the window manager; opened once. */
    bool openMainWindow()
    {
        if (mainWindow == 0)
        {
            mainWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 800, 0, 0, 0);
            XStoreName (display, mainWindow, "Pellin2 host main window");
            XMapWindow (display, mainWindow);
            XSync (display, False);
        }

        return idleUntil ([this] { return windowmanager::stackingIndex (display, mainWindow) >= 0; });
    }

    bool askEditorSize (int& width, int& height)
    {
        Vst2::ERect* rect = nullptr;
        dispatch (Vst2::effEditGetRect, 0, 0, &rect);
        if (rect == nullptr)
            return false;
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
        return true;
    }

    Display* display;
    const EditorWindow editorWindowKept;
    Vst2::AEffect* effect = nullptr;
    Window mainWindow = 0;
    Window hostWindow = 0;
};

/** What the user leaves open in the editor when the host closes it. */
struct LeftOpen
{
    const char* what;
    /** Opens it; false when it did not open. */
    std::function<bool (Host&)> open;
    /** Where what is left open asks the user something: answers it and tells whether the answer
        did what it should. */
    std::function<bool (Host&)> answer = {};
};

void PrintTo (const LeftOpen& leftOpen, std::ostream* out) { *out << leftOpen.what; }

bool openDialogFromMenu (Host& host, const char* title, bool lastItem)
{
    const auto menu = host.openOptionsMenu();
    if (menu == 0)
        return false;
    return host.chooseMenuItem (menu, lastItem) && host.idleUntil ([&] { return host.findWindow (title) != 0; });
}

/** A state block from the host that the plug-in cannot read: the plug-in says so in an alert. */
bool showAlert (Host& host)
{
    const char xml[] = "<Program Version=";
    std::vector<char> chunk { 'V', 'C', '2', '!' };
    const auto length = static_cast<std::uint32_t> (sizeof (xml) - 1);
    for (int shift = 0; shift < 32; shift += 8)
        chunk.push_back (static_cast<char> ((length >> shift) & 0xffu));
    chunk.insert (chunk.end(), xml, xml + length);
    chunk.push_back (0);

    // Another instance's alert or question may carry the same title: the alert awaited is a new one.
    const auto before = host.windowsNamed ("Pellin2");
    host.dispatch (Vst2::effSetChunk, 0, static_cast<Vst2::VstIntPtr> (chunk.size()), chunk.data());
    return host.idleUntil ([&] {
        const auto now = host.windowsNamed ("Pellin2");
        return std::any_of (now.begin(), now.end(), [&] (Window w) { return before.count (w) == 0; });
    });
}

const LeftOpen leftOpenPreferences { "Preferences",
                                     [] (Host& host) { return openDialogFromMenu (host, "Preferences", false); } };
const LeftOpen leftOpenAbout { "About", [] (Host& host) { return openDialogFromMenu (host, "About Pellin2", true); } };
const LeftOpen leftOpenAlert { "Alert", showAlert };

/** Where the first voice's partset save button sits at the design scale, in the editor's
    coordinates: the body starts 50 units down, the voice tab lies at (2, 20) in it and the button,
    16 units square, at (466, 4) in the tab. */
constexpr int partsetSaveX = 2 + 466 + 8;
constexpr int partsetSaveY = 50 + 20 + 4 + 8;

/** The name typed into the partset name box, that of a partset the user already has. */
const char* const typedPartsetName = "half typed";

std::string partsetFile()
{
    const char* data = std::getenv ("XDG_DATA_HOME");
    return std::string (data != nullptr ? data : "") + "/Varnik/Pellin2/Partsets/Voice/" + typedPartsetName + ".xml";
}

std::string readFile (const std::string& path)
{
    std::string text;
    if (auto* file = std::fopen (path.c_str(), "rb"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
            text.append (buffer, n);
        std::fclose (file);
    }
    return text;
}

void pressKey (Display* display, KeySym keysym)
{
    XTestFakeKeyEvent (display, XKeysymToKeycode (display, keysym), True, CurrentTime);
    XTestFakeKeyEvent (display, XKeysymToKeycode (display, keysym), False, CurrentTime);
    XSync (display, False);
}

/** The partset name box, opened with the first voice's save button. */
bool openPartsetNameBox (Host& host)
{
    host.click (partsetSaveX, partsetSaveY);
    return host.idleUntil ([&] { return host.findWindow ("Save Partial Preset") != 0; });
}

/** The partset name box with a name typed in it that another partset has, and the question
    whether to replace that one above it. */
bool askToReplaceAPartset (Host& host)
{
    const auto path = partsetFile();
    std::filesystem::create_directories (std::filesystem::path (path).parent_path());
    if (auto* file = std::fopen (path.c_str(), "wb"))
    {
        std::fputs ("the user's own partset", file);
        std::fclose (file);
    }

    if (! openPartsetNameBox (host))
        return false;
    const Window box = host.findWindow ("Save Partial Preset");

    // The box takes the keyboard focus as it opens; what is typed before that goes elsewhere.
    if (! host.idleUntil ([&] { return holdsInputFocus (host.getDisplay(), box); }))
        return false;
    for (const char* c = typedPartsetName; *c != 0; ++c)
        pressKey (host.getDisplay(), *c == ' ' ? XK_space : static_cast<KeySym> (*c));
    pressKey (host.getDisplay(), XK_Return);

    return host.idleUntil ([&] { return host.findWindow ("Pellin2") != 0; });
}

/** Answers the question with Yes, which replaces the partset with one of the name typed: the
    question and the name box with its text are still there and work. */
bool replaceThePartset (Host& host)
{
    const auto question = host.findWindow ("Pellin2");
    if (question == 0)
        return false;

    // A click in the question gives it the keyboard back, which the host's other windows may have
    // taken.
    const auto area = screenArea (host.getDisplay(), question);
    host.clickOnScreen (area.x + 8, area.y + 8);
    // The window manager gives the question the focus once it has handled the click, which may
    // wait behind a closed window it has yet to let go of; a key pressed before that goes elsewhere.
    if (! host.idleUntil ([&] { return holdsInputFocus (host.getDisplay(), question); }))
        return false;
    pressKey (host.getDisplay(), XK_Return);

    return host.idleUntil ([] { return readFile (partsetFile()).find ("<Partset") != std::string::npos; });
}

const LeftOpen leftOpenQuestion { "Question", askToReplaceAPartset, replaceThePartset };

class VstPluginWindow : public ::testing::TestWithParam<LeftOpen>
{};

TEST_P (VstPluginWindow, ClosingThePluginTakesDownWhatItsEditorOpened)
{
    // The crash this guards against came in about one close in three; twenty rounds leave a
    // chance below 1 in 3000 of missing it.
    constexpr int rounds = 20;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        Host host;
        ASSERT_TRUE (host.hasDisplay());
        const auto before = host.popups();
        ASSERT_TRUE (host.openPlugin());
        ASSERT_TRUE (host.openEditor());
        ASSERT_TRUE (GetParam().open (host)) << GetParam().what << " did not open";

        host.closeEditorAndPlugin();

        // Nothing the editor opened stays on the screen once the plug-in has gone.
        for (const char* title : { "Preferences", "About Pellin2", "Pellin2", "Save Partial Preset" })
            EXPECT_EQ (host.findWindow (title), 0u) << title;
        EXPECT_EQ (host.popups(), before) << host.namesOf (host.popups());
    }
}

INSTANTIATE_TEST_SUITE_P (
    LeftOpen, VstPluginWindow,
    ::testing::Values (leftOpenPreferences, leftOpenAbout, leftOpenAlert,
                       LeftOpen { "OptionsMenu", [] (Host& host) { return host.openOptionsMenu() != 0; } }),
    [] (const ::testing::TestParamInfo<LeftOpen>& param) { return std::string (param.param.what); });

/** Holds a thread until released, so that it stays alive without doing anything. */
class Gate
{
public:
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            open = true;
        }
        condition.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        condition.wait (lock, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool open = false;
};

/** Ends the test process when a host's call has not returned in time: a host that waits for ever
    is the fault itself, and nothing can take the call back. */
class Deadline
{
public:
    Deadline (const char* call, std::chrono::seconds limit)
        : watcher ([this, call, limit] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! condition.wait_for (lock, limit, [this] { return returned; }))
              {
                  std::fprintf (stderr, "%s did not return within %d s: the host hangs\n", call,
                                static_cast<int> (limit.count()));
                  std::fflush (stderr);
                  std::_Exit (EXIT_FAILURE);
              }
          })
    {}

    ~Deadline()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            returned = true;
        }
        condition.notify_all();
        watcher.join();
    }

    Deadline (const Deadline&) = delete;
    Deadline& operator= (const Deadline&) = delete;

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool returned = false;
    std::thread watcher;
};

class VstEditorOnHostThread : public ::testing::TestWithParam<LeftOpen>
{};

// A host that drives the editor from an event-loop thread of its own (opening, idling and closing
// it there, and idling no editor once it is closed) and that removes the plug-in from its GUI
// thread, as Ardour does.
TEST_P (VstEditorOnHostThread, ClosingTheEditorWithAWindowOpenLetsThePluginGo)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        Host host;
        ASSERT_TRUE (host.hasDisplay());
        const auto before = host.popups();
        ASSERT_TRUE (host.openPlugin());

        std::promise<bool> opened;
        Gate keepAlive;
        std::thread eventLoop ([&] {
            const bool ok = host.openEditor() && GetParam().open (host);
            host.closeEditor();
            opened.set_value (ok);
            keepAlive.wait();
        });

        const bool ok = opened.get_future().get();
        {
            const Deadline deadline ("effClose", std::chrono::seconds (30));
            host.closePlugin();
        }
        keepAlive.release();
        eventLoop.join();

        EXPECT_TRUE (ok) << GetParam().what << " did not open";
        for (const char* title : { "Preferences", "About Pellin2", "Pellin2", "Save Partial Preset" })
            EXPECT_EQ (host.findWindow (title), 0u) << title;
        EXPECT_EQ (host.popups(), before) << host.namesOf (host.popups());
    }
}

INSTANTIATE_TEST_SUITE_P (LeftOpen, VstEditorOnHostThread,
                          ::testing::Values (leftOpenPreferences, leftOpenAbout, leftOpenAlert, leftOpenQuestion,
                                             LeftOpen { "None", [] (Host&) { return true; } }),
                          [] (const ::testing::TestParamInfo<LeftOpen>& param) {
                              return std::string (param.param.what);
                          });

/** A host's event-loop thread: it runs what it is given and, between times, idles the editors it
    was told to, as a host's idle timer does. */
class EditorLoop
{
public:
    EditorLoop() : thread ([this] { loop(); }) {}

    ~EditorLoop()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        condition.notify_all();
        thread.join();
    }

    EditorLoop (const EditorLoop&) = delete;
    EditorLoop& operator= (const EditorLoop&) = delete;

    /** Runs job on the loop thread and returns what it returned. */
    bool run (std::function<bool()> job)
    {
        std::packaged_task<bool()> task (std::move (job));
        auto result = task.get_future();
        {
            const std::lock_guard<std::mutex> lock (mutex);
            jobs.push_back (std::move (task));
        }
        condition.notify_all();
        return result.get();
    }

    void idle (Host& host)
    {
        run ([&] {
            idled.push_back (&host);
            return true;
        });
    }

    /** The host stops idling an editor before it removes the instance from another thread. */
    void stopIdling (Host& host)
    {
        run ([&] {
            idled.erase (std::remove (idled.begin(), idled.end(), &host), idled.end());
            return true;
        });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! stopping)
        {
            while (! jobs.empty())
            {
                auto job = std::move (jobs.front());
                jobs.pop_front();
                lock.unlock();
                job();
                lock.lock();
            }

            lock.unlock();
            for (auto* host : idled)
                host->idle();
            lock.lock();

            condition.wait_for (lock, std::chrono::milliseconds (10), [this] { return stopping || ! jobs.empty(); });
        }
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::deque<std::packaged_task<bool()>> jobs;
    // Touched by the loop thread only.
    std::vector<Host*> idled;
    bool stopping = false;
    std::thread thread;
};

/** The thread a host removes an instance on while another thread idles the editors. */
enum class RemovedOn
{
    loopThread,
    guiThread
};

// Three instances in one host with their editors driven from its event-loop thread, and a window
// left open in two of them: removing the third, whose editor is still open, with no effEditClose
// first, from that thread or from the host's GUI thread as Ardour does, leaves the other two's
// windows open.
TEST_P (VstEditorOnHostThread, RemovingAnotherInstanceWithItsEditorOpenLeavesTheseWindows)
{
    const std::map<std::string, const char*> titles { { "Preferences", "Preferences" },
                                                      { "About", "About Pellin2" },
                                                      { "Alert", "Pellin2" },
                                                      { "Question", "Pellin2" },
                                                      { "None", "" } };
    const std::string title = titles.at (GetParam().what);

    for (const auto removedOn : { RemovedOn::loopThread, RemovedOn::guiThread })
    {
        SCOPED_TRACE (removedOn == RemovedOn::loopThread ? "removed on the loop thread" : "removed on the GUI thread");
        Host a, b, c;
        ASSERT_TRUE (a.hasDisplay() && b.hasDisplay() && c.hasDisplay());
        ASSERT_TRUE (a.openPlugin() && b.openPlugin() && c.openPlugin());

        EditorLoop loop;
        std::set<Window> bWindows, cAlerts;
        // B's editor opens last, on top, where the click that opens its window lands.
        const bool opened = loop.run ([&] {
            if (! (a.openEditor() && c.openEditor() && b.openEditor() && GetParam().open (b)))
                return false;
            bWindows = title.empty() ? std::set<Window> {} : b.windowsNamed (title);
            const auto before = c.windowsNamed ("Pellin2");
            if (! showAlert (c))
                return false;
            for (auto w : c.windowsNamed ("Pellin2"))
                if (before.count (w) == 0)
                    cAlerts.insert (w);
            return true;
        });
        ASSERT_TRUE (opened) << GetParam().what << " or C's alert did not open";
        ASSERT_EQ (cAlerts.size(), 1u);
        for (auto* host : { &a, &b, &c })
            loop.idle (*host);

        loop.stopIdling (a);
        {
            const Deadline deadline ("effClose", std::chrono::seconds (30));
            if (removedOn == RemovedOn::loopThread)
            {
                loop.run ([&] {
                    a.closePlugin();
                    return true;
                });
            }
            else
            {
                a.closePlugin();
            }
        }

        // Long enough for a cancelled window to have been hidden and deleted by the modal manager.
        loop.run ([&] {
            const auto until = Clock::now() + std::chrono::milliseconds (600);
            return b.idleUntil ([&] { return Clock::now() > until; });
        });

        loop.run ([&] {
            const auto bLeft = title.empty() ? std::set<Window> {} : b.windowsNamed (title);
            for (auto w : bWindows)
                EXPECT_EQ (bLeft.count (w), 1u) << "B's " << GetParam().what;
            const auto cLeft = c.windowsNamed ("Pellin2");
            for (auto w : cAlerts)
                EXPECT_EQ (cLeft.count (w), 1u) << "C's alert";

            // C's alert, the topmost modal window of the process, goes with C's editor; B's
            // question then takes its answer.
            c.closeEditor();
            if (GetParam().answer)
            {
                EXPECT_TRUE (GetParam().answer (b)) << "B's " << GetParam().what;
            }

            b.closeEditor();
            return true;
        });
        loop.stopIdling (b);
        loop.stopIdling (c);

        const Deadline deadline ("effClose", std::chrono::seconds (30));
        b.closePlugin();
        c.closePlugin();
    }
}

/** What the host does to the other instance while one has a window open. */
struct HostAction
{
    const char* what;
    std::function<void (Host&)> act;
};

void PrintTo (const HostAction& action, std::ostream* out) { *out << action.what; }

class VstTwoInstances : public ::testing::TestWithParam<std::tuple<LeftOpen, HostAction>>
{};

TEST_P (VstTwoInstances, AHostCallOnOneInstanceLeavesTheOthersWindowsOpen)
{
    const auto& [leftOpen, action] = GetParam();
    const std::map<std::string, const char*> titles { { "Preferences", "Preferences" },
                                                      { "About", "About Pellin2" },
                                                      { "Alert", "Pellin2" },
                                                      { "Question", "Pellin2" } };
    const char* title = titles.at (leftOpen.what);

    Host a, b;
    ASSERT_TRUE (a.hasDisplay() && b.hasDisplay());
    ASSERT_TRUE (a.openPlugin() && a.openEditor());
    ASSERT_TRUE (b.openPlugin() && b.openEditor());
    ASSERT_TRUE (leftOpen.open (b)) << leftOpen.what << " did not open";
    const auto window = b.findWindow (title);

    action.act (a);

    // Long enough for a cancelled dialog to have been hidden and deleted by the modal manager.
    const auto until = Clock::now() + std::chrono::milliseconds (600);
    b.idleUntil ([&] { return Clock::now() > until; });
    EXPECT_EQ (b.findWindow (title), window) << "B's " << leftOpen.what << " after A's " << action.what;
    if (leftOpen.answer)
    {
        EXPECT_TRUE (leftOpen.answer (b)) << "B's " << leftOpen.what << " after A's " << action.what;
    }

    b.closeEditorAndPlugin();
    a.closeEditorAndPlugin();
    EXPECT_EQ (a.findWindow (title), 0u);
}

INSTANTIATE_TEST_SUITE_P (
    LeftOpen, VstTwoInstances,
    ::testing::Combine (
        ::testing::Values (leftOpenPreferences, leftOpenAbout, leftOpenAlert, leftOpenQuestion),
        ::testing::Values (HostAction { "EditorClosed", [] (Host& host) { host.closeEditor(); } },
                           HostAction { "EditorReopenedSizeFirst",
                                        [] (Host& host) {
                                            host.closeEditor();
                                            EXPECT_TRUE (host.openEditor (Host::SizeAsked::first));
                                        } },
                           HostAction { "EditorReopenedSizeAfter",
                                        [] (Host& host) {
                                            host.closeEditor();
                                            EXPECT_TRUE (host.openEditor (Host::SizeAsked::afterOpening));
                                        } },
                           HostAction { "RemovedWithEditorOpen", [] (Host& host) { host.closePlugin(); } },
                           HostAction { "StateSet",
                                        [] (Host& host) {
                                            host.setState (host.getState());
                                            const auto until = Clock::now() + std::chrono::milliseconds (300);
                                            host.idleUntil ([&] { return Clock::now() > until; });
                                        } })),
    [] (const ::testing::TestParamInfo<std::tuple<LeftOpen, HostAction>>& param) {
        return std::string (std::get<0> (param.param).what) + "_" + std::get<1> (param.param).what;
    });
/** The editor in a host that keeps its window above the host's main window, as Ardour does, and
    the parameter's windows opened in it. */
class VstDialogAboveHost : public ::testing::TestWithParam<LeftOpen>
{
protected:
    static constexpr int deadlineMs = 30000;

    void SetUp() override
    {
        opened = openAboveHost();
        ASSERT_FALSE (opened.empty());
        display = host.getDisplay();
        editorWindow = host.getEditorWindow();
    }

    void TearDown() override { host.closeEditorAndPlugin(); }

    Host host { Host::EditorWindow::aboveMainWindow };
    /** Each window the parameter opened, with its title. */
    std::vector<std::pair<const char*, Window>> opened;
    Display* display = nullptr;
    Window editorWindow = 0;

private:
    /** Opens the editor and the parameter's windows; returns each with its title once the window
        manager has taken them all in. */
    std::vector<std::pair<const char*, Window>> openAboveHost()
    {
        const std::map<std::string, std::vector<const char*>> titles { { "Preferences", { "Preferences" } },
                                                                       { "About", { "About Pellin2" } },
                                                                       { "Alert", { "Pellin2" } },
                                                                       { "NameBox", { "Save Partial Preset" } },
                                                                       { "Question",
                                                                         { "Save Partial Preset", "Pellin2" } } };

        std::vector<std::pair<const char*, Window>> windows;
        if (! host.hasDisplay() || ! host.openPlugin() || ! host.openEditor())
        {
            ADD_FAILURE() << "the host did not open the editor";
            return windows;
        }

        auto* hostDisplay = host.getDisplay();
        const auto editorsWindow = host.getEditorWindow();
        // The editor's window takes the focus as it opens after the main window; a click before
        // that may open a menu that the focus change then closes.
        if (! host.idleUntil ([&] { return windowmanager::activeWindow (hostDisplay) == editorsWindow; }, deadlineMs))
        {
            ADD_FAILURE() << "the editor's window never became active";
            return windows;
        }

        if (! GetParam().open (host))
        {
            ADD_FAILURE() << GetParam().what << " did not open";
            return windows;
        }

        for (const char* title : titles.at (GetParam().what))
        {
            const auto window = host.findWindow (title);
            if (window == 0)
            {
                ADD_FAILURE() << title << " is not on the screen";
                return {};
            }
            windows.emplace_back (title, window);
        }

        if (! host.idleUntil (
                [&] {
                    return std::all_of (windows.begin(), windows.end(), [&] (const auto& w) {
                        return windowmanager::stackingIndex (hostDisplay, w.second) >= 0;
                    });
                },
                deadlineMs))
        {
            ADD_FAILURE() << "the window manager took in no " << GetParam().what;
            return {};
        }

        return windows;
    }
};

// A host that keeps the editor's window above its main window, as Ardour does, and raises the main
// window when the user clicks into it: each window the editor opened stays above the editor's
// window, whose user it blocks, and goes with it when the host minimises it.
TEST_P (VstDialogAboveHost, ActivatingTheHostsMainWindowKeepsTheEditorsWindowsAboveTheEditor)
{
    const auto mainWindow = host.getMainWindow();

    // Another window of the host's comes on top of them all, as a mixer strip's would: the main
    // window's rise above it shows that the window manager has raised the main window. It goes
    // with the host's connection.
    const auto other = XCreateSimpleWindow (display, DefaultRootWindow (display), 300, 300, 200, 200, 0, 0, 0);
    XStoreName (display, other, "Pellin2 host mixer");
    XMapWindow (display, other);
    XSync (display, False);
    ASSERT_TRUE (host.idleUntil ([&] { return windowmanager::stackingIndex (display, other) >= 0; }, deadlineMs));
    windowmanager::activate (display, other);
    ASSERT_TRUE (host.idleUntil (
        [&] {
            const auto order = windowmanager::stackingOrder (display);
            return ! order.empty() && order.back() == other;
        },
        deadlineMs));

    windowmanager::activate (display, mainWindow);
    ASSERT_TRUE (host.idleUntil (
        [&] {
            return windowmanager::stackingIndex (display, mainWindow) > windowmanager::stackingIndex (display, other);
        },
        deadlineMs))
        << "the window manager did not raise the main window";

    const auto mainAt = windowmanager::stackingIndex (display, mainWindow);
    const auto editorAt = windowmanager::stackingIndex (display, editorWindow);
    ASSERT_GE (mainAt, 0);
    EXPECT_GT (editorAt, mainAt) << "the host's own editor window";
    for (const auto& [title, window] : opened)
        EXPECT_GT (windowmanager::stackingIndex (display, window), editorAt) << title << " below the editor's window";

    // Minimised, a modal window is no longer showing, and JUCE may end its modal state at its next
    // configure event; either way it has left the screen with the editor's window.
    windowmanager::minimise (display, editorWindow);
    ASSERT_TRUE (host.idleUntil ([&] { return windowmanager::isMinimised (display, editorWindow); }, deadlineMs));
    for (const auto& [title, window] : opened)
    {
        const auto w = window;
        EXPECT_TRUE (host.idleUntil ([&] { return ! windowmanager::isOnScreen (display, w); }, deadlineMs))
            << title << " stays on the screen without the editor";
    }
}

// A host that hides its plug-in window without minimising it (withdraws it, as a toolkit's hide
// does) takes the editor's windows off the screen with it. Shown again, the window brings them
// back above it, still open: nothing the user was asked or typed there is lost.
TEST_P (VstDialogAboveHost, HidingTheHostsWindowTakesTheEditorsWindowsWithItUntilItShowsAgain)
{
    XWithdrawWindow (display, editorWindow, DefaultScreen (display));
    XSync (display, False);
    ASSERT_TRUE (host.idleUntil ([&] { return windowmanager::stackingIndex (display, editorWindow) < 0; }, deadlineMs))
        << "the window manager kept the hidden window";
    for (const auto& [title, window] : opened)
    {
        const auto w = window;
        EXPECT_TRUE (host.idleUntil ([&] { return ! windowmanager::isOnScreen (display, w); }, deadlineMs))
            << title << " stays on the screen without the editor";
    }

    XMapWindow (display, editorWindow);
    XSync (display, False);
    ASSERT_TRUE (host.idleUntil ([&] { return windowmanager::stackingIndex (display, editorWindow) >= 0; }, deadlineMs))
        << "the window manager did not take the window in again";
    for (const auto& [title, window] : opened)
    {
        const auto w = window;
        EXPECT_TRUE (host.idleUntil (
            [&] {
                return windowmanager::isOnScreen (display, w) &&
                    windowmanager::stackingIndex (display, w) > windowmanager::stackingIndex (display, editorWindow);
            },
            deadlineMs))
            << title << " did not come back above the editor's window";
    }
}

INSTANTIATE_TEST_SUITE_P (LeftOpen, VstDialogAboveHost,
                          ::testing::Values (leftOpenPreferences, leftOpenAbout, leftOpenAlert,
                                             LeftOpen { "NameBox", openPartsetNameBox }, leftOpenQuestion),
                          [] (const ::testing::TestParamInfo<LeftOpen>& param) {
                              return std::string (param.param.what);
                          });
/** Whether the point (x, y) on the screen lies in window. */
bool covers (Display* display, Window window, int x, int y)
{
    const auto area = screenArea (display, window);
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// Two instances with a window open in each, the second's an alert on top of the process's one
// stack of modal windows. A click into the first's editor, which that stack blocks, brings the
// alert forward, above the other editor's window, and leaves each window above its editor's
// window. Once more after both instances have gone, when the plug-in's windowing starts anew.
TEST (VstBlockedEditor, AClickIntoItBringsTheAlertThatBlocksItAboveTheOtherEditorsWindow)
{
    constexpr int deadlineMs = 30000;

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        Host b, c;
        ASSERT_TRUE (b.hasDisplay() && c.hasDisplay());
        ASSERT_TRUE (c.openPlugin() && c.openEditor());
        ASSERT_TRUE (b.openPlugin() && b.openEditor());
        ASSERT_TRUE (leftOpenPreferences.open (b)) << "B's Preferences did not open";
        const auto preferences = b.findWindow ("Preferences");
        ASSERT_TRUE (showAlert (c)) << "C's alert did not open";
        const auto alert = c.findWindow ("Pellin2");

        auto* display = b.getDisplay();
        const auto bWindow = b.getEditorWindow();
        const auto cWindow = c.getEditorWindow();
        ASSERT_TRUE (b.idleUntil (
            [&] {
                for (auto w : { bWindow, cWindow, preferences, alert })
                    if (windowmanager::stackingIndex (display, w) < 0)
                        return false;
                return true;
            },
            deadlineMs))
            << "the window manager took in no alert or Preferences";

        // B's host raises its window above C's, as a host does for the plug-in window the user
        // picks; B's Preferences go with it.
        XRaiseWindow (display, bWindow);
        XSync (display, False);
        ASSERT_TRUE (b.idleUntil (
            [&] {
                return windowmanager::stackingIndex (display, bWindow) > windowmanager::stackingIndex (display, alert);
            },
            deadlineMs))
            << "the window manager did not raise B's window";

        // A point of B's editor that its Preferences leave free.
        const auto area = screenArea (display, bWindow);
        const int x = area.x + 4, y = area.y + area.height - 4;
        ASSERT_FALSE (covers (display, preferences, x, y));
        b.clickOnScreen (x, y);

        // The plug-in activates the alert as it handles the click, with whatever else it asks of
        // the window manager; two answers from the window manager in a row, each awaited, follow
        // everything it was asked before the first.
        ASSERT_TRUE (b.idleUntil ([&] { return windowmanager::activeWindow (display) == alert; }, deadlineMs))
            << "the click did not bring C's alert forward";
        for (int i = 0; i < 2; ++i)
        {
            const windowmanager::Barrier barrier (display);
            ASSERT_TRUE (b.idleUntil ([&] { return barrier.passed(); }, deadlineMs));
        }

        const auto alertAt = windowmanager::stackingIndex (display, alert);
        EXPECT_GT (alertAt, windowmanager::stackingIndex (display, bWindow)) << "C's alert below B's window";
        EXPECT_GT (alertAt, windowmanager::stackingIndex (display, cWindow)) << "C's alert below C's window";
        EXPECT_GT (windowmanager::stackingIndex (display, preferences), windowmanager::stackingIndex (display, bWindow))
            << "B's Preferences below B's window";
    }
}
} // namespace

namespace
{
Bool dropError (Display*, XErrorEvent*, xError*) { return False; }

/** Drops the errors of display before they reach the process's error handler. The test's host
    looks at windows of the window manager's and the plug-in's that may go as it looks: that host's
    own errors must not end it, only the plug-in's. */
void keepErrorsTo (Display* display)
{
    for (int code = 1; code <= 255; ++code)
        XESetWireToError (display, code, dropError);
}

/** Set for a test process started by its own test to play the host: it then runs the host's part
    of the test on the display in DISPLAY. */
constexpr const char* asHostVariable = "PELLIN_TEST_AS_HOST";

/** Runs the current test again in a process of its own that plays the host on display, with the
    given further environment variables ("NAME=value"), and returns how it ended: "0" when it
    passed, else what ended it. Its output goes where this process's does. */
std::string runAsHost (const std::string& display, const std::vector<std::string>& moreVariables = {})
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string ("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> args { "/proc/self/exe", filter };

    // The display CTest allotted this process stays this process's own.
    std::vector<std::string> variables { "DISPLAY=" + display, std::string (asHostVariable) + "=1",
                                         "CTEST_RESOURCE_GROUP_0_DISPLAYS=" };
    variables.insert (variables.end(), moreVariables.begin(), moreVariables.end());
    for (auto** v = environ; *v != nullptr; ++v)
    {
        const std::string variable (*v);
        const auto name = variable.substr (0, variable.find ('=') + 1);
        if (std::none_of (variables.begin(), variables.end(),
                          [&] (const std::string& own) { return own.compare (0, name.size(), name) == 0; }))
            variables.push_back (variable);
    }

    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& v : variables)
        envp.push_back (v.data());
    envp.push_back (nullptr);

    std::fflush (stdout);
    std::fflush (stderr);
    pid_t pid = 0;
    if (posix_spawn (&pid, argv.front(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return "no process could be started";

    // Each cycle waits for the window manager, which a loaded machine may keep for seconds.
    const auto deadline = Clock::now() + std::chrono::minutes (10);
    int status = 0;
    while (waitpid (pid, &status, WNOHANG) == 0)
    {
        if (Clock::now() > deadline)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            return "did not end in time";
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    if (WIFSIGNALED (status))
        return "signal " + std::to_string (WTERMSIG (status));
    return std::to_string (WEXITSTATUS (status));
}

/** The title of the window a LeftOpen opens. */
const char* titleOf (const LeftOpen& leftOpen)
{
    const std::map<std::string, const char*> titles { { "Preferences", "Preferences" },
                                                      { "About", "About Pellin2" },
                                                      { "Alert", "Pellin2" } };
    return titles.at (leftOpen.what);
}

class VstHostWithXlibsHandler : public ::testing::TestWithParam<std::tuple<LeftOpen, const char*>>
{
protected:
    /** Ardour's host died within 22 cycles in every run, a host that kept Xlib's default handler
        within 21. */
    static constexpr int cycles = 40;

    /** The host's part: hides and shows its window holding the editor, with the parameter's
        window open, each step once the window manager and the editor have carried out the last. */
    void hideAndShow()
    {
        // Xlib's default handler, which a host that sets none keeps, ends the process on any
        // error; GDK's, which hosts built on GTK have, does too.
        XSetErrorHandler (nullptr);

        const auto& leftOpen = std::get<0> (GetParam());
        Host host;
        ASSERT_TRUE (host.hasDisplay());
        keepErrorsTo (host.getDisplay());
        ASSERT_TRUE (host.openPlugin() && host.openEditor());
        ASSERT_TRUE (leftOpen.open (host)) << leftOpen.what << " did not open";

        auto* display = host.getDisplay();
        const auto editorWindow = host.getEditorWindow();
        const auto opened = host.findWindow (titleOf (leftOpen));
        ASSERT_NE (opened, 0u);

        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            SCOPED_TRACE (cycle);
            XWithdrawWindow (display, editorWindow, DefaultScreen (display));
            XSync (display, False);
            ASSERT_TRUE (host.idleUntil ([&] {
                return ! windowmanager::isOnScreen (display, editorWindow) &&
                    ! windowmanager::isOnScreen (display, opened);
            })) << leftOpen.what
                << " stays on the screen";

            XMapWindow (display, editorWindow);
            XSync (display, False);
            ASSERT_TRUE (host.idleUntil ([&] {
                return windowmanager::isOnScreen (display, editorWindow) && windowmanager::isOnScreen (display, opened);
            })) << leftOpen.what
                << " did not come back";
        }

        EXPECT_EQ (host.findWindow (titleOf (leftOpen)), opened) << leftOpen.what << " did not stay open";
        host.closeEditorAndPlugin();
    }
};

// A host that keeps Xlib's default error handler hides its window holding the editor and shows it
// again (withdraws and maps it, as a toolkit's hide and show do), quickly and many times, with one
// of the editor's windows open. The window manager destroys the frames of the editor's windows as
// they leave the screen and makes new ones as they come back; the editor's requests that name the
// frames it knew must not end the host.
TEST_P (VstHostWithXlibsHandler, HidingAndShowingTheEditorsWindowLeavesTheHostRunning)
{
    if (std::getenv (asHostVariable) != nullptr)
    {
        hideAndShow();
        return;
    }

    desktoptest::VirtualDesktop desktop (std::get<1> (GetParam()), 1280, 1024);
    ASSERT_TRUE (desktop.isReady()) << desktop.getProblem();
    EXPECT_EQ (runAsHost (desktop.getName()), "0") << "the host's end (its output above)";
}

INSTANTIATE_TEST_SUITE_P (LeftOpen, VstHostWithXlibsHandler,
                          ::testing::Combine (::testing::Values (leftOpenPreferences, leftOpenAbout, leftOpenAlert),
                                              ::testing::Values ("openbox", "xfwm4")),
                          [] (const ::testing::TestParamInfo<std::tuple<LeftOpen, const char*>>& param) {
                              return std::string (std::get<0> (param.param).what) + "_" + std::get<1> (param.param);
                          });
} // namespace

namespace
{
class VstDialogOverMinimisedHost : public ::testing::TestWithParam<const char*>
{
protected:
    /** The host's part: minimises its window holding the editor with Preferences open, then
        restores it as a taskbar or wmctrl does, each step once the window manager has carried it
        out. */
    void minimiseAndRestore()
    {
        Host host;
        ASSERT_TRUE (host.hasDisplay());
        ASSERT_TRUE (host.openPlugin() && host.openEditor());
        auto* display = host.getDisplay();
        const auto editorWindow = host.getEditorWindow();
        // A click before the window manager activated the editor's window may open a menu that the
        // activation then closes.
        ASSERT_TRUE (host.idleUntil ([&] { return windowmanager::activeWindow (display) == editorWindow; }));
        ASSERT_TRUE (leftOpenPreferences.open (host)) << "Preferences did not open";
        const auto preferences = host.findWindow ("Preferences");
        ASSERT_NE (preferences, 0u);
        ASSERT_TRUE (host.idleUntil ([&] { return windowmanager::stackingIndex (display, preferences) >= 0; }))
            << "the window manager took in no Preferences";

        windowmanager::minimise (display, editorWindow);
        ASSERT_TRUE (host.idleUntil ([&] {
            return windowmanager::isMinimised (display, editorWindow) &&
                ! windowmanager::isOnScreen (display, preferences);
        })) << "the window manager did not minimise the window with its Preferences";

        windowmanager::activate (display, editorWindow);
        ASSERT_TRUE (host.idleUntil ([&] { return windowmanager::isOnScreen (display, editorWindow); }))
            << "the window manager did not restore the window";

        // The same X window: one JUCE made anew would have lost what the user typed in it.
        EXPECT_TRUE (host.idleUntil ([&] { return windowmanager::isOnScreen (display, preferences); }))
            << "Preferences did not come back with the editor's window";
        EXPECT_EQ (host.findWindow ("Preferences"), preferences);
        host.closeEditorAndPlugin();
    }
};

// A host minimises its window holding the editor, with the editor's Preferences open, and restores
// it: the window manager takes the Preferences off the screen with the window and brings them
// back, still open, under each window manager.
TEST_P (VstDialogOverMinimisedHost, MinimisingAndRestoringTheHostsWindowLeavesItsDialogOpen)
{
    if (std::getenv (asHostVariable) != nullptr)
    {
        minimiseAndRestore();
        return;
    }

    desktoptest::VirtualDesktop desktop (GetParam(), 1280, 1024);
    ASSERT_TRUE (desktop.isReady()) << desktop.getProblem();
    EXPECT_EQ (runAsHost (desktop.getName()), "0") << "the host's end (its output above)";
}

INSTANTIATE_TEST_SUITE_P (WindowManagers, VstDialogOverMinimisedHost,
                          ::testing::Values ("openbox", "fluxbox", "icewm", "metacity", "xfwm4"),
                          [] (const ::testing::TestParamInfo<const char*>& param) {
                              return std::string (param.param);
                          });
} // namespace

namespace
{
/** An X server as a host may meet it. */
struct XServer
{
    const char* name;
    /** The window manager on the screen; empty for none, as on a test rig's server or a kiosk. */
    const char* windowManager;
    /** Whether the host runs in an IPC namespace of its own, as a DAW in a container does: the
        server then attaches none of the shared memory the host's process makes, as over a remote
        connection. */
    bool sharedMemoryOutOfReach;
    /** Whether the editor is to draw through OpenGL, which the server's own software renderer
        serves on a virtual screen, with shared memory where it takes it. */
    bool openGL;
    /** Whether the server speaks no GLX, as some remote and virtual screens do: the editor's own
        renderer then draws although OpenGL was chosen. */
    bool noOpenGLOnServer = false;
};

void PrintTo (const XServer& server, std::ostream* os) { *os << server.name; }

const XServer sharedMemoryOutOfReach { "SharedMemoryOutOfReach", "openbox", true, false };
const XServer sharedMemoryOutOfReachOpenGL { "SharedMemoryOutOfReach_OpenGL", "openbox", true, true };
const XServer noWindowManager { "NoWindowManager", "", false, false };
const XServer noWindowManagerOpenGL { "NoWindowManager_OpenGL", "", false, true };
const XServer neither { "NoWindowManagerNorSharedMemory", "", true, false };
const XServer noOpenGLOnServer { "NoOpenGLOnTheServer_OpenGL", "openbox", false, true, true };

std::atomic<int> hostsErrors { 0 };

int countHostsError (Display*, XErrorEvent*)
{
    ++hostsErrors;
    return 0;
}

/** Whether an error on the host's connection, and on one the host opens now, reaches the host's
    own handler, as the host counts on. */
bool hostsErrorsReachItsHandler (Display* display)
{
    const std::unique_ptr<Display, decltype (&XCloseDisplay)> openedNow { XOpenDisplay (nullptr), &XCloseDisplay };
    if (openedNow == nullptr)
        return false;

    const auto previous = XSetErrorHandler (countHostsError);
    hostsErrors = 0;

    for (auto* connection : { display, openedNow.get() })
    {
        const auto gone = XCreateSimpleWindow (connection, DefaultRootWindow (connection), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow (connection, gone);
        XUnmapWindow (connection, gone);
        XSync (connection, False);
    }

    XSetErrorHandler (previous);
    return hostsErrors == 2;
}

/** How many pixel values a sample of every other pixel of the window holds: one for a window that
    shows nothing. Looked at over a connection whose errors are kept to it, as the window may go. */
std::size_t coloursIn (Display* display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return 0;

    auto* image = XGetImage (display, window, 0, 0, static_cast<unsigned> (attributes.width),
                             static_cast<unsigned> (attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;

    std::set<unsigned long> colours;
    for (int y = 0; y < attributes.height; y += 2)
        for (int x = 0; x < attributes.width; x += 2)
            colours.insert (XGetPixel (image, x, y));

    XDestroyImage (image);
    return colours.size();
}

/** Xlib's default error handler for the process while it lives; the one before comes back
    after. */
class XlibsDefaultHandler
{
public:
    XlibsDefaultHandler() : previous (XSetErrorHandler (nullptr)) {}
    ~XlibsDefaultHandler() { XSetErrorHandler (previous); }

    XlibsDefaultHandler (const XlibsDefaultHandler&) = delete;
    XlibsDefaultHandler& operator= (const XlibsDefaultHandler&) = delete;

private:
    XErrorHandler previous;
};

class VstHostOnAnyXServer : public ::testing::TestWithParam<XServer>
{
protected:
    /** Hosts started at once, each a process that loads the plug-in anew. */
    static constexpr int hosts = 6;

    /** Far more than the editor's picture, antialiased text and all, can fail to reach. */
    static constexpr std::size_t coloursOfADrawnEditor = 16;

    /** The host's part: an instance with its editor, closed, then another one, as a host opens a
        session and the user replaces the plug-in. Every error of the plug-in ends the host. */
    void openTwoInstancesInTurn()
    {
        // Xlib's default handler, which a host that sets none keeps, ends the process on any
        // error; GDK's, which hosts built on GTK have, does too. The test program's own JUCE, not
        // the plug-in's, opens a display of its own as the program ends, and meets the same
        // server: its handler is put back for that.
        const XlibsDefaultHandler defaultHandler;

        if (GetParam().sharedMemoryOutOfReach)
        {
            ASSERT_EQ (::unshare (CLONE_NEWIPC), 0) << std::strerror (errno);
        }

        const std::unique_ptr<Display, decltype (&XCloseDisplay)> look { XOpenDisplay (nullptr), &XCloseDisplay };
        ASSERT_NE (look, nullptr);
        keepErrorsTo (look.get());

        if (GetParam().openGL)
        {
            // Where the editor takes its renderer from as it opens.
            auto settings = settings::openSettingsFile();
            ASSERT_NE (settings, nullptr);
            settings->setValue ("GfxEngine", "OpenGL Renderer");
            ASSERT_TRUE (settings->saveIfNeeded());
        }

        for (int instance = 1; instance <= 2; ++instance)
        {
            SCOPED_TRACE (instance);
            Host host;
            ASSERT_TRUE (host.hasDisplay());
            ASSERT_TRUE (host.openPlugin()) << "the plug-in did not open";
            ASSERT_TRUE (host.openEditor()) << "the editor did not open";

            const auto children = childrenOf (host.getDisplay(), host.getEditorWindow());
            ASSERT_FALSE (children.empty());
            const auto editor = children.front();
            std::size_t colours = 0;
            const auto drawn = [&] { return (colours = coloursIn (look.get(), editor)) >= coloursOfADrawnEditor; };
            EXPECT_TRUE (host.idleUntil (drawn)) << "the editor shows " << colours << " colours";

            EXPECT_TRUE (hostsErrorsReachItsHandler (host.getDisplay())) << "with the plug-in open";
            host.closeEditorAndPlugin();
            EXPECT_TRUE (hostsErrorsReachItsHandler (host.getDisplay())) << "with the plug-in closed";
        }

        if (GetParam().openGL)
        {
            auto settings = settings::openSettingsFile();
            ASSERT_NE (settings, nullptr);
            EXPECT_EQ (settings->getValue ("GfxEngine"), "OpenGL Renderer") << "the choice of OpenGL was not kept";
        }
    }
};

// Hosts that keep Xlib's default error handler load the plug-in on an X server that cannot attach
// the shared memory of the host's process, that has no window manager, or that speaks no OpenGL,
// and open its editor: no request the plug-in makes on its display, from the moment its display
// opens, may end the host; the editor draws all the same, with its own renderer or through OpenGL
// where the server has it; the host's own errors still reach its handler.
TEST_P (VstHostOnAnyXServer, OpeningThePluginAndItsEditorLeavesTheHostRunningAndTheEditorDraws)
{
    if (std::getenv (asHostVariable) != nullptr)
    {
        openTwoInstancesInTurn();
        return;
    }

    const auto serverArguments =
        GetParam().noOpenGLOnServer ? std::vector<std::string> { "-extension", "GLX" } : std::vector<std::string> {};
    desktoptest::VirtualDesktop desktop (GetParam().windowManager, 1280, 1024, 1, serverArguments);
    ASSERT_TRUE (desktop.isReady()) << desktop.getProblem();

    std::vector<std::string> variables;
    if (*GetParam().windowManager == '\0')
        variables.push_back ("PELLIN_TEST_BARE_SCREEN=1");

    // At once: each host is a process of its own that loads the plug-in anew.
    std::vector<std::future<std::string>> ends;
    for (int h = 0; h < hosts; ++h)
        ends.push_back (std::async (std::launch::async, [&] { return runAsHost (desktop.getName(), variables); }));

    for (int h = 0; h < hosts; ++h)
        EXPECT_EQ (ends[static_cast<std::size_t> (h)].get(), "0") << "host " << h << "'s end (its output above)";
}

INSTANTIATE_TEST_SUITE_P (XServers, VstHostOnAnyXServer,
                          ::testing::Values (sharedMemoryOutOfReach, sharedMemoryOutOfReachOpenGL, noWindowManager,
                                             noWindowManagerOpenGL, neither, noOpenGLOnServer),
                          [] (const ::testing::TestParamInfo<XServer>& param) {
                              return std::string (param.param.name);
                          });
} // namespace

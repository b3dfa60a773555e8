#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Xlib's own header stays out: its macros meet names of GoogleTest and JUCE.
struct _XDisplay;

namespace desktoptest
{
/** An X window id, as Xlib's Window. */
using XWindow = unsigned long;

/** A rectangle on the X screen. */
struct ScreenRect
{
    int x = 0, y = 0, width = 0, height = 0;

    int right() const noexcept { return x + width; }
    int bottom() const noexcept { return y + height; }
    bool contains (const ScreenRect& other) const noexcept
    {
        return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
    }
    bool operator== (const ScreenRect& other) const noexcept
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!= (const ScreenRect& other) const noexcept { return ! operator== (other); }
};

std::string toString (const ScreenRect& r);

/** The frame a window manager draws around a client, as _NET_FRAME_EXTENTS announces it. */
struct FrameExtents
{
    int left = 0, right = 0, top = 0, bottom = 0;
};

/** A program started in a process group of its own, ended with that group. */
class ChildProgram
{
public:
    /** Starts argv with the extra environment variables ("NAME=value") added to this process's;
        a given descriptor becomes the program's descriptor 3. */
    ChildProgram (const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  int descriptor3 = -1);
    ~ChildProgram();

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

    bool isRunning();
    /** Waits for the program to end by itself; its exit status, or nothing when it did not end in
        time. */
    std::optional<int> waitForExit (std::chrono::milliseconds timeout);

private:
    void end();

    pid_t pid = 0;
    std::optional<int> status;
};

/**
    A virtual X screen of a given size with one window manager on it, for as long as it lives, on a
    display number of its own: tests that run in parallel each have theirs, and the window manager's
    frames, panels and work area are those of a real desktop with that window manager. An empty
    name leaves the screen bare, as a kiosk or a test rig's server runs without one. Further
    arguments go to the server (such as "-extension", "GLX" for a server without OpenGL).

    With a scale above 1, an XSettings daemon announces it as the desktop scale
    (Gdk/WindowScalingFactor), as the settings daemon of a GNOME or Xfce session does; programs
    started once the desktop is ready take it.
*/
class VirtualDesktop
{
public:
    VirtualDesktop (const std::string& windowManager, int width, int height, int scale = 1,
                    const std::vector<std::string>& serverArguments = {});
    ~VirtualDesktop();

    VirtualDesktop (const VirtualDesktop&) = delete;
    VirtualDesktop& operator= (const VirtualDesktop&) = delete;

    /** Whether the server runs and the window manager, if any, has announced itself and its work
        area. */
    bool isReady() const noexcept { return display != nullptr && ready; }
    /** What went wrong when it is not ready. */
    const std::string& getProblem() const noexcept { return problem; }

    /** The value for DISPLAY, such as ":301". */
    std::string getName() const { return ":" + std::to_string (number); }
    _XDisplay* getDisplay() const noexcept { return display; }

    /** The work area the window manager announces (_NET_WORKAREA) for the current desktop. */
    std::optional<ScreenRect> getWorkArea() const;

    /** The viewable client window (as the window manager lists them) with the given title. */
    XWindow findClient (const std::string& title) const;
    /** Where the client's own area lies on the screen. */
    ScreenRect getClientBounds (XWindow client) const;
    /** The frame the window manager announces for the client; nothing until it has framed it. */
    std::optional<FrameExtents> getFrameExtents (XWindow client) const;
    /** Asks the client to close as its title bar's close button does. */
    void askToClose (XWindow client) const;
    /** Asks the window manager to move the client's frame so that its top left corner comes to
        the given place, as another program (a pager, a script) may. */
    void askToMove (XWindow client, int x, int y) const;

private:
    bool startServer (int width, int height, const std::vector<std::string>& serverArguments);
    bool startSettingsDaemon (int scale);
    bool startWindowManager (const std::string& windowManager);

    int number = 0;
    std::optional<ChildProgram> server;
    std::string settingsFolder;
    std::optional<ChildProgram> settingsDaemon;
    std::optional<ChildProgram> windowManagerProgram;
    _XDisplay* display = nullptr;
    bool ready = false;
    std::string problem;
};
} // namespace desktoptest

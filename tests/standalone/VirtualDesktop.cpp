/*
 * Gives tests an X desktop of their own: VirtualDesktop starts an Xvfb server on a free display,
 * optionally an xsettingsd daemon for a scaling factor, and a window manager, and waits for each
 * to be ready before the next. ChildProgram spawns each helper in its own process group with
 * standard streams on /dev/null and ends the whole group. Once ready, a desktop reads
 * window-manager properties through one Xlib connection (work area, client list, frame extents)
 * and sends close and move requests as a user would. Failures leave a text in problem and ready
 * false.
 */
#include "tests/standalone/VirtualDesktop.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace desktoptest
{
namespace
{
using Clock = std::chrono::steady_clock;

/** The longest a server or a window manager takes to start on a loaded machine. */
constexpr auto startLimit = std::chrono::seconds (20);

/** Display numbers tried for the virtual screens: far above the ones people and the other test
    scripts use, and never 0, which a test of the program without a display relies on finding
    unserved. */
constexpr int firstNumber = 300;
// Starting numbers are spread by process id, so parallel test runs rarely try the same display
// first.
constexpr int lastNumber = 899;

// Reads a window property as 32-bit values; Xlib returns format-32 data as an array of longs,
// which is why it is read as unsigned long. The result is empty when the atom does not exist yet,
// the read fails, or the type or format differ; at most 1024 values are read.
std::vector<unsigned long> cardinals (::Display* display, ::Window window, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    const auto atom = XInternAtom (display, name, True);

    if (atom == None)
        return values;

    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, window, atom, 0, 1024, False, type, &actualType, &format, &count, &after, &data) ==
            Success &&
        data != nullptr)
    {
        if (actualType == type && format == 32)
        {
            const auto* longs = reinterpret_cast<const unsigned long*> (data);
            values.assign (longs, longs + count);
        }

        XFree (data);
    }

    return values;
}

// The window's WM_NAME, taken as nitems bytes; empty when the window has no name.
std::string titleOf (::Display* display, ::Window window)
{
    std::string title;
    XTextProperty property {};

    if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
    {
        title.assign (reinterpret_cast<const char*> (property.value), property.nitems);
        XFree (property.value);
    }

    return title;
}

// A window manager that follows EWMH sets this root property to its check window, so a non-zero
// value shows one has started.
bool windowManagerAnnounced (::Display* display)
{
    const auto check = cardinals (display, DefaultRootWindow (display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return ! check.empty() && check.front() != 0;
}

/** The command that runs a window manager alone, as a session would start it. */
std::vector<std::string> windowManagerCommand (const std::string& name)
{
    if (name == "openbox" || name == "metacity")
        return { name, "--sm-disable" };

    // xfwm4 keeps its settings in xfconf, which it reaches over a session bus of its own.
    if (name == "xfwm4")
        return { "dbus-run-session", "--", "xfwm4", "--compositor=off" };

    // Any other window manager is run with no arguments.
    return { name };
}
} // namespace

// Formats as "x,y widthxheight", for example "0,0 1280x800".
std::string toString (const ScreenRect& r)
{
    return std::to_string (r.x) + "," + std::to_string (r.y) + " " + std::to_string (r.width) + "x" +
        std::to_string (r.height);
}

//==============================================================================
ChildProgram::ChildProgram (const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                            int descriptor3)
{
    // The child's environment is the parent's with each variable whose "NAME=" prefix appears
    // among the extras removed, then the extras appended, so an extra replaces an inherited value
    // instead of doubling it.
    std::vector<std::string> variables;

    for (auto** v = environ; *v != nullptr; ++v)
    {
        const std::string variable (*v);
        const auto name = variable.substr (0, variable.find ('=') + 1);
        bool replaced = false;

        for (const auto& extra : environment)
            replaced = replaced || extra.compare (0, name.size(), name) == 0;

        if (! replaced)
            variables.push_back (variable);
    }

    variables.insert (variables.end(), environment.begin(), environment.end());

    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);
    for (const auto& v : variables)
        envp.push_back (const_cast<char*> (v.c_str()));
    envp.push_back (nullptr);

    // Standard input and output are silenced; descriptor3, when given, becomes the child's
    // descriptor 3, which the X server uses to report its display number.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    if (descriptor3 >= 0)
        posix_spawn_file_actions_adddup2 (&actions, descriptor3, 3);

    // A group of its own, so that what the program starts (a session bus, a panel) ends with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup (&attributes, 0);

    // A failed spawn leaves pid 0, so isRunning reports false and end does nothing.
    if (posix_spawnp (&pid, args.front(), &actions, &attributes, args.data(), envp.data()) != 0)
        pid = 0;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
}

ChildProgram::~ChildProgram() { end(); }

// Reaps the child without blocking. The status is cached because a reaped process cannot be waited
// on again, so every later call returns false at once.
bool ChildProgram::isRunning()
{
    if (pid == 0 || status)
        return false;

    int s = 0;
    if (::waitpid (pid, &s, WNOHANG) == pid)
    {
        status = s;
        return false;
    }

    return true;
}

// Polls every 20 ms until the child is gone. Returns nullopt on timeout or when no status was ever
// taken; otherwise the exit code, or -1 when a signal ended the child.
std::optional<int> ChildProgram::waitForExit (std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;

    while (isRunning())
    {
        if (Clock::now() > deadline)
            return std::nullopt;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    if (! status)
        return std::nullopt;

    return WIFEXITED (*status) ? WEXITSTATUS (*status) : -1;
}

// Signals the whole group, the negative pid, so helpers started by the child end too. After 5
// seconds without exit it forces a kill and a blocking reap.
void ChildProgram::end()
{
    if (pid == 0)
        return;

    ::kill (-pid, SIGTERM);

    if (! waitForExit (std::chrono::seconds (5)) && isRunning())
    {
        ::kill (-pid, SIGKILL);
        int s = 0;
        ::waitpid (pid, &s, 0);
    }

    // What the program started lives in its group after it has gone.
    ::kill (-pid, SIGKILL);
    pid = 0;
}

//==============================================================================
VirtualDesktop::VirtualDesktop (const std::string& windowManager, int width, int height, int scale,
                                const std::vector<std::string>& serverArguments)
{
    // Each step returns early on failure with problem already set, so ready stays false unless
    // every step succeeds.
    if (! startServer (width, height, serverArguments))
        return;

    display = XOpenDisplay (getName().c_str());

    if (display == nullptr)
    {
        problem = "cannot open display " + getName();
        return;
    }

    if (scale > 1 && ! startSettingsDaemon (scale))
        return;

    // An empty name asks for a desktop without a window manager.
    ready = windowManager.empty() || startWindowManager (windowManager);
}

// Clients of the server are ended first, and the display closes before the server itself is ended
// last.
VirtualDesktop::~VirtualDesktop()
{
    windowManagerProgram.reset();
    settingsDaemon.reset();

    if (! settingsFolder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all (settingsFolder, ignored);
    }

    if (display != nullptr)
        XCloseDisplay (display);

    server.reset();
}

// The screen is given as width x height at 24-bit depth.
bool VirtualDesktop::startServer (int width, int height, const std::vector<std::string>& serverArguments)
{
    const auto screen = std::to_string (width) + "x" + std::to_string (height) + "x24";

    // The server writes its number to descriptor 3 once it takes connections, and ends at once when
    // another server has the number (which may have been taken after the look at its lock file):
    // a number read back is this server's own. Then the next number is tried.
    for (int n = firstNumber + static_cast<int> (::getpid() % 100) * 6; n <= lastNumber; ++n)
    {
        struct stat ignored;

        // A lock file shows a server holding the number, so it is skipped without a start attempt.
        if (::stat (("/tmp/.X" + std::to_string (n) + "-lock").c_str(), &ignored) == 0)
            continue;

        int ends[2];

        // Close-on-exec keeps both pipe ends out of the child; only the duplicated descriptor 3 is
        // inherited.
        if (::pipe2 (ends, O_CLOEXEC) != 0)
            break;

        // Set before getName is used, since the display name is built from it.
        number = n;
        std::vector<std::string> command { "Xvfb", getName(), "-displayfd", "3", "-screen", "0", screen };
        command.insert (command.end(), { "-nolisten", "tcp" });
        command.insert (command.end(), serverArguments.begin(), serverArguments.end());
        server.emplace (command, std::vector<std::string> {}, ends[1]);
        ::close (ends[1]);

        std::string written;
        const auto deadline = Clock::now() + startLimit;

        // Reads until a full line arrives, the pipe closes, or startLimit passes, polling in 100
        // ms steps.
        while (written.find ('\n') == std::string::npos && Clock::now() < deadline)
        {
            pollfd readable { ends[0], POLLIN, 0 };

            if (::poll (&readable, 1, 100) > 0)
            {
                char buffer[32];
                const auto count = ::read (ends[0], buffer, sizeof (buffer));

                if (count <= 0)
                    break;

                written.append (buffer, static_cast<size_t> (count));
            }
        }

        ::close (ends[0]);

        // For number 345, only the exact text "345\n" counts as success; anything else ends this
        // server and moves on to the next number.
        if (written == std::to_string (n) + "\n")
            return true;

        server.reset();
    }

    problem = "no virtual X server could be started";
    return false;
}

// The daemon gets a configuration in a private temporary folder holding only the window scaling
// factor.
bool VirtualDesktop::startSettingsDaemon (int scale)
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pellin-xsettings-XXXXXX";

    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created folder's path.
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        problem = "no folder for the XSettings daemon's configuration";
        return false;
    }

    // Recorded at once so the destructor removes the folder even if a later step fails.
    settingsFolder = pattern;
    const auto configuration = settingsFolder + "/xsettingsd.conf";

    {
        std::ofstream file (configuration);
        file << "Gdk/WindowScalingFactor " << scale << "\n";

        if (! file.flush())
        {
            problem = "cannot write " + configuration;
            return false;
        }
    }

    settingsDaemon.emplace (std::vector<std::string> { "xsettingsd", "-c", configuration },
                            std::vector<std::string> { "DISPLAY=" + getName() });

    // A program reads the settings from the window that owns the screen's XSettings selection: the
    // daemon is ready once that window carries them.
    const auto selection = XInternAtom (display, "_XSETTINGS_S0", False);
    const auto settingsAtom = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    const auto deadline = Clock::now() + startLimit;

    // Polls every 50 ms, giving up early if the daemon exits.
    while (Clock::now() < deadline)
    {
        if (! settingsDaemon->isRunning())
        {
            problem = "xsettingsd ended as it started";
            return false;
        }

        if (const auto owner = XGetSelectionOwner (display, selection); owner != None)
        {
            Atom actualType = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;

            const auto read = XGetWindowProperty (display, owner, settingsAtom, 0, 1024, False, AnyPropertyType,
                                                  &actualType, &format, &count, &after, &data);

            if (data != nullptr)
                XFree (data);

            // Ready only once the owner carries a non-empty settings property.
            if (read == Success && actualType != None && count > 0)
                return true;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    problem = "xsettingsd announced no settings in time";
    return false;
}

// NO_AT_BRIDGE=1 keeps the window manager from starting the accessibility bridge.
bool VirtualDesktop::startWindowManager (const std::string& windowManager)
{
    windowManagerProgram.emplace (windowManagerCommand (windowManager),
                                  std::vector<std::string> { "DISPLAY=" + getName(), "NO_AT_BRIDGE=1" });
    const auto deadline = Clock::now() + startLimit;

    // Panels and toolbars take their part of the screen a moment after the window manager has
    // announced itself: the work area counts once it has stayed the same for a while.
    std::optional<ScreenRect> area;
    auto sameSince = Clock::now();

    // Each change of area, including the first, restarts the one-second clock. Because area must
    // hold a value, a manager that never publishes a work area times out.
    while (Clock::now() < deadline)
    {
        if (! windowManagerProgram->isRunning())
        {
            problem = windowManager + " ended as it started";
            return false;
        }

        if (windowManagerAnnounced (display))
        {
            const auto now = getWorkArea();

            if (now != area)
            {
                area = now;
                sameSince = Clock::now();
            }
            else if (area && Clock::now() - sameSince > std::chrono::milliseconds (1000))
            {
                return true;
            }
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    problem = windowManager + " announced no work area in time";
    return false;
}

// _NET_WORKAREA holds four values per desktop: x, y, width, height. For current desktop 1 it needs
// at least eight values and reads those at index 4 to 7; a missing current-desktop property means
// desktop 0.
std::optional<ScreenRect> VirtualDesktop::getWorkArea() const
{
    const auto root = DefaultRootWindow (display);
    const auto areas = cardinals (display, root, "_NET_WORKAREA", XA_CARDINAL);
    const auto current = cardinals (display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const auto desktop = current.empty() ? 0u : current.front();

    if (areas.size() < 4 * (desktop + 1))
        return std::nullopt;

    const auto* a = &areas[4 * desktop];
    return ScreenRect { static_cast<int> (a[0]), static_cast<int> (a[1]), static_cast<int> (a[2]),
                        static_cast<int> (a[3]) };
}

// Returns the first client in the manager's list that is mapped and viewable with exactly this
// title, or 0 when none is.
XWindow VirtualDesktop::findClient (const std::string& title) const
{
    for (auto client : cardinals (display, DefaultRootWindow (display), "_NET_CLIENT_LIST", XA_WINDOW))
    {
        XWindowAttributes attributes;

        if (XGetWindowAttributes (display, client, &attributes) != 0 && attributes.map_state == IsViewable &&
            titleOf (display, client) == title)
            return client;
    }

    return 0;
}

// Position of the client's own origin in root coordinates, without the frame; if the attributes
// cannot be read the rectangle keeps its default values.
ScreenRect VirtualDesktop::getClientBounds (XWindow client) const
{
    XWindowAttributes attributes;
    ScreenRect bounds;
    ::Window child = 0;

    if (XGetWindowAttributes (display, client, &attributes) != 0)
    {
        XTranslateCoordinates (display, client, DefaultRootWindow (display), 0, 0, &bounds.x, &bounds.y, &child);
        bounds.width = attributes.width;
        bounds.height = attributes.height;
    }

    return bounds;
}

// EWMH gives the extents as left, right, top, bottom, and the four are passed on in that order;
// nullopt until the window manager has set them.
std::optional<FrameExtents> VirtualDesktop::getFrameExtents (XWindow client) const
{
    const auto extents = cardinals (display, client, "_NET_FRAME_EXTENTS", XA_CARDINAL);

    if (extents.size() < 4)
        return std::nullopt;

    return FrameExtents { static_cast<int> (extents[0]), static_cast<int> (extents[1]), static_cast<int> (extents[2]),
                          static_cast<int> (extents[3]) };
}

// Sends WM_DELETE_WINDOW through WM_PROTOCOLS straight to the client, as a close button does;
// XSync makes sure it is sent before returning.
void VirtualDesktop::askToClose (XWindow client) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, client, False, NoEventMask, &event);
    XSync (display, False);
}

void VirtualDesktop::askToMove (XWindow client, int x, int y) const
{
    // A source indication of 2 (a pager) makes the window manager treat it as the user's own move;
    // the flags give x and y only, with the window's own gravity.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = XInternAtom (display, "_NET_MOVERESIZE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (1 << 8) | (1 << 9) | (2 << 12);
    event.xclient.data.l[1] = x;
    event.xclient.data.l[2] = y;
    // EWMH requests go to the root window with the substructure masks so that the window manager,
    // not the client, receives them.
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (display, False);
}
} // namespace desktoptest

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The product's top-level windows (dialogs, alerts, call-outs, menus) and what each was opened
    for. Every instance of the plug-in in a host shares one desktop and one modal manager, so an
    editor that goes, or whose document the host replaces, must find the windows it opened itself
    and leave another instance's windows, and what the user typed there, alone.

    A window is recorded with the component it was opened for. It belongs to every component that
    contains that one, and, when that one lies in another recorded window, to whatever that window
    belongs to. Windows are forgotten as they are deleted.

    A window recorded while it is on the desktop is also tied to the window it was opened from
    (WindowOwner), so that the window manager keeps it above that window and minimises it with it:
    the window of the first component on the way from openedFor to the editor that is showing. A
    dialog's alert so stays above the dialog, and an alert shown as a dialog closes above the
    editor's window. [message thread]
*/
class OpenedWindows final
{
public:
    /** How a recorded window is closed at once: deleted, or dismissed as a click outside a menu
        does (a menu's window is owned by JUCE's menu code). */
    enum class Kind
    {
        window,
        menu
    };

    /** Records window as opened for openedFor, which may be null for a window that is no editor's.
        A window (not a menu) that is on the desktop already is tied to the window it was opened
        from; add it between putting it on the desktop and showing it where possible. */
    static void add (juce::Component& window, juce::Component* openedFor, Kind kind = Kind::window);

    /** Ties window, which is on the desktop, to the window it is opened from (see above) without
        recording it: for code that builds a window JUCE shows at once, to tie it before it shows. */
    static void tieToOpener (juce::Component& window, juce::Component* openedFor);

    /** Runs open, which shows a window through JUCE (an alert, a menu) without handing it back,
        and records each window that it put on the desktop as opened for openedFor. */
    static void record (juce::Component* openedFor, Kind kind, const std::function<void()>& open);

    /** Whether component is root, lies in root, or lies in a window that belongs to root. */
    static bool belongsTo (const juce::Component& component, const juce::Component& root);

    /** Ends the modal state of every modal component that belongs to root, with the result 0, as
        cancelling it does; a window shown for deletion on dismissal goes from a later message. */
    static void cancelModalComponentsOf (const juce::Component& root);

    /** What closeAllOf does with the windows that belong to no editor. */
    enum class Unowned
    {
        stay,
        close
    };

    /** Closes at once every recorded window that belongs to root, and with Unowned::close also
        every one recorded for nobody and every open menu: the last editor of a process leaves no
        window behind for a plug-in that may be unloaded next. */
    static void closeAllOf (const juce::Component& root, Unowned unowned);
};

// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "toolkit/windows/DisplayErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xproto.h>

// Xlib's per-display hook for turning an error off the wire into an XErrorEvent, declared as
// Xlibint.h does; that header's macros would meet JUCE's names. An error whose hook returns False
// goes no further: the process's error handler never sees it.
extern "C" Bool (*XESetWireToError (::Display*, int,
                                    Bool (*) (::Display*, XErrorEvent*, xError*))) (::Display*, XErrorEvent*, xError*);

namespace
{
/** Called by Xlib with the display locked, on whichever thread reads the error. */
Bool dropError (::Display*, XErrorEvent*, xError*) { return False; }

/** Error codes come off the wire as one byte; 0 is no error. Extensions' codes (from 128) count
    too: their requests on this display are the product's as well. */
constexpr int firstErrorCode = 1;
constexpr int lastErrorCode = 255;
} // namespace

void DisplayErrors::keepToDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    // A display JUCE opened anew starts with Xlib's own hooks: the one for BadWindow, the error a
    // window that went draws, tells whether this display's are in place already.
    if (XESetWireToError (display, BadWindow, dropError) == dropError)
        return;

    for (int code = firstErrorCode; code <= lastErrorCode; ++code)
        XESetWireToError (display, code, dropError);
}

void DisplayErrors::openAndKeep()
{
    // JUCE reads nothing from the display after its shared memory check as it opens it, and no
    // message loop takes the display's events before this returns: a refusal still on the way is
    // read, and dropped, only once the keeping is in place.
    juce::XWindowSystem::getInstance();
    keepToDisplay();
}

#pragma once

#include <vector>

/** Real input on the X server, as a keyboard and a mouse would give it (XTest). Kept apart from
    the tests because Xlib's macros clash with JUCE's names. */
namespace xinput
{
/** Presses and releases the key (a keysym), with the modifier keysyms held around it; false
    without a display. */
bool pressKey (unsigned long keysym, const std::vector<unsigned long>& modifiers = {});
/** Gives the X window the server's input focus, where key presses go. */
bool focusWindow (void* nativeWindowHandle);
/** Moves the pointer to the screen position and presses or releases the left button. */
bool setLeftButton (int x, int y, bool down);
} // namespace xinput

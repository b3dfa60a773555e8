#pragma once

#include <juce_core/juce_core.h>

/** The user's trash folder as desktops share it: "Trash" below $XDG_DATA_HOME, or below
    "~/.local/share" when that variable is empty. It may not exist yet. */
juce::File getDesktopTrashFolder();

/** Moves a file or folder into the user's desktop trash and records where it came from, so that
    the desktop's file manager can show it and put it back. The trash folders are created when
    missing. Returns false, with the file left where it was, when it could not be moved; nothing
    is ever deleted outright. A missing file gives false as well. [message thread] */
bool moveToDesktopTrash (const juce::File& file);

#pragma once

#include <juce_core/juce_core.h>

namespace trash
{
/**
    Moves a file or folder, with everything inside it, into the user's trash: "~/.Trash" when that
    is a folder, else the freedesktop trash below the data home ("$XDG_DATA_HOME/Trash/files", the
    data home being "~/.local/share" when the variable is empty), under a name not yet taken there.
    Where the trash has its "info" folder, a ".trashinfo" entry records the original place so the
    desktop can put the item back. Nothing is ever deleted outright: when no trash folder exists,
    or the move itself fails, the item stays where it was and false comes back. [message thread]
*/
bool moveToTrash (const juce::File& item);

/** The trash's "files" folder that moveToTrash would use; a non-existent file when there is none. */
juce::File findTrashFolder();
} // namespace trash

#pragma once

#include <juce_core/juce_core.h>

namespace trash
{
/** Which trash an item goes to, and how that trash is treated. */
enum class Place
{
    /** "~/.Trash" when that is a folder, else the desktop trash's "files" folder when it exists.
        Nothing is created: with neither folder the move fails. A taken name gets a number the way
        the framework numbers free files ("Item2"). */
    existing,

    /** The desktop trash, its "files" and "info" folders created readable by the user alone when
        missing. A taken name gets a spaced number before the extension ("Item 2.xml"). */
    desktop
};

/** The desktop trash as desktops share it: "Trash" below $XDG_DATA_HOME when that is an absolute
    path, else below "~/.local/share". It may not exist yet. */
juce::File getDesktopTrashFolder();

/** The folder that moveToTrash would move items into for the place; it may not exist. */
juce::File findTrashFolder (Place place);

/**
    Moves a file or folder, with everything inside it, into the trash of the place under a name
    not yet taken there. Where the trash is the desktop's "files" folder with its "info" folder
    beside it, a ".trashinfo" record (the original path percent-encoded, and the deletion date)
    lets the desktop put the item back; the record's name is reserved by an exclusive creation,
    so two programs trashing at once never take the same name. Nothing is ever deleted outright:
    a missing item, the trash itself (or a folder holding it), no usable trash, or a failed move
    give false with the item where it was. Across file systems only a file is moved, by a copy
    whose every write is checked; the original goes only once the whole copy is in place, so a
    trash on a full disk gives false with the item where it was. [message thread]
*/
bool moveToTrash (const juce::File& item, Place place);
} // namespace trash

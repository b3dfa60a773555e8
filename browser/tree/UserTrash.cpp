#include "browser/tree/UserTrash.h"

#include <cstdio>
#include <cstdlib>

namespace trash
{
namespace
{
juce::File dataHome()
{
    const char* value = std::getenv ("XDG_DATA_HOME");

    if (value != nullptr && *value != 0 && juce::File::isAbsolutePath (value))
        return juce::File (value);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}

juce::String encodePath (const juce::String& path)
{
    // freedesktop trash records keep the original path URL-escaped, slashes kept.
    juce::StringArray parts;
    parts.addTokens (path, "/", {});

    for (auto& part : parts)
        part = juce::URL::addEscapeChars (part, false);

    return parts.joinIntoString ("/");
}
} // namespace

juce::File findTrashFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto legacy = home.getChildFile (".Trash");

    if (legacy.isDirectory())
        return legacy;

    return dataHome().getChildFile ("Trash").getChildFile ("files");
}

bool moveToTrash (const juce::File& item)
{
    if (! item.exists())
        return false;

    const auto files = findTrashFolder();

    if (! files.isDirectory())
        return false;

    // Never put the trash (or a folder holding it) into itself.
    if (item == files || files.isAChildOf (item))
        return false;

    const auto info = files.getSiblingFile ("info");
    const bool writesInfo = files.getFileName() == "files" && info.isDirectory();

    // Names are reserved in both folders, so an entry and its record always pair up.
    auto target = files.getNonexistentChildFile (item.getFileNameWithoutExtension(), item.getFileExtension(), false);
    while (writesInfo && info.getChildFile (target.getFileName() + ".trashinfo").exists())
        target = files.getNonexistentChildFile (target.getFileName() + "_", {}, false);

    juce::File record;

    if (writesInfo)
    {
        record = info.getChildFile (target.getFileName() + ".trashinfo");
        const auto text = "[Trash Info]\nPath=" + encodePath (item.getFullPathName()) +
            "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

        if (! record.replaceWithText (text, false, false, "\n"))
            return false;
    }

    // A rename only: the item is either in the trash afterwards or untouched where it was.
    if (std::rename (item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        if (record != juce::File())
            record.deleteFile();

        return false;
    }

    return true;
}
} // namespace trash

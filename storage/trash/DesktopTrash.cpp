#include "storage/trash/DesktopTrash.h"

#include "storage/library/FileTransfer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trash
{
namespace
{
bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (! folder.getParentDirectory().createDirectory())
        return false;

    // Other users must not see what was thrown away.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

/** The path as the trash record keeps it: each byte outside the unreserved characters and "/"
    percent-encoded. */
juce::String encodePath (const juce::String& path)
{
    juce::String encoded;
    const char* const hex = "0123456789ABCDEF";

    for (const auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = static_cast<unsigned char> (*p);

        if ((c < 0x80 && juce::CharacterFunctions::isLetterOrDigit (static_cast<char> (c))) || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~')
            encoded << static_cast<char> (c);
        else
            encoded << '%' << hex[c >> 4] << hex[c & 15];
    }

    return encoded;
}

/** The name tried at an attempt (1 for the first), previous being the one tried before. */
juce::String candidateName (Place place, const juce::File& files, const juce::File& item, const juce::String& previous,
                            int attempt)
{
    if (place == Place::desktop)
        return attempt == 1
            ? item.getFileName()
            : item.getFileNameWithoutExtension() + " " + juce::String (attempt) + item.getFileExtension();

    if (attempt == 1)
        return files.getNonexistentChildFile (item.getFileNameWithoutExtension(), item.getFileExtension(), false)
            .getFileName();

    return files.getNonexistentChildFile (previous + "_", {}, false).getFileName();
}

/** Creates the record only when no record of that name exists; false with errno EEXIST when one
    does. A record that cannot be written whole is removed again. */
bool createRecord (const juce::File& record, const juce::String& contents)
{
    const int fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    const auto* bytes = contents.toRawUTF8();
    const auto size = contents.getNumBytesAsUTF8();
    const auto written = ::write (fd, bytes, size);

    if (::close (fd) != 0 || written != static_cast<ssize_t> (size))
    {
        record.deleteFile();
        errno = EIO;
        return false;
    }

    return true;
}

/** A rename, or across file systems (for a file only) a checked copy whose original is deleted
    only once the whole copy is in place: a trash on a full disk must never cost the item. */
bool moveInto (const juce::File& item, const juce::File& target)
{
    if (std::rename (item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    return errno == EXDEV && item.existsAsFile() && transferFile (item, target, FileTransfer::move);
}
} // namespace

juce::File getDesktopTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (dataHome.isNotEmpty() && juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::File findTrashFolder (Place place)
{
    if (place == Place::existing)
    {
        const auto legacy = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Trash");

        if (legacy.isDirectory())
            return legacy;
    }

    return getDesktopTrashFolder().getChildFile ("files");
}

bool moveToTrash (const juce::File& item, Place place)
{
    if (! item.exists())
        return false;

    const auto files = findTrashFolder (place);
    const auto info = files.getSiblingFile ("info");

    if (place == Place::desktop &&
        (! makePrivateFolder (files.getParentDirectory()) || ! makePrivateFolder (files) || ! makePrivateFolder (info)))
        return false;

    if (! files.isDirectory())
        return false;

    // Never put the trash (or a folder holding it) into itself.
    if (item == files || files.isAChildOf (item))
        return false;

    const bool records = files.getFileName() == "files" && info.isDirectory();
    const auto contents = "[Trash Info]\nPath=" + encodePath (item.getFullPathName()) +
        "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    // Names are reserved in both folders, so an entry and its record always pair up.
    juce::String name, tried;
    juce::File record;

    for (int attempt = 1; attempt < 10000 && name.isEmpty(); ++attempt)
    {
        tried = candidateName (place, files, item, tried, attempt);

        if (files.getChildFile (tried).exists())
            continue;

        if (! records)
        {
            name = tried;
        }
        else if (createRecord (info.getChildFile (tried + ".trashinfo"), contents))
        {
            name = tried;
            record = info.getChildFile (tried + ".trashinfo");
        }
        else if (errno != EEXIST)
        {
            return false;
        }
    }

    if (name.isEmpty())
        return false;

    if (moveInto (item, files.getChildFile (name)))
        return true;

    if (record != juce::File())
        record.deleteFile();

    return false;
}
} // namespace trash

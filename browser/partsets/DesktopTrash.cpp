#include "browser/partsets/DesktopTrash.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

/** The path as the trash info file keeps it: each byte outside the unreserved characters and "/"
    percent-encoded. */
juce::String encodePath (const juce::String& path)
{
    juce::String encoded;
    const char* const hex = "0123456789ABCDEF";

    for (const auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = static_cast<unsigned char> (*p);

        if (juce::CharacterFunctions::isLetterOrDigit (static_cast<char> (c)) && c < 0x80)
            encoded << static_cast<char> (c);
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            encoded << static_cast<char> (c);
        else
            encoded << '%' << hex[c >> 4] << hex[c & 15];
    }

    return encoded;
}

/** Creates the info file under a name no other trashed item uses; the name is reserved by the
    exclusive creation, so two programs trashing at once never take the same one. */
juce::File reserveInfoFile (const juce::File& infoFolder, const juce::File& filesFolder, const juce::File& file,
                            const juce::String& contents)
{
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        const auto name = attempt == 1 ? file.getFileName() : stem + " " + juce::String (attempt) + extension;

        if (filesFolder.getChildFile (name).exists())
            continue;

        const auto info = infoFolder.getChildFile (name + ".trashinfo");
        const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            return {};
        }

        const auto* bytes = contents.toRawUTF8();
        const auto size = contents.getNumBytesAsUTF8();
        const auto written = ::write (fd, bytes, size);
        ::close (fd);

        if (written != static_cast<ssize_t> (size))
        {
            info.deleteFile();
            return {};
        }

        return info;
    }

    return {};
}
} // namespace

juce::File getDesktopTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (dataHome.isNotEmpty() && juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File ("~/.local/share/Trash");
}

bool moveToDesktopTrash (const juce::File& file)
{
    if (! file.exists())
        return false;

    const auto trash = getDesktopTrashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    if (! makePrivateFolder (trash) || ! makePrivateFolder (filesFolder) || ! makePrivateFolder (infoFolder))
        return false;

    const auto contents = "[Trash Info]\nPath=" + encodePath (file.getFullPathName()) +
        "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    const auto info = reserveInfoFile (infoFolder, filesFolder, file, contents);

    if (info == juce::File())
        return false;

    const auto target = filesFolder.getChildFile (info.getFileNameWithoutExtension());

    // Across file systems JUCE copies and deletes the original only once the copy is complete.
    if (file.moveFileTo (target))
        return true;

    info.deleteFile();
    return false;
}

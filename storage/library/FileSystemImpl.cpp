#include "storage/library/FileSystemImpl.h"

#include "storage/ProductInfo.h"
#include "storage/library/LibraryUrl.h"

#include <cerrno>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace filesystem
{
juce::File toFile (const juce::String& path)
{
    if (path.startsWithChar ('/') || path.startsWithChar ('~'))
        return juce::File (path);

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::unique_ptr<FileSystem> createFileSystem (const juce::String& libraryRootOverride)
{
    return std::make_unique<FileSystemImpl> (libraryRootOverride);
}

namespace
{
// As the system's own path resolution allows, so that a loop is refused rather than followed.
constexpr int maximumLinks = 40;

bool hasParentSegment (const juce::String& path)
{
    juce::StringArray segments;
    segments.addTokens (path, "/", {});
    return segments.contains ("..");
}

/** The canonical form of a path that may not exist yet: every existing component is checked with
    lstat and links are followed, dangling ones included, to where a file created through them would
    land; the missing rest is appended as written. Empty for a path that cannot be resolved (a
    component that cannot be read, or links nested too deeply or in a loop). */
juce::String canonicalPath (const juce::File& file)
{
    // Components still to walk, the next one last.
    std::vector<std::string> pending;

    const auto push = [&pending] (const juce::String& path) {
        juce::StringArray segments;
        segments.addTokens (path, "/", {});

        for (int i = segments.size(); --i >= 0;)
            if (segments[i].isNotEmpty() && segments[i] != ".")
                pending.push_back (segments[i].toStdString());
    };

    push (file.getFullPathName());
    std::string resolved;
    auto missing = false;
    int links = 0;

    while (! pending.empty())
    {
        const auto segment = pending.back();
        pending.pop_back();

        if (segment == "..")
        {
            // ".." of the root is the root.
            if (! resolved.empty())
                resolved.erase (resolved.rfind ('/'));

            continue;
        }

        const auto next = resolved + "/" + segment;
        struct stat info = {};

        if (! missing && ::lstat (next.c_str(), &info) != 0)
        {
            // A bank URL goes on past its file with the program number.
            if (errno != ENOENT && errno != ENOTDIR)
                return {};

            missing = true;
        }

        if (! missing && S_ISLNK (info.st_mode))
        {
            char target[PATH_MAX];
            const auto length = ::readlink (next.c_str(), target, sizeof (target));

            if (length <= 0 || static_cast<size_t> (length) >= sizeof (target) || ++links > maximumLinks)
                return {};

            if (target[0] == '/')
                resolved.clear();

            push (juce::String::fromUTF8 (target, static_cast<int> (length)));
            continue;
        }

        resolved = next;
    }

    return resolved.empty() ? juce::String ("/") : juce::String::fromUTF8 (resolved.c_str());
}

bool isInside (const juce::File& candidate, const juce::File& folder)
{
    const auto folderPath = canonicalPath (folder);
    const auto candidatePath = canonicalPath (candidate);

    if (folderPath.isEmpty() || candidatePath.isEmpty())
        return false;

    return candidatePath == folderPath || candidatePath.startsWith (folderPath == "/" ? "/" : folderPath + "/");
}

[[noreturn]] void refuse (const juce::String& what, const juce::String& folder)
{
    throw std::runtime_error ("\"" + what.toStdString() + "\" points outside the library folder \"" +
                              folder.toStdString() +
                              "\" and was refused. Choose a preset or partset inside the library.");
}
} // namespace

FileSystemImpl::FileSystemImpl (juce::String libraryRootOverride) : rootOverride (std::move (libraryRootOverride)) {}

juce::String FileSystemImpl::getDataFolder (const juce::String& subFolder) const
{
    if (subFolder.startsWithChar ('/') || hasParentSegment (subFolder))
        refuse (subFolder, "data folder");

    const auto below = juce::String (product::name) + "/" + subFolder;
    juce::String folder;

    if (rootOverride.isNotEmpty())
    {
        folder = rootOverride + "/" + below;
    }
    else
    {
        const auto legacy = "~/." + juce::String (product::vendor) + "/" + below;

        if (juce::File (legacy).isDirectory())
        {
            folder = legacy;
        }
        else
        {
            auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

            if (dataHome.isEmpty())
                dataHome = ".local/share";

            folder = dataHome + "/" + product::vendor + "/" + below;

            if (! folder.startsWithChar ('/'))
                folder = "~/" + folder;
        }
    }

    const auto file = toFile (folder);

    if (file.exists())
        return folder;

    // Another thread may create it at the same moment; a folder that exists afterwards is success.
    if (file.createDirectory().wasOk() || file.isDirectory())
        return folder;

    return {};
}

bool FileSystemImpl::isDirectory (const juce::String& path) const
{
    return path.isNotEmpty() && toFile (path).isDirectory();
}

juce::String FileSystemImpl::resolveBelow (const juce::String& subFolder, const juce::String& url) const
{
    const auto folder = getDataFolder (subFolder);

    if (folder.isEmpty())
        return {};

    const auto rest = url.substring (tags::length);

    // The rest must be a path below the folder: "/" and segments, never "..", never glued onto the
    // folder's own name (which would name a sibling folder).
    if ((rest.isNotEmpty() && ! rest.startsWithChar ('/')) || hasParentSegment (rest))
        refuse (url, folder);

    const auto path = folder + rest;

    if (! isInside (toFile (path), toFile (folder)))
        refuse (url, folder);

    return path;
}

juce::String FileSystemImpl::resolve (const juce::String& url) const
{
    if (isUserPreset (url) || isUserBankPreset (url) || isUserFxpPreset (url) || isUserFxbPreset (url))
        return resolveBelow ("Presets", url);

    if (isUserPartset (url))
        return resolveBelow ("Partsets", url);

    return {};
}

juce::String FileSystemImpl::getPathWithoutExtension (const juce::String& url) const
{
    if (! url.endsWithIgnoreCase (".xml"))
        return {};

    const auto path = resolve (url);

    if (path.isEmpty())
        return {};

    const auto file = toFile (path);
    return file.getParentDirectory().getChildFile (file.getFileNameWithoutExtension()).getFullPathName();
}
} // namespace filesystem

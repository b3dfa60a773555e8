#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

/**
    A new empty folder, made atomically under a parent (by default the temporary folder that
    TMPDIR names) with a name no other process can be given, and removed with its contents when
    this ends. Tests that run at once never share one: a name chosen as "not there yet" can be
    chosen by a parallel process too, while the folder's creation decides its name here.
*/
class TemporaryFolder
{
public:
    explicit TemporaryFolder (const char* prefix, const std::filesystem::path& parent = defaultParent())
    {
        auto pattern = (parent / (std::string (prefix) + "-XXXXXX")).string();

        if (::mkdtemp (pattern.data()) != nullptr)
            folder = pattern;
    }

    ~TemporaryFolder()
    {
        if (! folder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all (folder, ignored);
        }
    }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    /** False when the folder could not be made; path() is then empty. */
    bool isValid() const noexcept { return ! folder.empty(); }

    const std::filesystem::path& path() const noexcept { return folder; }

    /** The temporary folder of the process: TMPDIR, else /tmp. */
    static std::filesystem::path defaultParent()
    {
        const char* tmp = std::getenv ("TMPDIR");
        return tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    }

private:
    std::filesystem::path folder;
};

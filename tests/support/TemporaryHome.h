#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

/**
    Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR into a fresh folder of its own for as
    long as it lives, so that settings, logs, presets and temporary files written by a test or a
    benchmark never touch the user's real files, and parallel test processes never share theirs
    (nor pick the same "unused" name in a shared temporary folder). Make it first in main, before
    anything reads those variables.
*/
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* prefix)
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";

        if (::mkdtemp (pattern.data()) == nullptr)
            return;

        root = pattern;

        for (const auto& [variable, folder] : { std::pair { "HOME", "home" },
                                                { "XDG_CONFIG_HOME", "home/.config" },
                                                { "XDG_DATA_HOME", "home/.local/share" },
                                                { "TMPDIR", "tmp" } })
        {
            const auto path = root / folder;
            std::error_code ignored;
            std::filesystem::create_directories (path, ignored);
            ::setenv (variable, path.c_str(), 1);
        }
    }

    ~TemporaryHome()
    {
        if (! root.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all (root, ignored);
        }
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    /** False when the folder could not be made; the variables are then left as they were. */
    bool isValid() const noexcept { return ! root.empty(); }

private:
    std::filesystem::path root;
};

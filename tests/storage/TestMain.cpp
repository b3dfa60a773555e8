#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

// Every test process gets its own home, configuration and data folders inside one temporary
// folder, set before anything reads them, so that no test can touch the user's real files.
int main (int argc, char** argv)
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pellin-tests-XXXXXX";

    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;

    const juce::File root (pattern);

    for (const auto& [variable, folder] : { std::pair { "HOME", "home" },
                                            { "XDG_CONFIG_HOME", "home/.config" },
                                            { "XDG_DATA_HOME", "home/.local/share" } })
    {
        const auto path = root.getChildFile (folder);
        path.createDirectory();
        ::setenv (variable, path.getFullPathName().toRawUTF8(), 1);
    }

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    root.deleteRecursively();
    return result;
}

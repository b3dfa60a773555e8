#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

// Every test process gets its own home and configuration folders, and a window manager when it
// runs on a bare X server: without one, JUCE's windows miss the atoms they ask the manager for.
int main (int argc, char** argv)
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pellin-widget-tests-XXXXXX";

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
        juce::ChildProcess windowManager;
        const auto listing = ::testing::GTEST_FLAG (list_tests);

        if (! listing && std::getenv ("DISPLAY") != nullptr && juce::File ("/usr/bin/openbox").existsAsFile())
        {
            if (windowManager.start ("/usr/bin/openbox --sm-disable", 0))
                juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        }

        result = RUN_ALL_TESTS();

        if (windowManager.isRunning())
            windowManager.kill();
    }

    root.deleteRecursively();
    return result;
}

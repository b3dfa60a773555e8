#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// The parameter model's broadcasters post to JUCE's message manager; the test thread is the
// message thread.
int main (int argc, char** argv)
{
    // Processors read and write settings, logs and presets below these; keep them out of the
    // user's own folders.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pellin-tests");
    home.getChildFile ("config").createDirectory();
    home.getChildFile ("data").createDirectory();
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

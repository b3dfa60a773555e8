#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The parameter model's broadcasters post to JUCE's message manager; the test thread is the
// message thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every test process gets its own home, configuration and data folders, set before anything reads
// them, so that no test can touch the user's real files.
int main (int argc, char** argv)
{
    const TemporaryHome home ("pellin-tests");

    if (! home.isValid())
        return 1;

    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** The program itself, started as a user would start it. */
class StandaloneProgram : public ::testing::TestWithParam<const char*>
{};

TEST_P (StandaloneProgram, WithoutADisplaySaysSoAndStops)
{
    const juce::String display (GetParam());
    juce::StringArray command { "env" };

    if (display.isEmpty())
        command.addArray ({ "-u", "DISPLAY" });
    else
        command.add ("DISPLAY=" + display);

    command.add (PELLIN_STANDALONE_PROGRAM);

    juce::ChildProcess program;
    ASSERT_TRUE (program.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Waited for before reading: a program that never ends would keep the pipe open for ever.
    const auto finished = program.waitForProcessToFinish (20000);

    if (! finished)
        program.kill();

    const auto output = program.readAllProcessOutput();

    ASSERT_TRUE (finished) << output;
    EXPECT_NE (program.getExitCode(), 0u);
    EXPECT_TRUE (output.contains ("Pellin2 needs a graphical display")) << output;
    EXPECT_TRUE (
        output.contains (display.isEmpty() ? juce::String ("DISPLAY is not set") : "DISPLAY is \"" + display + "\""))
        << output;
}

// No variable at all, and one naming a display that no X server serves.
INSTANTIATE_TEST_SUITE_P (Displays, StandaloneProgram, ::testing::Values ("", ":87"));

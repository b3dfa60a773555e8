/*
 * Runs the application's lifecycle. initialise either reports a missing display on stderr and
 * quits with return value 1, or creates and shows the one main window. A quit request from the
 * system goes to that window when it exists, and otherwise quits the application directly.
 */
#include "standalone/AppClass.h"

#include <cstdlib>
#include <iostream>

AppClass::~AppClass() { window.reset(); }

juce::String AppClass::getNoDisplayMessage()
{
    // When at least one display is known, there is no problem to report.
    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return {};

    const auto* name = std::getenv ("DISPLAY");
    // An unset or empty DISPLAY variable gets its own wording; otherwise its value is quoted in
    // the message.
    const juce::String which = name == nullptr || *name == 0 ? juce::String ("DISPLAY is not set")
                                                             : "DISPLAY is \"" + juce::String (name) + "\"";

    return "Pellin2 needs a graphical display and could not open one (" + which +
        "). Start it from a desktop session, or on a virtual screen with xvfb-run.";
}

void AppClass::initialise (const juce::String&)
{
    // Without a display no window can open, and the program would wait for ever on nothing.
    if (const auto problem = getNoDisplayMessage(); problem.isNotEmpty())
    {
        std::cerr << problem << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    // The window is released first, so a second initialise replaces the window rather than keeping
    // two.
    window.reset();
    window = std::make_unique<StandaloneAppWindow> ("Pellin2", juce::Colours::silver);
    window->setVisible (true);
}

void AppClass::systemRequestedQuit()
{
    // The window decides how to close.
    if (window != nullptr)
        window->requestQuit();
    else
        quit();
}

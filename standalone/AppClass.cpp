#include "standalone/AppClass.h"

AppClass::~AppClass() { window.reset(); }

void AppClass::initialise (const juce::String&)
{
    window.reset();
    window = std::make_unique<StandaloneAppWindow> ("Pellin2", juce::Colours::silver);
    window->setVisible (true);
}

void AppClass::systemRequestedQuit()
{
    if (window != nullptr)
        window->requestQuit();
    else
        quit();
}

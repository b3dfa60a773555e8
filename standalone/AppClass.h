#pragma once

#include "standalone/StandaloneAppWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The stand-alone program's application object: one main window. */
class AppClass final : public juce::JUCEApplication
{
public:
    AppClass() = default;
    ~AppClass() override;

    const juce::String getApplicationName() override { return "Pellin2"; }
    const juce::String getApplicationVersion() override { return "2.4.1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;

    StandaloneAppWindow* getWindow() noexcept { return window.get(); }

    /** Why the program cannot show its window: no display could be opened. Empty when one is
        there. [message thread] */
    static juce::String getNoDisplayMessage();

private:
    std::unique_ptr<StandaloneAppWindow> window;
};

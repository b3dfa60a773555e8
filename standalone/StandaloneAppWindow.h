#pragma once

#include "standalone/Player.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

class PluginCore;

/** JUCE's device manager with our own "JACK" type beside JUCE's ALSA. */
class StandaloneDeviceManager final : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

    /** The error of the last attempt to open a device, kept for the device page to tell why no
        device is open; empty after an attempt that succeeded or chose no device. [message thread] */
    const juce::String& getOpenProblem() const noexcept { return openProblem; }
    void setOpenProblem (const juce::String& problem) { openProblem = problem; }

private:
    juce::String openProblem;
};

/**
    The stand-alone program's main window: it owns the device manager, the Player and the
    processor, shows the processor's editor and keeps the device setup and its own position in the
    settings file.
*/
class StandaloneAppWindow final : public juce::DocumentWindow, private juce::ChangeListener
{
public:
    /** The size of the area shown while the processor offers no editor. */
    static constexpr int emptyWidth = 862;
    static constexpr int emptyHeight = 645;

    StandaloneAppWindow (const juce::String& name, juce::Colour background);
    ~StandaloneAppWindow() override;

    /** The main window of this process; null when there is none. */
    static StandaloneAppWindow* getInstance() noexcept;
    /** The Player of this process; null when there is none. */
    static Player* getPlayer() noexcept;

    PluginCore* getPluginCore() noexcept { return processor.get(); }
    /** The window's processor as the devices page sees it: the processor of getPluginCore. */
    juce::AudioProcessor* getProcessor() noexcept;
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    Player& getOwnPlayer() noexcept { return *player; }

    /** The application's quit decision: the editor may keep the program running. */
    void requestQuit();

    /** The log line of the device manager's current set-up. */
    static juce::String describeSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup);

    void moved() override;
    void closeButtonPressed() override;
    /** A content that changes its size (the editor's zoom) makes the window follow and then keeps
        it within the work area of its display, as fitToDisplay() does. */
    void childBoundsChanged (juce::Component* child) override;

    /** Moves the window, with its frame, into the work area of the display it is mostly on; when
        it cannot fit there, first shrinks the content at its aspect ratio to what fits (the
        editor takes its zoom from its width). Full screen and minimised windows stay as they are. */
    void fitToDisplay();

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** Opens the chosen JACK set-up again when a JACK server appears while the program is not
        running on one and the user's choice is JACK; when the choice names no device because
        there was no server to list any, opens the server's default input and output as choosing
        JACK with a server running does. */
    void reopenJackSetup();
    /** Notes whether the user has chosen no device at all on a type that listed devices. */
    void noteNoDeviceChoice();

    StandaloneDeviceManager deviceManager;
    std::unique_ptr<Player> player;
    std::unique_ptr<PluginCore> processor;
    bool ownsEditor = false;
    bool positioned = false, fitting = false;
    // The type on which the user chose no device while it listed some; kept while a JACK server
    // is away, so that its return does not open what the user closed.
    juce::String noDeviceChosenOn;
    int inputChannelsNeeded = 0, outputChannelsNeeded = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneAppWindow)
};

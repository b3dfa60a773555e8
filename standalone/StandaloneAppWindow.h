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

    What it stores of its zoom ("AppUiScale", which the editor writes as its size changes) and its
    place is only ever what the user chose: a zoom the editor asked for and a move made once the
    window has settled where it asked to be shown. Sizes that come from the window instead (a window manager's, full
   screen) and the window's own fitting into the work area change what shows, never what is stored; a size that nobody
   asked for is undone.
*/
class StandaloneAppWindow final : public juce::DocumentWindow,
                                  private juce::ChangeListener,
                                  private juce::AsyncUpdater,
                                  private juce::Timer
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

    /** The settings key of the stand-alone program's zoom, which the editor writes. */
    static constexpr const char* uiScaleKey = "AppUiScale";

    void moved() override;
    void resized() override;
    void visibilityChanged() override;
    void closeButtonPressed() override;
    /** A content that changes its size (the editor's zoom) makes the window follow and then keeps
        it within the work area of its display, as fitToDisplay() does. */
    void childBoundsChanged (juce::Component* child) override;

    /** Whether the window has been shown and the window manager has framed and placed it where
        the window asked, as the X server has it; until then a move is the window manager's, and
        from then on the user's, which the window stores. [message thread] */
    bool hasSettled() const noexcept { return settled; }

    /** Moves the window, with its frame, into the work area that the window manager announces on
        the display the window is mostly on, clear of its panels and toolbars; when it cannot fit
        there, first shrinks the content at its aspect ratio to what fits (the editor takes its
        zoom from its width). Full screen and minimised windows stay as they are. On a scaled
        display the frame's extents are rounded outward to JUCE's coordinates, so that the frame
        lies within the work area in the X server's pixels too. */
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

    /** Puts the zoom the user chose back into the settings, over one the editor wrote for a size
        the user did not choose. */
    void keepStoredScale();
    /** Whether the window has a size other than the one its content was last given by the user
        or by the window itself, outside full screen, minimised and kiosk mode. */
    bool hasImposedSize();
    /** Undoes a size or place the window did not ask for: back to the content size and the place
        last chosen, then into the work area. */
    void handleAsyncUpdate() override;
    /** Once the window manager has framed the shown window: places it again (JUCE now allows for
        the frame) and fits it into the work area, then settles after a quiet while. */
    void timerCallback() override;

    StandaloneDeviceManager deviceManager;
    std::unique_ptr<Player> player;
    std::unique_ptr<PluginCore> processor;
    bool ownsEditor = false;
    bool positioned = false, fitting = false;
    // Set while the window sizes or places itself (start-up, fitting, undoing an imposed size), so
    // that what it does is not taken for the user's choice.
    bool ownChange = false;
    // Set while the window lays its content out to its own new size, which the user never chooses
    // directly: the window has no resizable border.
    bool layingOut = false;
    // The zoom the user chose, as stored; what the window shows may be less where it does not fit.
    double userScale = 1.0;
    // What the window is meant to show: its content's size and its place, as the user or the
    // window itself last set them.
    juce::Rectangle<int> wantedContent;
    juce::Point<int> wantedPlace;
    // Undoing imposed sizes stops after this many tries, so that the window does not fight a
    // window manager that insists.
    static constexpr int maxRestores = 5;
    int restoresLeft = 0;
    // The frame is known within a few window-manager answers of the window showing; a window
    // manager that has just started may still hand back an early size or place after that, so
    // the window settles only after a while without such answers.
    static constexpr int framePollIntervalMs = 50;
    static constexpr int framePollLimit = 100;
    static constexpr juce::uint32 settleQuietMs = 250;
    int framePolls = 0;
    juce::uint32 quietUntilMs = 0;
    bool framed = false, settled = false;
    // The type on which the user chose no device while it listed some; kept while a JACK server
    // is away, so that its return does not open what the user closed.
    juce::String noDeviceChosenOn;
    int inputChannelsNeeded = 0, outputChannelsNeeded = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneAppWindow)
};

#include "standalone/StandaloneAppWindow.h"

#include "core/plugin/PluginCore.h"
#include "standalone/JackDeviceType.h"
#include "standalone/X11Desktop.h"
#include "storage/log/InstanceLog.h"
#include "storage/settings/Settings.h"

#include <atomic>
#include <sstream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
std::atomic<StandaloneAppWindow*> mainWindow { nullptr };
std::atomic<Player*> mainPlayer { nullptr };

/** Whether a device manager's state names neither an input nor an output device. */
bool namesNoDevice (const juce::XmlElement* setup)
{
    return setup != nullptr && setup->getStringAttribute ("audioOutputDeviceName").isEmpty() &&
        setup->getStringAttribute ("audioInputDeviceName").isEmpty() &&
        setup->getStringAttribute ("audioDeviceName").isEmpty();
}
} // namespace

void StandaloneDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes (types);
    types.add (new JackDeviceType ("Pellin2"));
}

StandaloneAppWindow* StandaloneAppWindow::getInstance() noexcept { return mainWindow.load(); }

Player* StandaloneAppWindow::getPlayer() noexcept { return mainPlayer.load(); }

StandaloneAppWindow::StandaloneAppWindow (const juce::String& name, juce::Colour background)
    : juce::DocumentWindow (name, background, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true)
{
    player = std::make_unique<Player>();
    mainPlayer = player.get();

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    if (auto* core = dynamic_cast<PluginCore*> (created.get()))
    {
        created.release();
        processor.reset (core);
    }

    mainWindow = this;
    setUsingNativeTitleBar (true);

    if (processor == nullptr)
    {
        juce::JUCEApplicationBase::quit();
        return;
    }

    processor->disableNonMainBuses();
    processor->setPlayHead (player.get());
    auto* settings = processor->getSettings();

    // Kept: the processor's own counts follow the device it is played on.
    inputChannelsNeeded = processor->getTotalNumInputChannels();
    outputChannelsNeeded = processor->getTotalNumOutputChannels();
    processor->setPlayConfigDetails (inputChannelsNeeded, outputChannelsNeeded, 44100.0, 512);

    deviceManager.addAudioCallback (player.get());
    deviceManager.addMidiInputDeviceCallback ({}, player.get());
    player->setProcessor (processor.get());
    deviceManager.addChangeListener (this);

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (auto* jack = dynamic_cast<JackDeviceType*> (type))
            jack->onServerFound = [this] { reopenJackSetup(); };

    const auto savedSetup = settings::getAudioSetup (settings);
    // A failure falls back to the default device; a machine without any device runs without one.
    deviceManager.setOpenProblem (
        deviceManager.initialise (inputChannelsNeeded, outputChannelsNeeded, savedSetup.get(), true));

    if (auto* editor = processor->createEditorIfNeeded())
    {
        ownsEditor = true;
        setContentOwned (editor, true);
    }
    else
    {
        auto empty = std::make_unique<juce::Component>();
        empty->setSize (emptyWidth, emptyHeight);
        setContentOwned (empty.release(), true);
    }

    // The editor has read the stored zoom and written it back within its limits.
    if (settings != nullptr)
        userScale = settings->getDoubleValue (uiScaleKey, userScale);

    const juce::ScopedValueSetter<bool> placing (ownChange, true);

    if (settings::hasWindowPosition (settings))
        setTopLeftPosition (settings::getWindowPosition (settings));
    else
        centreWithSize (getWidth(), getHeight());

    positioned = true;
    wantedContent = getContentComponent()->getBounds().withZeroOrigin();
    wantedPlace = getPosition();
    restoresLeft = maxRestores;
    // Into today's work area as far as it is known without the window manager's frame, which
    // comes once the window shows; a zoom or place from a larger screen does not open off it.
    fitToDisplay();

    if (settings::isFullScreen (settings))
        setFullScreen (true);
}

StandaloneAppWindow::~StandaloneAppWindow()
{
    stopTimer();
    cancelPendingUpdate();

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (auto* jack = dynamic_cast<JackDeviceType*> (type))
            jack->onServerFound = nullptr;

    deviceManager.removeChangeListener (this);
    deviceManager.removeMidiInputDeviceCallback ({}, player.get());
    deviceManager.removeAudioCallback (player.get());
    player->setProcessor (nullptr);

    if (processor != nullptr && ownsEditor && getContentComponent() == processor->getActiveEditor())
    {
        processor->editorBeingDeleted (processor->getActiveEditor());
        clearContentComponent();
    }
    else
    {
        clearContentComponent();
    }

    // The editor stores its zoom as it goes; what it showed may have been limited to the screen.
    keepStoredScale();
    processor.reset();

    auto* expectedPlayer = player.get();
    mainPlayer.compare_exchange_strong (expectedPlayer, nullptr);
    player.reset();

    auto* expectedWindow = this;
    mainWindow.compare_exchange_strong (expectedWindow, nullptr);
}

void StandaloneAppWindow::reopenJackSetup()
{
    if (processor == nullptr)
        return;

    if (auto* device = deviceManager.getCurrentAudioDevice())
        if (device->getTypeName() == JackDeviceType::typeName)
            return;

    // The user's last choice, kept by the device manager through any fallback; before the first
    // choice of this run, the one stored by the last.
    auto saved = deviceManager.createStateXml();

    if (saved == nullptr)
        saved = settings::getAudioSetup (processor->getSettings());

    const auto wantsJack = saved != nullptr ? saved->getStringAttribute ("deviceType") == JackDeviceType::typeName
                                            : deviceManager.getCurrentAudioDeviceType() == JackDeviceType::typeName;

    if (! wantsJack)
        return;

    if (namesNoDevice (saved.get()))
    {
        if (noDeviceChosenOn == JackDeviceType::typeName)
            return;

        // JACK was chosen while no server listed a device: the server's defaults, as choosing
        // JACK with the server running gives, and kept as the choice.
        auto* type = deviceManager.getCurrentDeviceTypeObject();

        if (type == nullptr || type->getTypeName() != JackDeviceType::typeName)
            return;

        auto setup = deviceManager.getAudioDeviceSetup();
        setup.outputDeviceName = outputChannelsNeeded > 0
            ? type->getDeviceNames (false)[type->getDefaultDeviceIndex (false)]
            : juce::String();
        setup.inputDeviceName =
            inputChannelsNeeded > 0 ? type->getDeviceNames (true)[type->getDefaultDeviceIndex (true)] : juce::String();
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        deviceManager.setOpenProblem (deviceManager.setAudioDeviceSetup (setup, true));
        return;
    }

    // As at start-up: the chosen devices when they are there, else the server's default.
    deviceManager.setOpenProblem (
        deviceManager.initialise (inputChannelsNeeded, outputChannelsNeeded, saved.get(), true));
}

void StandaloneAppWindow::childBoundsChanged (juce::Component* child)
{
    const auto isContent = child != nullptr && child == getContentComponent();

    if (isContent && positioned)
    {
        if (layingOut || ownChange)
        {
            keepStoredScale();
        }
        else if (auto* settings = processor != nullptr ? processor->getSettings() : nullptr)
        {
            // The content sized itself: the user's zoom, which the editor has just stored.
            userScale = settings->getDoubleValue (uiScaleKey, userScale);
            restoresLeft = maxRestores;
        }

        if (! layingOut)
            wantedContent = child->getBounds().withZeroOrigin();
    }

    juce::DocumentWindow::childBoundsChanged (child);

    // A content that follows the window's own size has nothing to fit.
    if (isContent && ! layingOut)
        fitToDisplay();
}

void StandaloneAppWindow::resized()
{
    {
        const juce::ScopedValueSetter<bool> laying (layingOut, true);
        juce::DocumentWindow::resized();
    }

    if (! ownChange && hasImposedSize())
        triggerAsyncUpdate();
}

void StandaloneAppWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();

    if (! isVisible() || ! positioned || processor == nullptr || settled)
        return;

    // Whatever the window system did to the window while it was hidden is undone as it shows.
    if (hasImposedSize() || getPosition() != wantedPlace)
        triggerAsyncUpdate();

    framePolls = framePollLimit;
    startTimer (framePollIntervalMs);
}

void StandaloneAppWindow::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    auto* peer = getPeer();

    if (peer == nullptr || ! peer->getFrameSizeIfPresent())
    {
        // Without a window manager no frame ever comes, and nobody else places the window.
        if (--framePolls <= 0)
        {
            stopTimer();
            settled = true;
        }

        return;
    }

    if (! framed)
    {
        // Placed again now that the frame is known, which JUCE then allows for, and into the work
        // area with the frame.
        framed = true;
        quietUntilMs = now + settleQuietMs;
        handleAsyncUpdate();
        fitToDisplay();
        return;
    }

    if (static_cast<juce::int32> (now - quietUntilMs) >= 0)
    {
        // A window manager may have placed the frame elsewhere without telling the window, which
        // would learn of that place only with some later event and take it for the user's move.
        if (const auto server = getServerScreenPosition (*peer);
            server && ! isServerPlaceNear (*peer, { getScreenPosition() }))
        {
            const auto wanted = wantedPlace;
            {
                // Taken in as the window's own place first, so that asking for the wanted one again
                // reaches the server.
                const juce::ScopedValueSetter<bool> taking (ownChange, true);
                setTopLeftPosition (*server);
            }

            if (restoresLeft > 0)
            {
                wantedPlace = wanted;
                quietUntilMs = now + settleQuietMs;
                triggerAsyncUpdate();
                return;
            }
        }

        stopTimer();
        settled = true;
    }
}

void StandaloneAppWindow::keepStoredScale()
{
    if (processor != nullptr)
        if (auto* settings = processor->getSettings())
            settings->setValue (uiScaleKey, userScale);
}

bool StandaloneAppWindow::hasImposedSize()
{
    if (! positioned || isFullScreen() || isMinimised() || isKioskMode())
        return false;

    const auto border = getContentComponentBorder();
    return getWidth() != wantedContent.getWidth() + border.getLeftAndRight() ||
        getHeight() != wantedContent.getHeight() + border.getTopAndBottom();
}

void StandaloneAppWindow::handleAsyncUpdate()
{
    // A window manager that insists on its own size keeps it on the screen; it is still not stored.
    if (processor == nullptr || restoresLeft <= 0 || isFullScreen() || isMinimised() || isKioskMode())
        return;

    --restoresLeft;
    const juce::ScopedValueSetter<bool> restoring (ownChange, true);

    const auto place = wantedPlace;

    {
        // The window follows its content's size (childBoundsChanged), and is fitted into the work
        // area only once it is back at its place: fitted at a place the window manager imposed, it
        // would take the fitted one for its own.
        const juce::ScopedValueSetter<bool> notYet (fitting, true);

        if (auto* content = getContentComponent();
            content != nullptr && content->getBounds().withZeroOrigin() != wantedContent)
            content->setSize (wantedContent.getWidth(), wantedContent.getHeight());

        if (hasImposedSize())
        {
            const auto border = getContentComponentBorder();
            setSize (wantedContent.getWidth() + border.getLeftAndRight(),
                     wantedContent.getHeight() + border.getTopAndBottom());
        }
    }

    setTopLeftPosition (place);
    fitToDisplay();
}

void StandaloneAppWindow::fitToDisplay()
{
    // Shrinking the content calls back here through childBoundsChanged. Until the constructor has
    // placed the window, a move would store a position over the one still to be read.
    if (! positioned || fitting || isFullScreen() || isMinimised() || isKioskMode())
        return;

    const juce::ScopedValueSetter<bool> fittingNow (fitting, true);
    const juce::ScopedValueSetter<bool> ownNow (ownChange, true);

    // The window manager's frame (title bar and borders) lies outside the bounds; it is known once
    // the window has been mapped.
    auto* peer = getPeer();
    juce::BorderSize<int> ownFrame;

    if (peer != nullptr)
        if (const auto size = peer->getFrameSizeIfPresent())
            ownFrame = *size;

    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect (ownFrame.addedTo (getScreenBounds()));

    if (display == nullptr)
        return;

    // On a scaled display, rounded outward to JUCE's coordinates, so that the whole frame lies
    // within the work area on the X server.
    const auto frame = peer != nullptr ? getOuterFrame (*peer, *display) : juce::BorderSize<int>();
    auto outer = frame.addedTo (getScreenBounds());

    // Panels and toolbars cover the rest of the display.
    const auto area = getWorkArea (*display);

    if (auto* content = getContentComponent();
        content != nullptr && (outer.getWidth() > area.getWidth() || outer.getHeight() > area.getHeight()))
    {
        const auto border = getContentComponentBorder();
        const auto roomWidth = area.getWidth() - frame.getLeftAndRight() - border.getLeftAndRight();
        const auto roomHeight = area.getHeight() - frame.getTopAndBottom() - border.getTopAndBottom();

        if (roomWidth > 0 && roomHeight > 0 && content->getWidth() > 0 && content->getHeight() > 0)
        {
            const auto factor = juce::jmin (1.0, static_cast<double> (roomWidth) / content->getWidth(),
                                            static_cast<double> (roomHeight) / content->getHeight());
            // The window follows at once (childBoundsChanged); the editor takes the new zoom.
            content->setSize (static_cast<int> (content->getWidth() * factor),
                              static_cast<int> (content->getHeight() * factor));
            outer = frame.addedTo (getScreenBounds());
        }
    }

    const auto placed = outer.constrainedWithin (area);

    if (placed.getPosition() != outer.getPosition())
        setTopLeftPosition (placed.getX() + frame.getLeft(), placed.getY() + frame.getTop());
}

void StandaloneAppWindow::requestQuit() { juce::JUCEApplicationBase::quit(); }

void StandaloneAppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    else
        requestQuit();
}

void StandaloneAppWindow::moved()
{
    juce::DocumentWindow::moved();

    if (processor == nullptr || ! positioned)
        return;

    const auto whole = isFullScreen() || isMinimised() || isKioskMode();

    if (ownChange)
    {
        if (! whole)
            wantedPlace = getPosition();
        return;
    }

    // On a scaled display JUCE may read the place where the X server has the window back as a
    // neighbouring one of its coordinates: a window that the server still has where it asked to be
    // has not moved. (A move asked for in the process reaches the server only later, and the window
    // manager may carry it out at any moment: the server's place is read once for both.)
    if (auto* peer = getPeer(); peer != nullptr && ! whole && ! hasImposedSize() &&
        isServerPlaceNear (*peer, { wantedPlace, getScreenPosition() }))
        return;

    // Until the window manager has shown the window where it asked (settled), a place is the
    // window manager's, not the user's; so is one that comes with a size nobody asked for.
    if (! settled || hasImposedSize())
    {
        if (framed)
            quietUntilMs = juce::Time::getMillisecondCounter() + settleQuietMs;

        triggerAsyncUpdate();
        return;
    }

    if (! whole)
        wantedPlace = getPosition();

    if (auto* settings = processor->getSettings())
    {
        settings::setWindowPosition (settings, getScreenPosition());
        settings::setFullScreen (settings, isFullScreen());
    }
}

juce::String StandaloneAppWindow::describeSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    std::ostringstream rate;
    rate << setup.sampleRate;

    juce::String line ("AUDIO");

    if (setup.outputDeviceName.isNotEmpty())
        line << " out: " << setup.outputDeviceName << " " << setup.outputChannels.countNumberOfSetBits();

    if (setup.inputDeviceName.isNotEmpty())
        line << " in: " << setup.inputDeviceName << " " << setup.inputChannels.countNumberOfSetBits();

    line << " sample-rate: " << rate.str() << "Hz buffer-size: " << setup.bufferSize;
    return line;
}

void StandaloneAppWindow::noteNoDeviceChoice()
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    // A type that lists nothing (a JACK server away) offers no choice to make.
    if (type == nullptr || (type->getDeviceNames (false).isEmpty() && type->getDeviceNames (true).isEmpty()))
        return;

    const auto chosen = deviceManager.createStateXml();
    noDeviceChosenOn = namesNoDevice (chosen.get()) ? type->getTypeName() : juce::String();
}

void StandaloneAppWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (processor == nullptr)
        return;

    noteNoDeviceChoice();

    // A device that failed to open or went away leaves no set-up worth keeping: the stored one
    // still names what the user chose, to be tried again at the next start.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        return;

    deviceManager.setOpenProblem ({});

    if (auto* settings = processor->getSettings())
        if (const auto state = deviceManager.createStateXml())
            settings::setAudioSetup (settings, state.get());

    logging::logInstanceMessage (processor->getInstanceLog(), describeSetup (deviceManager.getAudioDeviceSetup()));
}

juce::AudioProcessor* StandaloneAppWindow::getProcessor() noexcept { return processor.get(); }

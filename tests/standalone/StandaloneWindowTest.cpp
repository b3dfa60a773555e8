/*
 * Tests the standalone application window against a private JACK server that the fixture starts,
 * together with a JACK test client named "tester" that plays a sine and can act as timebase
 * master. Windows share one settings file, so a test often writes through one window, lets it
 * close, then builds a second window to check what is restored. pumpUntil runs the message loop
 * until a condition holds, because device changes, stored settings and log lines arrive
 * asynchronously. The log file is read back to check the line the window writes for each opened
 * device.
 */
#include "core/plugin/PluginCore.h"
#include "core/plugin/WrapperType.h"
#include "core/presets/DocumentState.h"
#include "engine/events/EngineEvent.h"
#include "engine/graph/Module.h"
#include "processor/graph/GraphAddresses.h"
#include "standalone/AppClass.h"
#include "standalone/JackDeviceType.h"
#include "standalone/StandaloneAppWindow.h"
#include "storage/log/LogFile.h"
#include "storage/settings/Settings.h"
#include "tests/standalone/JackTestServer.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Null when the window has no plugin core; otherwise the core's properties file, which every
// window of the program shares.
juce::PropertiesFile* settingsOf (StandaloneAppWindow& window)
{
    return window.getPluginCore() != nullptr ? window.getPluginCore()->getSettings() : nullptr;
}

// Switches the manager to the JACK type and names the same device for input and output with
// default channels. Succeeds only if the set-up call returns an empty error string and a device is
// then actually open.
bool openJackDevice (StandaloneAppWindow& window, const juce::String& name)
{
    auto& manager = window.getDeviceManager();
    manager.setCurrentAudioDeviceType (JackDeviceType::typeName, true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = name;
    setup.inputDeviceName = name;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    return manager.setAudioDeviceSetup (setup, true).isEmpty() && manager.getCurrentAudioDevice() != nullptr;
}

bool openTester (StandaloneAppWindow& window) { return openJackDevice (window, "tester"); }

/** Stores a set-up of the type naming the device, as a run that chose it leaves it for the next. */
void storeChoice (const juce::String& type, const juce::String& name)
{
    // Built only to reach the shared settings; the ASSERT inside returns from this helper alone,
    // not from the calling test.
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    auto* settings = settingsOf (window);
    ASSERT_NE (settings, nullptr);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", type);
    setup.setAttribute ("audioOutputDeviceName", name);
    setup.setAttribute ("audioInputDeviceName", name);
    settings::setAudioSetup (settings, &setup);
    // Writes to disk now, so the next window's constructor reads this set-up instead of the
    // default.
    settings->saveIfNeeded();
}

/** Stores a JACK set-up naming the device. */
void storeJackChoice (const juce::String& name) { storeChoice ("JACK", name); }

// The whole default log file, read afresh on each call so that polling sees newly written lines.
juce::String readLog() { return logging::getDefaultLogFile().loadFileAsString(); }
} // namespace

// Every test here needs a running server and an open tester client; the members are built in
// declaration order, so the server exists before the client connects and outlives it on teardown.
class StandaloneWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No server means no JACK type to test, so the test is skipped rather than failed.
        if (! server.isRunning())
            GTEST_SKIP() << "jackd could not be started";
        ASSERT_TRUE (tester.isOpen());
    }

    JackTestServer server;
    JackTestClient tester;
};

// The window must publish itself as the single instance and its player as both the global player
// and the core's play head; with no editor shown the content keeps the empty size.
TEST_F (StandaloneWindow, BuildsTheProcessorAsStandAloneAndPublishesItselfAndThePlayer)
{
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    ASSERT_NE (window.getPluginCore(), nullptr);
    EXPECT_EQ (window.getPluginCore()->getWrapperNumber(), wrapper::standalone);
    EXPECT_EQ (StandaloneAppWindow::getInstance(), &window);
    EXPECT_EQ (StandaloneAppWindow::getPlayer(), &window.getOwnPlayer());
    EXPECT_EQ (window.getPluginCore()->getPlayHead(), &window.getOwnPlayer());
    EXPECT_EQ (window.getName(), "Pellin2");
    EXPECT_EQ (window.getContentComponent()->getWidth(), StandaloneAppWindow::emptyWidth);
    EXPECT_EQ (window.getContentComponent()->getHeight(), StandaloneAppWindow::emptyHeight);

    // JACK and ALSA are both expected among the registered device types.
    auto types = juce::StringArray();
    for (auto* type : window.getDeviceManager().getAvailableDeviceTypes())
        types.add (type->getTypeName());
    EXPECT_TRUE (types.contains ("JACK"));
    EXPECT_TRUE (types.contains ("ALSA"));
}

TEST_F (StandaloneWindow, RunsTheProcessorOnTheJackDeviceAndFollowsTheMaster)
{
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    ASSERT_TRUE (openTester (window));

    // The exact line the window logs once the tester device runs with two channels each way at the
    // server's rate and block size.
    const juce::String expected ("AUDIO out: tester 2 in: tester 2 sample-rate: 48000Hz buffer-size: 256");
    EXPECT_TRUE (pumpUntil ([&] { return readLog().contains (expected); })) << readLog().getLastCharacters (600);

    // The processed sine comes back to the test client through its ports.
    tester.resetInputPeak();
    // The peak must rise above a small floor yet stay under 8, so both silence and runaway gain
    // fail.
    EXPECT_TRUE (pumpUntil ([&] { return tester.getInputPeak() > 0.05f; })) << tester.getInputPeak();
    EXPECT_LT (tester.getInputPeak(), 8.0f);

    // With the tester as timebase master, the player must take the master's tempo and position;
    // bar 3, beat 2, tick 960 is expected to read as 9.5 quarter notes.
    auto& player = window.getOwnPlayer();
    tester.tempo = 97.0;
    tester.bar = 3;
    tester.beat = 2;
    tester.tick = 960;
    ASSERT_TRUE (tester.becomeTimebaseMaster());
    tester.relocate();
    EXPECT_TRUE (pumpUntil ([&] { return player.getTempo() == 97.0 && player.getPpqPosition() == 9.5; }));
    // Relocating alone does not start the transport.
    EXPECT_FALSE (player.isPlaying());

    tester.start();
    EXPECT_TRUE (pumpUntil ([&] { return player.isPlaying(); }));
    tester.stop();
    EXPECT_TRUE (pumpUntil ([&] { return ! player.isPlaying(); }));

    // Once no client reports bar, beat and tick, the player's own tempo and play state take effect
    // again.
    tester.releaseTimebase();
    tester.relocate();
    ASSERT_TRUE (pumpUntil ([&] { return ! tester.reportsBarBeatTick(); }));
    player.setTempo (133.0);
    player.setPlaying (true);
    EXPECT_TRUE (pumpUntil ([&] { return player.getTempo() == 133.0 && player.isPlaying(); }));
}

TEST_F (StandaloneWindow, RestoresTheDeviceSetupAndThePositionOnTheNextStart)
{
    // Read back from the settings instead of taken as 137,91, since the window manager may place
    // the window differently from the request.
    juce::Point<int> stored;
    {
        StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
        ASSERT_TRUE (openTester (window));
        window.setVisible (true);
        // A user moves the window once it has appeared where it asked to be.
        ASSERT_TRUE (pumpUntil ([&] { return window.hasSettled(); }));
        window.setTopLeftPosition (137, 91);
        auto* settings = settingsOf (window);
        ASSERT_NE (settings, nullptr);
        // The move is stored once the window manager has carried it out.
        EXPECT_TRUE (pumpUntil ([&] { return settings::hasWindowPosition (settings); }));
        stored = settings::getWindowPosition (settings);
        // Opening the tester must also have stored the JACK choice for the next start.
        const auto setup = settings::getAudioSetup (settings);
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
        EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "tester");
    }

    // A fresh window must reopen the stored JACK device and return to the stored position.
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    auto* device = window.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getName(), "tester");
    EXPECT_EQ (window.getPosition(), stored);
}

// A stored set-up naming a device that does not exist must not be reopened.
TEST_F (StandaloneWindow, AStoredSetupNamingAMissingDeviceFallsBackToTheDefault)
{
    {
        StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
        auto* settings = settingsOf (window);
        ASSERT_NE (settings, nullptr);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "ghost");
        setup.setAttribute ("audioInputDeviceName", "ghost");
        settings::setAudioSetup (settings, &setup);
        settings->saveIfNeeded();
    }

    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    auto* device = window.getDeviceManager().getCurrentAudioDevice();

    // Nothing may open at all, in which case there is nothing further to check.
    if (device != nullptr)
    {
        EXPECT_NE (device->getName(), "ghost");
    }

    // The JACK server's own hardware client is the default there.
    if (device != nullptr && device->getTypeName() == "JACK")
    {
        EXPECT_EQ (device->getName(), "system");
    }
}

// Losing the server must close the device and report a problem, yet leave the stored choice
// exactly as it was so the next start tries it again.
TEST_F (StandaloneWindow, ADeviceThatGoesAwayKeepsTheStoredSetupAndTheProgramRunning)
{
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    ASSERT_TRUE (openTester (window));
    // Gives the window time to store the tester set-up before it is read.
    pump (100);
    auto* settings = settingsOf (window);
    const auto before = settings::getAudioSetup (settings);
    ASSERT_NE (before, nullptr);

    tester.close();
    server.stop();

    // The last problem is kept on the JACK type object, which outlives the closed device.
    auto* type = dynamic_cast<JackDeviceType*> (window.getDeviceManager().getCurrentDeviceTypeObject());
    ASSERT_NE (type, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return type->getLastProblem().isNotEmpty(); }));
    EXPECT_TRUE (pumpUntil ([&] { return window.getDeviceManager().getCurrentAudioDevice() == nullptr; }));

    const auto after = settings::getAudioSetup (settings);
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false));
}

// A block-size change from the server must re-prepare the core at the new size, with the same
// rate, device, channels, document state and stored choice.
TEST_F (StandaloneWindow, ANewServerBlockSizePreparesTheProcessorAgainAndKeepsItsStateAndTheSetup)
{
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    ASSERT_TRUE (openTester (window));
    auto* core = window.getPluginCore();
    auto& manager = window.getDeviceManager();
    ASSERT_TRUE (pumpUntil ([&] { return core->getBlockSize() == 256; }));

    // An edit that the change must not undo.
    auto* parameter = core->getParameters()[3];
    // Moves the parameter across 0.5 whatever its start: 0.3 becomes 0.8 and 0.7 becomes 0.2, so
    // the edit is always a real change.
    parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.8f : 0.2f);
    const auto documentBefore = core->getDocumentState().createPresetXml();
    const auto setupBefore = manager.getAudioDeviceSetup();
    // The window stores the choice when the device manager's change message arrives.
    ASSERT_TRUE (pumpUntil ([&] { return settings::getAudioSetup (settingsOf (window)) != nullptr; }));
    const auto storedBefore = settings::getAudioSetup (settingsOf (window));

    // Changed through the tester's own client handle; JACK applies the size server-wide, so the
    // window's device sees it as well.
    ASSERT_EQ (jack_set_buffer_size (tester.get(), 1024), 0);
    EXPECT_TRUE (pumpUntil ([&] { return core->getBlockSize() == 1024; })) << core->getBlockSize();
    EXPECT_EQ (core->getSampleRate(), 48000.0);
    EXPECT_EQ (manager.getAudioDeviceSetup().bufferSize, 1024);
    // The log line must be written again for the new block size.
    EXPECT_TRUE (pumpUntil ([&] {
        return readLog().contains ("out: tester 2 in: tester 2 sample-rate: 48000Hz buffer-size: 1024");
    })) << readLog().getLastCharacters (600);

    // Still on the same device and channels, with the same sound and the same stored choice.
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "tester");
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels, setupBefore.outputChannels);
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels, setupBefore.inputChannels);
    EXPECT_TRUE (core->getDocumentState().createPresetXml()->isEquivalentTo (documentBefore.get(), false));
    const auto storedAfter = settings::getAudioSetup (settingsOf (window));
    ASSERT_NE (storedAfter, nullptr);
    EXPECT_TRUE (storedAfter->isEquivalentTo (storedBefore.get(), false));

    // Sound still passes through the processor after the re-preparation.
    tester.resetInputPeak();
    EXPECT_TRUE (pumpUntil ([&] { return tester.getInputPeak() > 0.05f; })) << tester.getInputPeak();
}

TEST_F (StandaloneWindow, RunsOnTheServerAgainWhenItReturns)
{
    // The server's own client is there as soon as the server is, unlike the tester.
    storeJackChoice ("system");
    // The window opens the stored "system" device as soon as it is built.
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    auto& manager = window.getDeviceManager();
    auto& player = window.getOwnPlayer();
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (manager.getCurrentAudioDevice()->getName(), "system");
    // The window stores the device manager's full account of the choice once its change message arrives.
    ASSERT_TRUE (pumpUntil ([&] {
        const auto current = settings::getAudioSetup (settingsOf (window));
        const auto chosen = manager.createStateXml();
        return current != nullptr && chosen != nullptr && current->isEquivalentTo (chosen.get(), false);
    }));
    const auto stored = settings::getAudioSetup (settingsOf (window));

    tester.close();
    server.stop();
    // The device closes when the server goes away.
    ASSERT_TRUE (pumpUntil ([&] { return manager.getCurrentAudioDevice() == nullptr; }));

    server.start();
    ASSERT_TRUE (server.isRunning());
    // Once the server returns, the stored device must reopen on its own, with two output channels.
    EXPECT_TRUE (pumpUntil ([&] {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->getTypeName() == "JACK" && device->getName() == "system";
    }));
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), 2);

    // The processor runs on it: the transport moves on block by block.
    const auto before = player.getPpqPosition();
    // The position only advances when the processor is called block by block, so this shows the
    // device really runs.
    EXPECT_TRUE (pumpUntil ([&] { return player.getPpqPosition() > before + 0.1; }));

    // The return must not rewrite the stored choice.
    const auto after = settings::getAudioSetup (settingsOf (window));
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->isEquivalentTo (stored.get(), false));
}

// The server is stopped before the window is built, so the stored device cannot open at start-up
// and must open later when the server appears.
TEST_F (StandaloneWindow, AStoredJackSetupOpensWhenTheServerStartsAfterTheProgram)
{
    storeJackChoice ("system");
    tester.close();
    server.stop();
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    auto& manager = window.getDeviceManager();
    ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);

    server.start();
    ASSERT_TRUE (server.isRunning());
    EXPECT_TRUE (pumpUntil ([&] {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->getTypeName() == "JACK" && device->getName() == "system";
    }));
}

// If the program's first choice fails, picking JACK with no server running must wait, then open
// the server's own "system" client both ways once the server starts.
TEST_F (StandaloneWindow, JackChosenBeforeItsServerRunsOpensTheServersDefaultsWhenItAppears)
{
    // Started on a set-up that cannot open, then the user picks JACK while no server runs.
    storeChoice ("ALSA", "pellin-test-no-such-device");
    tester.close();
    server.stop();
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    auto& manager = window.getDeviceManager();

    // Switches away first when the window has already fallen back to JACK, so the next call is a
    // real change of type.
    if (manager.getCurrentAudioDeviceType() == JackDeviceType::typeName)
        manager.setCurrentAudioDeviceType ("ALSA", true);

    manager.setCurrentAudioDeviceType (JackDeviceType::typeName, true);
    // Delivers the manager's change message now, so the checks below see its result.
    manager.dispatchPendingMessages();
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), JackDeviceType::typeName);
    ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);

    server.start();
    ASSERT_TRUE (server.isRunning());
    // Both ways, as a start with the server running opens them: the effect hears its input.
    EXPECT_TRUE (pumpUntil ([&] {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->getTypeName() == "JACK";
    }));
    const auto setup = manager.getAudioDeviceSetup();
    EXPECT_EQ (setup.outputDeviceName, "system");
    EXPECT_EQ (setup.inputDeviceName, "system");
    EXPECT_EQ (setup.outputChannels.countNumberOfSetBits(), 2);
    EXPECT_EQ (setup.inputChannels.countNumberOfSetBits(), 2);

    // It is the choice now, kept for the next start.
    EXPECT_TRUE (pumpUntil ([&] {
        const auto stored = settings::getAudioSetup (settingsOf (window));
        return stored != nullptr && stored->getStringAttribute ("deviceType") == "JACK" &&
            stored->getStringAttribute ("audioInputDeviceName") == "system" &&
            stored->getStringAttribute ("audioOutputDeviceName") == "system";
    }));
}

// Clearing both device names closes the device; a server that later returns must not reopen
// anything, since no device was chosen.
TEST_F (StandaloneWindow, NoDeviceChosenWhileTheServerRanStaysClosedWhenTheServerReturns)
{
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    auto& manager = window.getDeviceManager();
    ASSERT_TRUE (openTester (window));

    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = {};
    setup.inputDeviceName = {};
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
    manager.dispatchPendingMessages();
    ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);

    auto* type = dynamic_cast<JackDeviceType*> (manager.getCurrentDeviceTypeObject());
    ASSERT_NE (type, nullptr);
    tester.close();
    server.stop();
    // No device runs to notice the shutdown; the next scan finds no server.
    manager.getAvailableDeviceTypes();
    type->scanForDevices();
    ASSERT_TRUE (type->isWaitingForServer());

    server.start();
    ASSERT_TRUE (server.isRunning());
    // Finding the server again ends the wait, yet the device stays closed and the output name
    // stays empty.
    ASSERT_TRUE (pumpUntil ([&] { return ! type->isWaitingForServer(); }));
    manager.dispatchPendingMessages();
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (manager.getAudioDeviceSetup().outputDeviceName.isEmpty());
}

// The two input and two output meters of the output chain's module must drop to a zero peak and no
// clip once audio stops, within the longer limit passed to pumpUntil.
TEST_F (StandaloneWindow, TheMetersFallToSilenceWhenTheServerShutsDown)
{
    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    ASSERT_TRUE (openTester (window));
    auto* core = window.getPluginCore();
    std::vector<LevelMeterRecord*> meters;

    // Each meter must exist; the index is printed if one is missing.
    for (const auto index : { graphModule::inputMeterLeft, graphModule::inputMeterRight, graphModule::outputMeterLeft,
                              graphModule::outputMeterRight })
    {
        meters.push_back (core->getModuleMeter (chain::output, index));
        ASSERT_NE (meters.back(), nullptr) << index;
    }

    // The tester's sine at half scale lights the input meters.
    ASSERT_TRUE (pumpUntil ([&] { return meters[0]->peak.load() > 0.25f && meters[1]->peak.load() > 0.25f; }))
        << meters[0]->peak.load();

    tester.close();
    server.stop();
    EXPECT_TRUE (pumpUntil (
        [&] {
            return std::all_of (meters.begin(), meters.end(),
                                [] (auto* m) { return m->peak.load() == 0.0f && m->clip.load() == 0; });
        },
        5000))
        << meters[0]->peak.load() << " " << meters[2]->peak.load();
}

// With no stored position the second window must be centred on the primary display's user area, to
// within 2 pixels.
TEST (StandaloneWindowFirstStart, CentresTheWindowWithoutAStoredPosition)
{
    ::setenv ("JACK_DEFAULT_SERVER", "pellin-test-no-such-server", 1);
    {
        StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
        auto* settings = settingsOf (window);
        ASSERT_NE (settings, nullptr);
        settings->removeValue ("WindowX");
        settings->removeValue ("WindowY");
        settings->saveIfNeeded();
    }

    // The first window's scope has closed, so this window reads the settings without a position.
    StandaloneAppWindow second ("Pellin2", juce::Colours::silver);
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR (second.getBounds().getCentreX(), area.getCentreX(), 2) << second.getBounds().toString();
    EXPECT_NEAR (second.getBounds().getCentreY(), area.getCentreY(), 2) << area.toString();
}

// The channel count is the number of set bits: a mask of 3 sets bits 0 and 1 and is logged as 2.
// An empty input name drops the whole "in:" part, and a fractional rate such as 22050.5 is printed
// as it is.
TEST (StandaloneLogLine, NamesTheDevicesTheirChannelsRateAndBuffer)
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "default";
    setup.inputDeviceName = "default";
    setup.outputChannels = 3;
    setup.inputChannels = 3;
    setup.sampleRate = 44100.0;
    setup.bufferSize = 512;
    EXPECT_EQ (StandaloneAppWindow::describeSetup (setup),
               "AUDIO out: default 2 in: default 2 sample-rate: 44100Hz buffer-size: 512");

    setup.inputDeviceName = {};
    setup.sampleRate = 22050.5;
    EXPECT_EQ (StandaloneAppWindow::describeSetup (setup),
               "AUDIO out: default 2 sample-rate: 22050.5Hz buffer-size: 512");
}

// A freshly built application reports its name and version, allows several instances and has no
// window yet.
TEST (StandaloneApp, NamesItselfAndAllowsSeveralInstances)
{
    AppClass app;
    EXPECT_EQ (app.getApplicationName(), "Pellin2");
    EXPECT_EQ (app.getApplicationVersion(), "2.4.1");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
    EXPECT_EQ (app.getWindow(), nullptr);
}

// A stored full-screen flag must make the next window open full screen, even with no audio device
// available.
TEST (StandaloneWindowFullScreen, AStoredFullScreenStateReopensFullScreen)
{
    ::setenv ("JACK_DEFAULT_SERVER", "pellin-test-no-such-server", 1);
    {
        StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
        auto* settings = settingsOf (window);
        ASSERT_NE (settings, nullptr);
        EXPECT_FALSE (window.isFullScreen());
        settings::setFullScreen (settings, true);
        settings->saveIfNeeded();
    }

    StandaloneAppWindow window ("Pellin2", juce::Colours::silver);
    EXPECT_TRUE (window.isFullScreen());
    // Put back so this state does not reach windows built after this test.
    settings::setFullScreen (settingsOf (window), false);
    // Without a server and a sound card the program still runs, just without a device.
    EXPECT_NE (window.getPluginCore(), nullptr);
}

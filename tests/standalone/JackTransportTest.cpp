/*
 * Tests how JACK positions become transport fields and how a JACK device behaves on a live server.
 * barBeatTick builds a position whose only valid part is bar, beat and tick. The
 * JackTransportFields tests feed it through update() and check activity, play state, tempo and
 * quarter-note position, including positions that must be refused. The server tests scan clients,
 * follow a tester acting as timebase master through a Player, and shut the server down under a
 * running device.
 */
#include "standalone/JackDevice.h"
#include "standalone/JackDeviceType.h"
#include "standalone/Player.h"
#include "tests/standalone/JackTestServer.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// memset zeroes every field not set below, and valid carries only the bar-beat-tick bit, so
// nothing else in the position is meaningful.
jack_position_t barBeatTick (int bar, int beat, int tick, double ticksPerBeat, double bpm, int beatsPerBar = 4)
{
    jack_position_t position;
    std::memset (&position, 0, sizeof (position));
    position.valid = JackPositionBBT;
    position.bar = bar;
    position.beat = beat;
    position.tick = tick;
    position.ticks_per_beat = ticksPerBeat;
    position.beats_per_minute = bpm;
    position.beats_per_bar = static_cast<float> (beatsPerBar);
    position.beat_type = 4;
    return position;
}
} // namespace

// Each bar counts four quarter notes whatever beats per bar says: bar 3, beat 2, tick 960 of 1920
// gives (3-1)*4 + (2-1) + 0.5 = 9.5; bar 2 with 3 beats per bar still gives 4.0; bar 5, beat 4,
// tick 240 of 480 gives 16 + 3 + 0.5 = 19.5.
TEST (JackTransportFields, BarBeatTickBecomesQuarterNotesSinceBarOneAtFourBeatsPerBar)
{
    struct Case
    {
        int bar, beat, tick;
        double ticksPerBeat;
        int beatsPerBar;
        double expected;
    };
    for (const auto& c : { Case { 3, 2, 960, 1920.0, 4, 9.5 }, Case { 2, 1, 0, 1920.0, 3, 4.0 },
                           Case { 1, 1, 0, 960.0, 4, 0.0 }, Case { 5, 4, 240, 480.0, 7, 19.5 } })
    {
        JackTransportFields fields;
        fields.update (JackTransportRolling, barBeatTick (c.bar, c.beat, c.tick, c.ticksPerBeat, 133.0, c.beatsPerBar));
        EXPECT_TRUE (fields.active);
        EXPECT_TRUE (fields.playing);
        EXPECT_EQ (fields.tempo, 133.0);
        EXPECT_DOUBLE_EQ (fields.ppq, c.expected) << c.bar << " " << c.beat << " " << c.tick;
    }
}

// A stopped transport stays active and sets the position, here (2-1)*4 = 4, but does not play.
TEST (JackTransportFields, AStoppedTransportWithATempoIsFollowedAndStopped)
{
    JackTransportFields fields;
    fields.update (JackTransportStopped, barBeatTick (2, 1, 0, 1920.0, 90.0));
    EXPECT_TRUE (fields.active);
    EXPECT_FALSE (fields.playing);
    EXPECT_EQ (fields.ppq, 4.0);
}

// Each refused position switches following off and zeroes the tempo but keeps the last good ppq.
// The cases are zero, NaN or negative ticks per beat, a tempo of 1, a NaN or infinite tempo, and a
// missing bar-beat-tick bit.
TEST (JackTransportFields, PositionsThatCannotBeFollowedLeaveThePpqAlone)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    auto noBarBeatTick = barBeatTick (3, 2, 960, 1920.0, 120.0);
    noBarBeatTick.valid = static_cast<jack_position_bits_t> (0);

    for (const auto& position :
         { barBeatTick (3, 2, 960, 0.0, 120.0), barBeatTick (3, 2, 960, 1920.0, 1.0),
           barBeatTick (3, 2, 960, 1920.0, nan), barBeatTick (3, 2, 960, 1920.0, inf),
           barBeatTick (3, 2, 960, nan, 120.0), barBeatTick (3, 2, 960, -1920.0, 120.0), noBarBeatTick })
    {
        JackTransportFields fields;
        // Bar 1, beat 2 gives (1-1)*4 + 1 = 1.0, the ppq each refused position must leave in
        // place.
        fields.update (JackTransportRolling, barBeatTick (1, 2, 0, 1920.0, 100.0));
        ASSERT_EQ (fields.ppq, 1.0);
        fields.update (JackTransportRolling, position);
        EXPECT_FALSE (fields.active);
        EXPECT_FALSE (fields.playing);
        EXPECT_EQ (fields.tempo, 0.0);
        EXPECT_EQ (fields.ppq, 1.0);
    }
}

TEST (JackTransportFields, TheDefaultsOfADeviceFollowNothing)
{
    // An empty subclass gets the base class defaults, which follow no transport.
    struct Neutral : AudioDeviceTransport
    {
    } neutral;
    EXPECT_FALSE (neutral.isTransportActive());
    EXPECT_EQ (neutral.getTransportTempo(), 0.0);
    EXPECT_EQ (neutral.getTransportPpqPosition(), 0.0);
    EXPECT_FALSE (neutral.isTransportPlaying());
}

//==============================================================================
class JackDeviceOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! server.isRunning())
            GTEST_SKIP() << "jackd could not be started";
    }

    JackTestServer server;
};

TEST_F (JackDeviceOnServer, TheScanListsOtherClientsAndHidesOurOwn)
{
    JackTestClient tester;
    ASSERT_TRUE (tester.isOpen());

    JackDeviceType type ("Pellin2");
    EXPECT_EQ (type.getTypeName(), "JACK");
    type.scanForDevices();
    EXPECT_TRUE (type.getDeviceNames (false).contains ("tester"));
    EXPECT_TRUE (type.getDeviceNames (true).contains ("tester"));
    EXPECT_TRUE (type.getDeviceNames (false).contains ("system"));
    // The server's "system" client is the default device.
    EXPECT_EQ (type.getDefaultDeviceIndex (false), type.getDeviceNames (false).indexOf ("system"));

    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("tester", "tester"));
    ASSERT_NE (device, nullptr);
    // The device's outputs feed the tester's input ports and its inputs come from the tester's
    // outputs, so the channel names are swapped.
    EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ({ "in_1", "in_2" }));
    EXPECT_EQ (device->getInputChannelNames(), juce::StringArray ({ "out_1", "out_2" }));
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (device->open (3, 3, 48000.0, 256), "");

    // Rescanned after opening, when the device's own client exists; names starting with the name
    // passed to the type must stay hidden.
    type.scanForDevices();
    for (const auto& name : type.getDeviceNames (false))
        EXPECT_FALSE (name.startsWith ("Pellin2")) << name;
    for (const auto& name : type.getDeviceNames (true))
        EXPECT_FALSE (name.startsWith ("Pellin2")) << name;
    // The open device is found at its client's position in the list.
    EXPECT_EQ (type.getIndexOfDevice (device.get(), false), type.getDeviceNames (false).indexOf ("tester"));
}

TEST_F (JackDeviceOnServer, ThePlayerFollowsATimebaseMasterAndKeepsItsOwnTransportWhenItGoes)
{
    JackTestClient tester;
    ASSERT_TRUE (tester.isOpen());
    JackDeviceType type ("Pellin2");
    type.scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("tester", "tester"));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open (3, 3, 48000.0, 256), "");

    Player player;
    device->start (&player);
    EXPECT_EQ (player.getSampleRate(), 48000.0);

    // No master yet: the Player's own transport plays on at 120.
    EXPECT_TRUE (pumpUntil ([&] { return player.getPpqPosition() > 0.1; }));
    EXPECT_EQ (player.getTempo(), 120.0);

    tester.tempo = 90.0;
    tester.bar = 3;
    tester.beat = 2;
    tester.tick = 960;
    ASSERT_TRUE (tester.becomeTimebaseMaster());
    // Relocating makes a stopped master report its position, which is bar 3, beat 2, tick 960 of
    // 1920, or 9.5.
    tester.relocate();
    EXPECT_TRUE (pumpUntil ([&] { return player.getTempo() == 90.0; }));
    EXPECT_TRUE (pumpUntil ([&] { return ! player.isPlaying(); }));
    // The block after the query does not advance a stopped transport.
    EXPECT_TRUE (pumpUntil ([&] { return player.getPpqPosition() == 9.5; }));

    // One 256-frame block at 90 bpm and 48 kHz is 0.008 quarter notes, so a rolling block should
    // report 9.508.
    tester.start();
    EXPECT_TRUE (pumpUntil ([&] { return player.isPlaying(); }));
    // Each block starts at the master's position and moves on by one block at its tempo.
    EXPECT_TRUE (
        pumpUntil ([&] { return std::abs (player.getPpqPosition() - (9.5 + 256.0 * 90.0 / (48000.0 * 60.0))) < 1e-9; }));

    tester.stop();
    EXPECT_TRUE (pumpUntil ([&] { return ! player.isPlaying(); }));

    tester.bar = 5;
    tester.beat = 1;
    tester.tick = 0;
    tester.tempo = 140.0;
    tester.relocate();
    // Bar 5, beat 1, tick 0 is (5-1)*4 = 16 quarter notes.
    EXPECT_TRUE (pumpUntil ([&] { return player.getPpqPosition() == 16.0 && player.getTempo() == 140.0; }));

    // A master that reports no ticks per beat is not followed.
    tester.ticksPerBeat = 0.0;
    tester.tempo = 100.0;
    tester.relocate();
    // The test waits until the transport really carries zero ticks per beat, so the checks below
    // see the refused position.
    ASSERT_TRUE (pumpUntil ([&] { return tester.reportedTicksPerBeat() == 0.0; }));
    // With the master refused, only the Player's own command makes it play, from 16 at the last
    // followed tempo of 140.
    player.setPlaying (true);
    EXPECT_TRUE (pumpUntil ([&] { return player.isPlaying() && player.getPpqPosition() > 16.2; }));
    EXPECT_EQ (player.getTempo(), 140.0);
    EXPECT_TRUE (std::isfinite (player.getPpqPosition()));

    // Without a master the Player keeps its own transport and takes commands again.
    tester.ticksPerBeat = 1920.0;
    tester.releaseTimebase();
    tester.relocate();
    // A released master's position lingers for a cycle or two, so the test waits until it is gone
    // before posting commands.
    ASSERT_TRUE (pumpUntil ([&] { return ! tester.reportsBarBeatTick(); }));
    player.setTempo (75.0);
    EXPECT_TRUE (pumpUntil ([&] { return player.getTempo() == 75.0; }));
    const auto before = player.getPpqPosition();
    EXPECT_TRUE (pumpUntil ([&] { return player.getPpqPosition() > before + 0.1; }));
    EXPECT_EQ (player.getTempo(), 75.0);

    device->stop();
    device->close();
}

TEST_F (JackDeviceOnServer, AServerThatGoesAwayIsReportedAndLeavesTheDeviceClosable)
{
    JackTestClient tester;
    JackDeviceType type ("Pellin2");
    type.scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("tester", "tester"));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open (3, 3, 48000.0, 256), "");
    Player player;
    device->start (&player);

    // The tester client is closed before the server is stopped.
    tester.close();
    server.stop();
    // Both reports arrive asynchronously, so each is pumped for.
    EXPECT_TRUE (pumpUntil ([&] { return type.getLastProblem().isNotEmpty(); }));
    EXPECT_TRUE (pumpUntil ([&] { return device->getLastError().isNotEmpty(); }));
    EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
    device->stop();
    device->close();
    device.reset();
}

TEST (JackDeviceWithoutServer, NoServerMeansNoDevicesAndAClearProblem)
{
    ::setenv ("JACK_DEFAULT_SERVER", "pellin-test-no-such-server", 1);
    JackDeviceType type ("Pellin2");
    type.scanForDevices();
    EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
    EXPECT_TRUE (type.getDeviceNames (true).isEmpty());
    EXPECT_EQ (type.getLastProblem(), "No JACK server is running");
    EXPECT_EQ (type.createDevice ("system", "system"), nullptr);
}

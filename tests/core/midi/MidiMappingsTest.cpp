/*
 * Tests the controller-to-parameter mapping table. It covers how an incoming controller message
 * reaches every parameter mapped to it, how table edits and learn-mode changes reach listeners,
 * and how the table is saved to and loaded from a property set. A recording callback collects each
 * mapped controller change, and a logging listener turns each notification into one string, so
 * whole sequences can be compared. Every fixture test uses a table built around the fixture's
 * callback and a five-name list whose positions are the parameter indices that save and load use.
 * Save writes one XML value, while load prefers that XML form over older per-parameter keys.
 */
#include "core/midi/MidiMappings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Keeps every mapped controller change as a (sample position, parameter index, value) tuple in
// arrival order, so tests can check both order and count.
struct RecordingCallback : MidiMappings::Callback
{
    void mappedControllerChanged (int samplePosition, int index, float value) override
    {
        calls.emplace_back (samplePosition, index, value);
    }
    std::vector<std::tuple<int, int, float>> calls;
};

// Several listeners can share one log vector, and each line is prefixed with the listener's name,
// so one vector shows how their notifications interleave.
struct LoggingListener : MidiMappings::Listener
{
    LoggingListener (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}
    void learningStarted() override { log.push_back (name + " started"); }
    void learningStopped() override { log.push_back (name + " stopped"); }
    void learnTargetChanged (int index) override { log.push_back (name + " target " + std::to_string (index)); }
    void mappingSet (const MidiMappings::Mapping& m, int index) override
    {
        log.push_back (name + " set " + std::to_string (index) + " cc" + std::to_string (m.controller) + " ch" +
                       std::to_string (m.channel));
        // onSet runs after the line is logged, which lets a test act from inside a notification,
        // as the self-removal test does.
        if (onSet)
            onSet();
    }
    void mappingRemoved (int index) override { log.push_back (name + " removed " + std::to_string (index)); }

    std::string name;
    // Held by reference, so the vector must outlive the listener; in the tests both are locals of
    // the same scope.
    std::vector<std::string>& log;
    std::function<void()> onSet;
};

class MidiMappingsTest : public ::testing::Test
{
protected:
    RecordingCallback callback;
    // Members initialise in declaration order, so callback is already constructed when it is
    // passed to the table.
    MidiMappings mappings { callback };
    // A name's position is its parameter index: 0 is "VisibleVoice", 2 is "Tune1", 3 is "Time1"
    // and 4 is "Feedback1", which ties keys like "Tune1_CC" to those indices.
    std::vector<juce::String> names { "VisibleVoice", "On1", "Tune1", "Time1", "Feedback1" };
};
} // namespace

TEST_F (MidiMappingsTest, ControllerReachesEveryParameterMappedToIt)
{
    // Indices 2 and 4 share controller 74, while index 3 uses 75. A message for 74 must therefore
    // give exactly two calls, in index order 2 then 4, with the sample position 12 and the value
    // 64/127 passed through unchanged.
    mappings.setMapping (2, { 74, 0 });
    mappings.setMapping (4, { 74, 0 });
    mappings.setMapping (3, { 75, 0 });
    // The message arrives on channel 5, and mappings stored with channel 0 still take it.
    mappings.handleController (12, 74, 5, 64.0f / 127.0f);
    ASSERT_EQ (callback.calls.size(), 2u);
    EXPECT_EQ (callback.calls[0], std::make_tuple (12, 2, 64.0f / 127.0f));
    EXPECT_EQ (std::get<1> (callback.calls[1]), 4);
}

TEST_F (MidiMappingsTest, ChannelZeroMeansAnyChannel)
{
    // Index 1 listens on channel 0 and index 2 only on channel 3. Sweeping all 16 channels for
    // both controllers should give 16 calls for index 1 and a single call for index 2.
    mappings.setMapping (1, { 20, 0 });
    mappings.setMapping (2, { 21, 3 });
    for (int channel = 1; channel <= 16; ++channel)
    {
        mappings.handleController (0, 20, channel, 1.0f);
        mappings.handleController (0, 21, channel, 1.0f);
    }
    int omni = 0, perChannel = 0;
    for (const auto& call : callback.calls)
        (std::get<1> (call) == 1 ? omni : perChannel)++;
    EXPECT_EQ (omni, 16);
    EXPECT_EQ (perChannel, 1);
}

TEST_F (MidiMappingsTest, NothingBeforeTheFirstPublicationAndRemovalIsSeen)
{
    // With an empty table nothing is dispatched. After setting and then removing index 2, the
    // table that handleController reads must again hold nothing for controller 74.
    mappings.handleController (0, 74, 1, 1.0f);
    EXPECT_TRUE (callback.calls.empty());
    mappings.setMapping (2, { 74, 0 });
    mappings.removeMapping (2);
    mappings.handleController (0, 74, 1, 1.0f);
    EXPECT_TRUE (callback.calls.empty());
}

TEST_F (MidiMappingsTest, TableEditsNotifyListeners)
{
    std::vector<std::string> log;
    LoggingListener l ("l", log);
    mappings.addListener (&l);
    // The expected log below shows four rules. A repeated setLearning(true) is silent, and
    // removing index 9, which was never mapped, still notifies. clearAll reports each mapped index
    // as removed, here only 3. Learning stops last.
    mappings.setLearning (true);
    mappings.setLearning (true); // unchanged: silent
    mappings.setLearnTarget (3);
    mappings.setMapping (3, { 7, 2 });
    mappings.removeMapping (9); // not mapped: still notifies
    mappings.clearAll();
    mappings.setLearning (false);
    EXPECT_EQ (log,
               (std::vector<std::string> { "l started", "l target 3", "l set 3 cc7 ch2", "l removed 9", "l removed 3",
                                           "l stopped" }));
}

TEST_F (MidiMappingsTest, ListenerRemovingItselfDuringNotification)
{
    std::vector<std::string> log;
    LoggingListener a ("a", log), b ("b", log), c ("c", log);
    // b unregisters itself while handling the first set. The log shows c still receives that same
    // notification and b is absent from the second one.
    b.onSet = [&] { mappings.removeListener (&b); };
    mappings.addListener (&a);
    mappings.addListener (&b);
    mappings.addListener (&c);
    mappings.setMapping (1, { 1, 0 });
    mappings.setMapping (2, { 2, 0 });
    EXPECT_EQ (log,
               (std::vector<std::string> { "a set 1 cc1 ch0", "b set 1 cc1 ch0", "c set 1 cc1 ch0", "a set 2 cc2 ch0",
                                           "c set 2 cc2 ch0" }));
}

TEST_F (MidiMappingsTest, SavesTheXmlForm)
{
    juce::PropertySet settings;
    // A key in the older per-parameter form that saving must delete.
    settings.setValue ("Tune1_CC", 21);
    mappings.setMapping (2, { 74, 0 });
    // Set after index 2, but the saved children below come out in index order, so index 0
    // ("VisibleVoice") is the first child.
    mappings.setMapping (0, { 1, 16 });
    mappings.save (&settings, names);

    const auto xml = settings.getXmlValue ("Mappings");
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("MIDI-MAPPINGS"));
    // The table was never put in per-channel mode, which saves as "Omni".
    EXPECT_EQ (xml->getStringAttribute ("Mode"), "Omni");
    ASSERT_EQ (xml->getNumChildElements(), 2);
    const auto* first = xml->getChildElement (0);
    EXPECT_TRUE (first->hasTagName ("MAPPING"));
    EXPECT_EQ (first->getAttributeName (0), "Param");
    EXPECT_EQ (first->getAttributeName (1), "Controller");
    EXPECT_EQ (first->getAttributeName (2), "Channel");
    EXPECT_EQ (first->getStringAttribute ("Param"), "VisibleVoice");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("Param"), "Tune1");
    EXPECT_EQ (xml->getChildElement (1)->getIntAttribute ("Controller"), 74);
    EXPECT_EQ (xml->getChildElement (1)->getIntAttribute ("Channel"), 0);
    EXPECT_FALSE (settings.containsKey ("Tune1_CC")); // the older key is gone
}

TEST_F (MidiMappingsTest, SaveAndLoadRoundTrip)
{
    juce::PropertySet settings;
    // Per-channel mode and a non-zero channel (9) must both survive the round trip. The loaded
    // table gets its own callback, so nothing from the first table is shared.
    mappings.setPerChannel (true);
    mappings.setMapping (1, { 64, 0 });
    mappings.setMapping (4, { 11, 9 });
    mappings.save (&settings, names);

    RecordingCallback otherCallback;
    MidiMappings loaded (otherCallback);
    EXPECT_TRUE (loaded.load (&settings, names));
    EXPECT_TRUE (loaded.isPerChannel());
    EXPECT_EQ (loaded.getNumMappings(), 2);
    EXPECT_EQ (loaded.getMapping (1), (MidiMappings::Mapping { 64, 0 }));
    EXPECT_EQ (loaded.getMapping (4), (MidiMappings::Mapping { 11, 9 }));
    // getEntry walks mappings in index order, so entry 1 is the second mapped index, 4, and first
    // holds that parameter index.
    EXPECT_EQ (loaded.getEntry (1).first, 4);
    EXPECT_FALSE (loaded.getMapping (2).has_value());
}

TEST_F (MidiMappingsTest, LoadSkipsUnknownNamesAndIncompleteEntries)
{
    juce::PropertySet settings;
    // Of these five entries, "Nowhere" names no parameter and Time1 lacks a Channel, so both are
    // dropped. Tune1 appears twice and the later 75/0 replaces 74/3. On1's controller 300 is kept
    // in a byte as 300 − 256 = 44. The mode text is lower case.
    const auto xml = juce::parseXML (R"(<MIDI-MAPPINGS Mode="per-channel">
        <MAPPING Param="Tune1" Controller="74" Channel="3"/>
        <MAPPING Param="Nowhere" Controller="5" Channel="0"/>
        <MAPPING Param="Time1" Controller="6"/>
        <MAPPING Param="On1" Controller="300" Channel="x"/>
        <MAPPING Param="Tune1" Controller="75" Channel="0"/>
      </MIDI-MAPPINGS>)");
    settings.setValue ("Mappings", xml.get());
    settings.setValue ("Feedback1_CC", 12); // ignored: the new form is present

    // Index 0 is not in the XML, so the load must drop it rather than merge with the old table.
    mappings.setMapping (0, { 1, 1 }); // replaced by the load
    mappings.load (&settings, names);
    EXPECT_FALSE (mappings.isPerChannel()); // the mode text is case-sensitive
    EXPECT_EQ (mappings.getNumMappings(), 2);
    EXPECT_EQ (mappings.getMapping (2), (MidiMappings::Mapping { 75, 0 })); // the later entry wins
    EXPECT_EQ (mappings.getMapping (1), (MidiMappings::Mapping { 44, 0 })); // 300 truncated, "x" reads 0
    EXPECT_FALSE (mappings.isMapped (3));
    EXPECT_FALSE (mappings.isMapped (4));
    EXPECT_FALSE (mappings.isMapped (0));
}

TEST_F (MidiMappingsTest, LoadsTheOlderFormAndTheNextSaveRemovesIt)
{
    juce::PropertySet settings;
    // Only the older key form is present, so load reads it as controller 21 on channel 0 for index
    // 3 ("Time1").
    settings.setValue ("Time1_CC", 21);
    mappings.load (&settings, names);
    EXPECT_EQ (mappings.getNumMappings(), 1);
    EXPECT_EQ (mappings.getMapping (3), (MidiMappings::Mapping { 21, 0 }));

    // Channel 0 from the older form accepts any channel, so a message on channel 7 is dispatched.
    mappings.handleController (0, 21, 7, 0.5f);
    EXPECT_EQ (callback.calls.size(), 1u);

    // Saving converts to the XML form, so the older key disappears and "Mappings" appears.
    mappings.save (&settings, names);
    EXPECT_FALSE (settings.containsKey ("Time1_CC"));
    EXPECT_TRUE (settings.containsKey ("Mappings"));
}

TEST_F (MidiMappingsTest, LoadWithoutSettingsEmptiesTheTable)
{
    mappings.setMapping (1, { 1, 0 });
    mappings.setPerChannel (true);
    // With no settings, load still reports success and resets both the mapping table and
    // per-channel mode to their empty state.
    EXPECT_TRUE (mappings.load (nullptr, names));
    EXPECT_EQ (mappings.getNumMappings(), 0);
    EXPECT_FALSE (mappings.isPerChannel());
}

// Each case varies how often a controller is handled between table changes. The bound on published
// tables must hold whether the audio side never reads, reads after each change or reads rarely.
TEST_F (MidiMappingsTest, ReplacedTablesAreFreedWhetherOrNotControllersArrive)
{
    struct Case
    {
        const char* name;
        int changes;
        int controllerEvery; // a controller arrives after every n-th change (0: never)
    };
    const Case cases[] = {
        { "NoMidiInput", 1000, 0 },
        { "ControllerAfterEveryChange", 1000, 1 },
        { "ControllerNowAndThen", 1000, 97 },
        { "OneChange", 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingCallback cb;
        MidiMappings m (cb);
        for (int i = 0; i < c.changes; ++i)
        {
            // Indices cycle 0..4 and controllers 0..99. After 1000 changes, indices 0..4 end on
            // controllers 95..99 from i = 995..999.
            m.setMapping (i % 5, { static_cast<std::uint8_t> (i % 100), 0 });
            if (c.controllerEvery > 0 && i % c.controllerEvery == 0)
                m.handleController (0, 1, 1, 0.5f);
            // The table the audio thread uses and the newest one; nothing older.
            ASSERT_LE (m.getNumPublishedTables(), 2) << "after change " << i;
        }

        // The audio thread still finds the newest table.
        cb.calls.clear();
        // For 1000 changes, the last is i = 999, so controller 99 must reach index 4. For a single
        // change, controller 0 must reach index 0.
        const auto last = c.changes - 1;
        m.handleController (0, last % 100, 3, 1.0f);
        ASSERT_FALSE (cb.calls.empty());
        EXPECT_EQ (std::get<1> (cb.calls.back()), last % 5);
    }
}

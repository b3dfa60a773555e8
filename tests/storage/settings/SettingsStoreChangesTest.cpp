/*
 * Checks that a SettingsStore, holding a file that another process overwrites after it was read,
 * saves every change made through the juce::PropertySet interface while keeping the other
 * process's values for keys it did not touch. The fixture puts whole files on disk from
 * settings::formatSettingsFile output and reads them back through a separate juce::PropertiesFile.
 * A second test counts the allocations each change makes against a plain juce::PropertiesFile
 * holding the same 10000 keys. It then saves and reopens the file to check that those changes
 * reached the disk.
 */
#include "storage/settings/Settings.h"
#include "storage/settings/SettingsFileFormat.h"
#include "storage/settings/SettingsStore.h"
#include "tests/engine/alloc/AllocationCounter.h"
#include "tests/storage/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
/** A settings file that this process reads and another then changes, and what the store keeps of
    the changes this process makes meanwhile. */
class SettingsStoreChangesTest : public testing::Test
{
protected:
    ScopedFolder scratch;
    juce::File file = scratch.get().getChildFile ("Varnik/Pellin2.xml");

    void SetUp() override { ASSERT_TRUE (file.getParentDirectory().createDirectory()); }

    /** Writes the values over the file, as another process's save does. */
    void store (const settings::SettingsValues& values) const
    {
        const auto bytes = settings::formatSettingsFile (values);
        // The bytes are written in full under another name before they take the file's name, so
        // the settings file never holds only part of them.
        const auto ready = file.getSiblingFile ("ready.xml");
        ASSERT_TRUE (ready.replaceWithData (bytes.getData(), bytes.getSize()));
        ASSERT_TRUE (ready.moveFileTo (file));
    }

    /** What is on the disk now, read by JUCE's own reader. */
    juce::String storedValue (const juce::String& key) const
    {
        auto options = settings::makeOptions ("Varnik");
        // Without doNotSave, this checking PropertiesFile could write its own copy back when it is
        // destroyed and change what later checks read.
        options.doNotSave = true;
        juce::PropertiesFile check (file, options);
        return check.getValue (key, "<absent>");
    }
};

using Change = std::function<void (juce::PropertySet&)>;
} // namespace

TEST_F (SettingsStoreChangesTest, EveryChangeIsSavedHoweverItIsMade)
{
    struct Case
    {
        const char* name;
        Change change;                             // made through the base class other code holds
        std::map<juce::String, juce::String> mine; // what the change leaves where it differs from theirs
    };

    // setValue with an element stores its XML text, which the cases expect to read back as "<X/>".
    const juce::XmlElement element ("X");
    // Laid out as PropertySet::createXml lays it out, so restoreFromXml leaves only A with the
    // value "x" and removes every other key.
    juce::XmlElement restored ("PROPERTIES");
    restored.createNewChildElement ("VALUE")->setAttribute ("name", "A");
    restored.getChildElement (0)->setAttribute ("val", "x");
    juce::PropertySet other;
    other.setValue ("C", "m");
    other.setValue ("H", "m");
    const juce::String absent = "<absent>";

    const Case cases[] = {
        { "a held key set", [] (auto& s) { s.setValue ("C", "mine"); }, { { "C", "mine" } } },
        { "a new key set", [] (auto& s) { s.setValue ("G", "mine"); }, { { "G", "mine" } } },
        { "an element set", [&] (auto& s) { s.setValue ("E", &element); }, { { "E", "<X/>" } } },
        { "a key removed", [] (auto& s) { s.removeValue ("B"); }, { { "B", absent } } },
        { "a key removed, then a later one set",
          [] (auto& s) {
              s.removeValue ("B");
              s.setValue ("D", "mine");
          },
          { { "B", absent }, { "D", "mine" } } },
        { "a key removed and set back to the value read",
          [] (auto& s) {
              s.removeValue ("B");
              s.setValue ("B", "2");
          },
          { { "B", "2" } } },
        { "two keys removed, then a new one set",
          [] (auto& s) {
              s.removeValue ("A");
              s.removeValue ("C");
              s.setValue ("H", "mine");
          },
          { { "A", absent }, { "C", absent }, { "H", "mine" } } },
        { "all cleared",
          [] (auto& s) { s.clear(); },
          { { "Version", absent },
            { "A", absent },
            { "B", absent },
            { "C", absent },
            { "D", absent },
            { "E", absent } } },
        { "all restored from XML",
          [&] (auto& s) { s.restoreFromXml (restored); },
          { { "Version", absent }, { "A", "x" }, { "B", absent }, { "C", absent }, { "D", absent }, { "E", absent } } },
        { "copied from another set",
          [&] (auto& s) { s.addAllPropertiesFrom (other); },
          { { "C", "m" }, { "H", "m" } } },
        { "changed in place without a notice",
          [] (auto& s) {
              s.getAllProperties().set ("C", "mine");
              s.getAllProperties().set ("H", "mine");
          },
          { { "C", "mine" }, { "H", "mine" } } },
        { "removed in place without a notice",
          [] (auto& s) { s.getAllProperties().remove ("D"); },
          { { "D", absent } } },
        { "the last key replaced in place by one of the very same value, then another key set",
          [] (auto& s) {
              // The number of keys and the value stay the same here (six keys, "5" moved from E to
              // G), so only the key names show the change.
              auto& held = s.getAllProperties();
              const juce::String value = held["E"];
              held.remove ("E");
              held.set ("G", value);
              s.setValue ("H", "mine");
          },
          { { "E", absent }, { "G", "5" }, { "H", "mine" } } },
        { "changed in place, then another key set",
          [] (auto& s) {
              s.getAllProperties().set ("A", "mine");
              s.setValue ("G", "mine");
          },
          { { "A", "mine" }, { "G", "mine" } } },
    };

    // The store loads these values. The file is then overwritten with "theirs", where every key is
    // "t" and F is new. A key the store wrote back from its old copy would show as 1 to 5 instead
    // of t.
    const settings::SettingsValues read = { { "Version", "2.4.1" }, { "A", "1" }, { "B", "2" },
                                            { "C", "3" },           { "D", "4" }, { "E", "5" } };
    const settings::SettingsValues theirs = { { "Version", "2.4.1" }, { "A", "t" }, { "B", "t" }, { "C", "t" },
                                              { "D", "t" },           { "E", "t" }, { "F", "t" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The order matters: the store has to read "read" before "theirs" replaces the file
        // underneath it.
        store (read);
        SettingsStore mine (file, -1);
        store (theirs);

        c.change (mine);
        ASSERT_TRUE (mine.save());

        for (const auto* key : { "Version", "A", "B", "C", "D", "E", "F", "G", "H" })
        {
            // The expected value is theirs, or absent, unless the case's own result overrides it.
            // For "a key removed", B is expected absent while C stays "t".
            auto expected = absent;

            for (const auto& [theirKey, theirValue] : theirs)
                if (theirKey == key)
                    expected = theirValue;

            if (const auto changed = c.mine.find (key); changed != c.mine.end())
                expected = changed->second;

            EXPECT_EQ (storedValue (key), expected) << key;
            // After saving, the store's own values must match the disk, so it has taken on the
            // other process's values as well.
            EXPECT_EQ (mine.getValue (key, absent), expected) << key;
        }
    }
}

TEST_F (SettingsStoreChangesTest, AChangeAllocatesNoMoreThanInJucesOwnPropertiesFileWhateverTheKeysHeld)
{
    // What a change costs is counted in allocations rather than timed: noting a change must not
    // copy or look at every value held, any more than juce::PropertiesFile itself does.
    constexpr int held = 10000;
    settings::SettingsValues values;
    std::map<juce::String, juce::String> map;

    for (int i = 0; i < held; ++i)
    {
        // Padding to six digits gives the names used by the steps below, such as "Key005000".
        const auto key = "Key" + juce::String (i).paddedLeft ('0', 6);
        const auto value = "[User]/Folder/Preset number " + juce::String (i) + ".xml";
        values.emplace_back (key, value);
        map.emplace (key, value);
    }

    store (values);
    SettingsStore mine (file, -1);
    ASSERT_EQ (mine.getAllProperties().size(), held);

    auto options = settings::makeOptions ("Varnik");
    options.doNotSave = true;
    // With an empty File and a negative delay, the reference PropertiesFile neither saves on a
    // change nor starts a timer. Its counts therefore cover only the change itself.
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile juces (juce::File(), options);
    juces.getAllProperties().addMap (map);

    struct Step
    {
        const char* name;
        Change change;
    };

    const Step steps[] = {
        { "a held key set", [] (auto& s) { s.setValue ("Key005000", "changed"); } },
        { "the same key set again", [] (auto& s) { s.setValue ("Key005000", "again"); } },
        { "a new key set", [] (auto& s) { s.setValue ("New", "value"); } },
        { "a held key removed", [] (auto& s) { s.removeValue ("Key002500"); } },
        { "a key after it set", [] (auto& s) { s.setValue ("Key007500", "changed"); } },
    };

    // The store notes which key changed (a node of its set of changed keys) and, as JUCE's own
    // arrays do now and then, makes room for one more key in its list of the keys it saw.
    constexpr long bookkeeping = 4;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        const auto byJuce = allocation_counter::countDuring ([&] { step.change (juces); });
        const auto byStore = allocation_counter::countDuring ([&] { step.change (mine); });
        // The store may make at most bookkeeping (4) allocations more than JUCE does for the same
        // step.
        EXPECT_LE (byStore, byJuce + bookkeeping);
    }

    ASSERT_TRUE (mine.save());
    SettingsStore reopened (file, -1);
    EXPECT_EQ (reopened.getValue ("Key005000"), "again");
    EXPECT_FALSE (reopened.containsKey ("Key002500"));
    EXPECT_EQ (reopened.getValue ("New"), "value");
    // One held key is removed and one new key is added, so the reopened store holds 10000 keys
    // again.
    EXPECT_EQ (reopened.getAllProperties().size(), held);
}

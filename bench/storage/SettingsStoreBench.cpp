// Opening and saving a settings file that holds many keys: the cost should grow in step with the
// key count, so the time per key ("us_per_key") stays the same from the small file to the large.
// Setting one key while many are held should cost what it costs in juce::PropertiesFile itself.

#include "storage/settings/SettingsStore.h"
#include "tests/support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
/** A settings file in the benchmark's home holding the given number of keys, each with a value
    of the length a list of favourites has. */
juce::String keyName (int i) { return "Key" + juce::String (i).paddedLeft ('0', 6); }

juce::String valueText (int i) { return "[User]/Folder/Preset number " + juce::String (i) + ".xml"; }

juce::File makeFile (int keys)
{
    const auto file = juce::File ("~/.config/Varnik").getChildFile ("Pellin2-" + juce::String (keys) + ".xml");

    if (file.existsAsFile())
        return file;

    juce::XmlElement document ("PROPERTIES");

    for (int i = keys; --i >= 0;)
    {
        auto* value = new juce::XmlElement ("VALUE");
        value->setAttribute ("name", keyName (i));
        value->setAttribute ("val", valueText (i));
        document.prependChildElement (value);
    }

    file.getParentDirectory().createDirectory();
    document.writeTo (file);
    return file;
}

void reportPerKey (benchmark::State& state, double seconds)
{
    const auto keys = static_cast<double> (state.range (0));
    state.counters["us_per_key"] = 1.0e6 * seconds / (keys * static_cast<double> (state.iterations()));
}

void BM_SettingsOpen (benchmark::State& state)
{
    const auto file = makeFile (static_cast<int> (state.range (0)));
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            SettingsStore store (file, -1);
            benchmark::DoNotOptimize (store.getAllProperties().size());
        }
        seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    reportPerKey (state, seconds);
}
BENCHMARK (BM_SettingsOpen)->Arg (10000)->Arg (40000)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_SettingsSave (benchmark::State& state)
{
    const auto file = makeFile (static_cast<int> (state.range (0)));
    SettingsStore store (file, -1);
    double seconds = 0.0;
    int round = 0;

    for (auto _ : state)
    {
        // One key changed, as an instance saves: the whole file is read, merged and written.
        store.setValue ("Key000001", ++round);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        benchmark::DoNotOptimize (store.save());
        seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    reportPerKey (state, seconds);
}
BENCHMARK (BM_SettingsSave)->Arg (10000)->Arg (40000)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime();
/** Sets held keys one at a time, each to a value it did not hold. A step prime to the key count
    spreads them over all that are held, as JUCE's own search for a key takes longer the later it
    stands. */
void setOneAtATime (benchmark::State& state, juce::PropertySet& properties)
{
    const auto keys = state.range (0);
    juce::int64 round = 0;

    for (auto _ : state)
    {
        properties.setValue (keyName (static_cast<int> ((round * 7919) % keys)), round);
        ++round;
    }
}

void BM_SettingsSetOneKey (benchmark::State& state)
{
    SettingsStore store (makeFile (static_cast<int> (state.range (0))), -1);
    setOneAtATime (state, store);
}
BENCHMARK (BM_SettingsSetOneKey)->Arg (10000)->Arg (100000)->Unit (benchmark::kMicrosecond)->UseRealTime();

/** The same with JUCE's own properties file, as a yardstick. It is given the very keys and values
    the store read (JUCE's reader takes time in step with the square of the key count), so that both
    search the same texts in memory. */
void BM_JucePropertiesSetOneKey (benchmark::State& state)
{
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    options.ignoreCaseOfKeyNames = false;
    juce::PropertiesFile properties (juce::File(), options);
    {
        SettingsStore store (makeFile (static_cast<int> (state.range (0))), -1);
        properties.getAllProperties() = store.getAllProperties();
    }
    setOneAtATime (state, properties);
}
BENCHMARK (BM_JucePropertiesSetOneKey)->Arg (10000)->Arg (100000)->Unit (benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    const TemporaryHome home ("pellin-settings-bench");

    if (! home.isValid())
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

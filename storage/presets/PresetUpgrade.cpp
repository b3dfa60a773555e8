/*
 * Converts first-format presets to the current format by rewriting the Parameters attributes in
 * place. Old values are read as floats, rescaled to the new curves and ranges, and written under
 * the new names. Old attributes stay, unless a new one shares their name, as DryVolume does.
 * Choice indices come from truncating the value times the number of choices. upgradePreset runs
 * the conversion only for older versions and reports success by checking that the version now
 * matches.
 */
#include "storage/presets/PresetUpgrade.h"

#include "storage/presets/PresetXml.h"

#include <cmath>

namespace presets
{
namespace
{
/** The old value rounded to single precision; a missing or non-finite attribute reads 0. */
float oldValue (const juce::XmlElement& parameters, const juce::String& name)
{
    double value = 0.0;
    readFiniteAttribute (parameters, name, value);
    return static_cast<float> (value);
}

/** A copied attribute keeps its double as written, unless it is not a finite number. */
double oldDouble (const juce::XmlElement& parameters, const juce::String& name)
{
    double value = 0.0;
    readFiniteAttribute (parameters, name, value);
    return value;
}

void write (juce::XmlElement& parameters, const juce::String& name, double value)
{
    parameters.setAttribute (name, value);
}

/** The old volume curve spanned -60 to +6 dB, the new one spans -70 to +18 dB. */
double convertVolume (float old) { return (static_cast<double> (old) * 66.0 - 60.0 + 70.0) / 88.0; }

/** f (x): rounded to single precision, then truncated toward zero. A damaged preset may hold any
    number, infinity included, so the product is limited before it is converted: every caller
    compares the result with bounds far inside the limit, and the offsets they add cannot overflow. */
int truncatedProduct (float value, float factor)
{
    constexpr double limit = 1.0e6;
    const double product = static_cast<double> (value) * static_cast<double> (factor);

    // jlimit cannot clamp NaN, since every comparison with it is false, so NaN is mapped to 0
    // here.
    if (std::isnan (product))
        return 0;

    // For example, 0.5 × 19 = 9.5 gives 9, and -0.3 × 19 = -5.7 gives -5.
    return static_cast<int> (static_cast<float> (juce::jlimit (-limit, limit, product)));
}

juce::String numbered (const char* prefix, int k, const char* suffix = "")
{
    return juce::String (prefix) + juce::String (k) + suffix;
}
} // namespace

float convertSyncRate (float value)
{
    static const float wholeNotes[] = { 1.0f / 64.0f, 1.0f / 48.0f, 3.0f / 128.0f, 1.0f / 32.0f, 1.0f / 24.0f,
                                        3.0f / 64.0f, 1.0f / 16.0f, 1.0f / 12.0f,  3.0f / 32.0f, 1.0f / 8.0f,
                                        1.0f / 6.0f,  3.0f / 16.0f, 1.0f / 4.0f,   1.0f / 3.0f,  3.0f / 8.0f,
                                        1.0f / 2.0f,  3.0f / 4.0f,  1.0f,          2.0f };

    // Nineteen entries, so value × 19 picks entry 0 to 18. A value of 0.5 gives 9.5, then entry 9
    // (1/8), halved to 1/16. A value of 1.0 gives 19, clamped to entry 18.
    return 0.5f * wholeNotes[juce::jlimit (0, 18, truncatedProduct (value, 19.0f))];
}

bool remapChoiceRenamed (juce::XmlElement& parameters, const juce::String& oldName, const juce::String& newName,
                         int oldCount, int newCount)
{
    // A missing old attribute leaves the new attribute as it is.
    if (! parameters.hasAttribute (oldName))
        return false;

    // With 8 old choices, 0.5 gives index 4, written as 4/9 of the 10 new choices. A value of 1.0
    // gives 8, which is clamped to 7.
    const int i = truncatedProduct (oldValue (parameters, oldName), static_cast<float> (oldCount));
    const int index = juce::jlimit (0, oldCount - 1, i);
    write (parameters, newName, static_cast<double> (index) / static_cast<double> (newCount - 1));
    return true;
}

void upgradeParametersV1 (juce::XmlElement& preset)
{
    // Returns without setting the version, so upgradePreset reports failure.
    auto* p = findChildIgnoringCase (preset, "Parameters");
    if (p == nullptr)
        return;

    auto& P = *p;

    // Old 1.0 (+6 dB) becomes 76/88, and old 0 (-60 dB) becomes 10/88, the same levels on the new
    // scale.
    write (P, "InputVolume", convertVolume (oldValue (P, "InputGain")));
    write (P, "OutputVolume", convertVolume (oldValue (P, "MasterVolume")));
    write (P, "DryVolume", convertVolume (oldValue (P, "DryVolume")));

    write (P, "LFO1TempoSync", oldDouble (P, "LFOTempoSync"));
    write (P, "LFO1SyncRate", oldDouble (P, "LFOSyncRate"));

    {
        // The old rate was 0.01 + 19.99 v^2 Hz, the new one is 0.01 + 39.99 v^3 Hz.
        const double e = oldValue (P, "LFORate");
        // Float literals, so the constants carry single-precision values.
        const double span = 19.99f;
        const double offset = 0.01f;
        const double newSpan = 39.99f;
        const double third = 1.0f / 3.0f;
        // The offsets cancel, leaving the cube root of e² × 19.99 / 39.99. For example, e = 1
        // gives about 0.7936.
        write (P, "LFO1Rate", static_cast<float> (std::pow ((e * e * span + offset - offset) / newSpan, third)));
    }

    write (P, "TrackKey", oldDouble (P, "DiatonicKey"));
    remapChoiceRenamed (P, "HarmonyCalculator", "TrackScale", 8, 10);
    write (P, "TrackChannel", oldDouble (P, "TrackInput"));

    // Slot 0 is unused, so the delay number k indexes the array directly.
    bool synced[4] = { false, false, false, false };
    bool anySynced = false;
    for (int k = 1; k <= 3; ++k)
    {
        // The value × 2 is truncated, so only old values of 0.5 or more count as synced.
        synced[k] = truncatedProduct (oldValue (P, numbered ("Delay", k, "TempoSync")), 2.0f) != 0;
        anySynced = anySynced || synced[k];
    }

    // One synced delay turns the shared tempo sync on for all three.
    if (anySynced)
    {
        write (P, "TimeSnap", 0.0);
        write (P, "TempoSync", 1.0);
    }
    else
    {
        write (P, "TempoSync", 0.0);
    }

    for (int k = 1; k <= 3; ++k)
    {
        const float volume = oldValue (P, numbered ("Delay", k, "Volume"));
        // A delay with zero volume is switched off.
        write (P, numbered ("On", k), volume != 0.0f ? 1.0 : 0.0);
        write (P, numbered ("ShiftMode", k), oldDouble (P, numbered ("Delay", k, "Mode")));
        write (P, numbered ("Feedback", k), oldDouble (P, numbered ("Delay", k, "Feedback")));
        write (P, numbered ("WetVolume", k), convertVolume (volume));
        write (P, numbered ("Pan", k), oldDouble (P, numbered ("Delay", k, "Pan")));

        if (synced[k])
        {
            write (P, numbered ("SyncTime", k), convertSyncRate (oldValue (P, numbered ("Delay", k, "SyncRate"))));
        }
        else
        {
            // The old time was 100 + 1900 v^2 ms, the new one is 2000 v^2 ms.
            const double x = oldValue (P, numbered ("Delay", k, "Time"));
            // Old 0 (100 ms) gives √0.05 ≈ 0.2236, and 2000 × 0.05 is again 100 ms.
            write (P, numbered ("DelayTime", k), static_cast<float> (std::sqrt ((x * x * 1900.0 + 100.0) / 2000.0)));
        }

        // Modulation is written only for a positive old amount; otherwise the new attributes are
        // left alone.
        if (const double u = oldValue (P, numbered ("Delay", k, "PitchMod")); u > 0.0)
        {
            write (P, numbered ("TuneModSrc", k), 0.25);
            // u³ × 1200 cents: u = 1 gives (1200 + 1201) / 2401 = 1.0.
            write (P, numbered ("TuneMod", k), (u * u * u * 12.0 * 100.0 + 1201.0) / 2401.0);
        }

        if (const double u = oldValue (P, numbered ("Delay", k, "TimeMod")); u > 0.0)
        {
            write (P, numbered ("TimeModSrc", k), 0.25);
            // u = 1 gives 111/201 ≈ 0.552.
            write (P, numbered ("TimeMod", k), (u * u * u * 10.0 + 101.0) / 201.0);
        }

        // Step 12 means no transposition; 0.3 × 25 = 7.5 gives 7, which is -500 cents. Step 25,
        // from a value of 1.0, is capped at 1200 cents.
        const int t = truncatedProduct (oldValue (P, numbered ("Delay", k, "Transpose")), 25.0f);
        const double transposeCents = t > 24 ? 1200.0 : static_cast<double> (t - 12) * 100.0;
        // Detune spans -50 to +50 cents and is rounded through float.
        const double detuneCents =
            static_cast<float> (static_cast<double> (oldValue (P, numbered ("Delay", k, "Detune"))) * 100.0 - 50.0);
        // The sum is clamped, so +1200 transposition plus +50 detune gives 2451/2401, limited to
        // 1.
        write (P, numbered ("Tune", k), juce::jlimit (0.0, 1.0, (detuneCents + transposeCents + 1201.0) / 2401.0));

        // Fifteen steps centered on step 7; step 15 is capped at 700 cents.
        const int j = truncatedProduct (oldValue (P, numbered ("Delay", k, "Interval")), 15.0f);
        const double intervalCents = j > 14 ? 700.0 : static_cast<double> (j - 7) * 100.0;
        write (P, numbered ("DiatonicTune", k),
               juce::jlimit (0.0, 1.0, (intervalCents + detuneCents + 700.0) / 1401.0));
    }

    // Written whatever the old preset held.
    write (P, "GrainSize", static_cast<double> (0.6374998092651367f));
    write (P, "GrainRange", static_cast<double> (0.1f));
    write (P, "GrainShape", static_cast<double> (0.4049999415874481f));

    // Setting the version makes the final check in upgradePreset succeed.
    setVersion (preset, formatVersion);
}

bool upgradePreset (juce::XmlElement& preset)
{
    // A version above formatVersion skips the upgrade and then fails the check below.
    if (getVersion (preset) < formatVersion)
        upgradeParametersV1 (preset);

    // True only when upgradeParametersV1 reached setVersion, or the version already matched.
    return getVersion (preset) == formatVersion;
}
} // namespace presets

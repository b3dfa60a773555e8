/*
 * Drives presets::upgradePreset over version-1 programs built in memory and reads back the
 * rewritten parameters. Each test builds a Program with oldPreset: version 1, an older application
 * name, and a Parameters child holding the given text values. The test upgrades it in place and
 * reads results through valueOf. The cases cover the per-parameter formulas, the rate and time
 * curves, per-voice tempo sync, what is kept or skipped, the sync-rate table and choice remapping,
 * and out-of-range or non-numeric old values.
 */
#include "storage/presets/PresetUpgrade.h"
#include "storage/presets/PresetXml.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::unique_ptr<juce::XmlElement> oldPreset (std::initializer_list<std::pair<const char*, const char*>> values)
{
    auto preset = std::make_unique<juce::XmlElement> ("Program");
    preset->setAttribute ("Version", 1);
    preset->setAttribute ("Application", "Pellin");
    auto* parameters = preset->createNewChildElement ("Parameters");
    for (const auto& [name, value] : values)
        parameters->setAttribute (name, value);
    return preset;
}

// Precondition: the preset holds a "Parameters" child, as every preset built by oldPreset does.
const juce::XmlElement& parametersOf (const juce::XmlElement& preset) { return *preset.getChildByName ("Parameters"); }

double valueOf (const juce::XmlElement& preset, const char* name)
{
    // -99 lies outside every expected value, so a parameter the upgrade failed to write fails the
    // comparison instead of passing on a default.
    return parametersOf (preset).getDoubleAttribute (name, -99.0);
}
} // namespace

TEST (PresetUpgrade, FormulasGiveTheExpectedValues)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> old;
        const char* attribute;
        double expected;
        double tolerance;
    };
    // Expected values are the upgraded parameters; a zero tolerance marks results that must be
    // exact, and 1e-7 absorbs the float precision the old values are read at. A missing InputGain,
    // a "nan" one and an old 0 all give 10/88. SyncTime equals convertSyncRate's result: rate 0.0
    // gives 0.5/64 = 1/128 and rate 0.5 gives 0.5/8 = 1/16, matching the table tested below.
    const Case cases[] = {
        { "0 dB input stays 0 dB", { { "InputGain", "0.9090909090909091" } }, "InputVolume", 70.0 / 88.0, 1e-7 },
        { "missing input gain reads 0", {}, "InputVolume", 10.0 / 88.0, 1e-12 },
        { "master volume", { { "MasterVolume", "1.0" } }, "OutputVolume", 76.0 / 88.0, 1e-12 },
        { "dry volume rewritten in place", { { "DryVolume", "0.0" } }, "DryVolume", 10.0 / 88.0, 1e-12 },
        { "silent delay is off", { { "Delay1Volume", "0.0" } }, "On1", 0.0, 0.0 },
        { "silent delay volume", { { "Delay1Volume", "0.0" } }, "WetVolume1", 10.0 / 88.0, 1e-12 },
        { "audible delay is on", { { "Delay2Volume", "0.01" } }, "On2", 1.0, 0.0 },
        { "0 dB wet volume", { { "Delay3Volume", "0.9090909090909091" } }, "WetVolume3", 70.0 / 88.0, 1e-7 },
        { "sync rate 1.0 is two whole notes",
          { { "Delay1TempoSync", "1" }, { "Delay1SyncRate", "1.0" } },
          "SyncTime1",
          1.0,
          0.0 },
        { "sync rate 0.0 is 1/128 of 8 beats",
          { { "Delay1TempoSync", "1" }, { "Delay1SyncRate", "0.0" } },
          "SyncTime1",
          1.0 / 128.0,
          1e-9 },
        { "sync rate 0.5 is index 9, 1/8",
          { { "Delay1TempoSync", "0.5" }, { "Delay1SyncRate", "0.5" } },
          "SyncTime1",
          1.0 / 16.0,
          1e-9 },
        { "transpose 1.0 is an octave up",
          { { "Delay1Transpose", "1.0" }, { "Delay1Detune", "0.5" } },
          "Tune1",
          1.0,
          0.0 },
        { "transpose 0.5 is unison",
          { { "Delay1Transpose", "0.5" }, { "Delay1Detune", "0.5" } },
          "Tune1",
          1201.0 / 2401.0,
          1e-12 },
        { "transpose 0 and detune 0 stay in range",
          { { "Delay1Transpose", "0" }, { "Delay1Detune", "0" } },
          "Tune1",
          0.0,
          0.0 },
        { "interval 0.5 with no detune",
          { { "Delay1Interval", "0.5" }, { "Delay1Detune", "0.5" } },
          "DiatonicTune1",
          700.0 / 1401.0,
          1e-12 },
        { "interval 1.0 is clamped up",
          { { "Delay1Interval", "1.0" }, { "Delay1Detune", "1.0" } },
          "DiatonicTune1",
          1.0,
          0.0 },
        { "harmony 1.0 is the eighth scale of ten",
          { { "HarmonyCalculator", "1.0" } },
          "TrackScale",
          7.0 / 9.0,
          1e-12 },
        { "harmony 0.5 is the fifth scale", { { "HarmonyCalculator", "0.5" } }, "TrackScale", 4.0 / 9.0, 1e-12 },
        { "full pitch modulation", { { "Delay2PitchMod", "1.0" } }, "TuneMod2", 1.0, 1e-12 },
        { "pitch modulation source is LFO 1", { { "Delay2PitchMod", "0.5" } }, "TuneModSrc2", 0.25, 0.0 },
        { "full time modulation", { { "Delay3TimeMod", "1.0" } }, "TimeMod3", 111.0 / 201.0, 1e-12 },
        { "keys and channels are copied", { { "DiatonicKey", "0.3" } }, "TrackKey", 0.3, 0.0 },
        { "tracker input is copied", { { "TrackInput", "0.5" } }, "TrackChannel", 0.5, 0.0 },
        { "LFO sync copied", { { "LFOTempoSync", "1.0" } }, "LFO1TempoSync", 1.0, 0.0 },
        { "grain size", {}, "GrainSize", 0.6374998092651367, 1e-15 },
        { "grain range", {}, "GrainRange", 0.10000000149011612, 1e-15 },
        { "grain shape", {}, "GrainShape", 0.4049999415874481, 1e-15 },
        { "a non-finite old value reads 0", { { "InputGain", "nan" } }, "InputVolume", 10.0 / 88.0, 1e-12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a fresh preset, so attributes written by one case cannot satisfy another.
        auto preset = oldPreset (c.old);
        // A failed upgrade ends the whole test here, since ASSERT returns from the test body.
        ASSERT_TRUE (presets::upgradePreset (*preset));
        EXPECT_NEAR (valueOf (*preset, c.attribute), c.expected, c.tolerance);
    }
}

TEST (PresetUpgrade, CurvesKeepTheOldRatesAndTimes)
{
    for (const double v : { 0.1, 0.5, 0.9 })
    {
        auto preset =
            oldPreset ({ { "LFORate", juce::String (v).toRawUTF8() }, { "Delay1Time", juce::String (v).toRawUTF8() } });
        ASSERT_TRUE (presets::upgradePreset (*preset));
        // The old value is read at float precision, so the expected old Hz and ms come from the
        // float-rounded input; 0.1 is not exact in float, while 0.5 is.
        const double vf = static_cast<float> (v);
        // The old LFO curve is 0.01 + 19.99·v² Hz and the new one 0.01 + 39.99·r³. For v = 0.5 the
        // old rate is 5.0075 Hz, so the upgrade must give r³ ≈ 0.12497, r ≈ 0.49996.
        const double oldHz = 0.01 + 19.99 * vf * vf;
        const double rate = valueOf (*preset, "LFO1Rate");
        EXPECT_NEAR (0.01 + 39.99 * rate * rate * rate, oldHz, 1e-4) << v;

        // The old delay is 100 + 1900·v² ms and the new one 2000·t². For v = 0.5 that is 575 ms,
        // so t = √0.2875 ≈ 0.536.
        const double oldMs = 100.0 + 1900.0 * vf * vf;
        const double time = valueOf (*preset, "DelayTime1");
        EXPECT_NEAR (2000.0 * time * time, oldMs, 1e-3) << v;
    }
}

TEST (PresetUpgrade, TempoSyncChoosesSyncTimeOrDelayTimePerVoice)
{
    auto preset = oldPreset ({ { "Delay1TempoSync", "1" }, { "Delay1SyncRate", "1.0" } });
    ASSERT_TRUE (presets::upgradePreset (*preset));
    const auto& p = parametersOf (*preset);
    // Tempo sync becomes one global TempoSync switch, with TimeSnap written as 0 only when sync is
    // on. The time stays per voice: the synced voice gets SyncTime, the others DelayTime.
    EXPECT_EQ (p.getDoubleAttribute ("TempoSync"), 1.0);
    EXPECT_TRUE (p.hasAttribute ("TimeSnap"));
    EXPECT_EQ (p.getDoubleAttribute ("TimeSnap", -1.0), 0.0);
    EXPECT_TRUE (p.hasAttribute ("SyncTime1"));
    EXPECT_FALSE (p.hasAttribute ("DelayTime1"));
    for (const char* name : { "DelayTime2", "DelayTime3" })
        EXPECT_TRUE (p.hasAttribute (name)) << name;
    // No attributes appear for a fourth or fifth voice, nor a modulation source or amount for
    // voice 1, whose old preset held no modulation.
    for (const char* name : { "SyncTime2", "SyncTime3", "On4", "WetVolume5", "TuneModSrc1", "TimeMod1" })
        EXPECT_FALSE (p.hasAttribute (name)) << name;

    // 0.49 is below the 0.5 that switched sync on in the formula cases, so sync stays off and
    // TimeSnap is not written.
    auto unsynced = oldPreset ({ { "Delay1TempoSync", "0.49" } });
    ASSERT_TRUE (presets::upgradePreset (*unsynced));
    EXPECT_EQ (parametersOf (*unsynced).getDoubleAttribute ("TempoSync", -1.0), 0.0);
    EXPECT_FALSE (parametersOf (*unsynced).hasAttribute ("TimeSnap"));
}

TEST (PresetUpgrade, KeepsOldAttributesAndSetsTheVersionOnThePreset)
{
    auto preset = oldPreset ({ { "Delay1Volume", "0.5" }, { "InputGain", "0.2" } });
    // With Version removed, the preset is still treated as old and upgraded.
    preset->removeAttribute ("Version");
    ASSERT_TRUE (presets::upgradePreset (*preset));
    EXPECT_EQ (preset->getIntAttribute ("Version"), 2);
    EXPECT_FALSE (parametersOf (*preset).hasAttribute ("Version"));
    // Old attributes such as Delay1Volume stay beside the new ones instead of being removed.
    EXPECT_EQ (parametersOf (*preset).getStringAttribute ("Delay1Volume"), "0.5");
    EXPECT_EQ (parametersOf (*preset).getStringAttribute ("InputGain"), "0.2");

    // Already current: nothing is rewritten.
    auto current = oldPreset ({ { "InputGain", "0.2" } });
    current->setAttribute ("Version", 2);
    ASSERT_TRUE (presets::upgradePreset (*current));
    EXPECT_FALSE (parametersOf (*current).hasAttribute ("InputVolume"));

    // Without "Parameters" nothing changes and the upgrade fails.
    juce::XmlElement bare ("Program");
    bare.setAttribute ("Version", 1);
    EXPECT_FALSE (presets::upgradePreset (bare));
    // The failed upgrade also leaves Version at 1, so a preset with nothing converted is not
    // marked current.
    EXPECT_EQ (bare.getIntAttribute ("Version"), 1);

    // "parameters" in another case is found.
    auto lower = oldPreset ({});
    lower->getChildByName ("Parameters")->setTagName ("parameters");
    EXPECT_TRUE (presets::upgradePreset (*lower));
}

TEST (PresetUpgrade, SyncRateTableAndChoiceRemapping)
{
    // convertSyncRate clamps at both ends: -1 and 0 give the shortest, 0.5/64, and 0.95 up to 7
    // give 1.0. Between them, 0.06 gives 0.5/48, 0.5 gives 0.5/8 and 0.9 gives 0.5.
    const std::pair<float, float> rates[] = {
        { -1.0f, 0.5f / 64.0f }, { 0.0f, 0.5f / 64.0f }, { 0.06f, 0.5f / 48.0f }, { 0.5f, 0.5f / 8.0f },
        { 0.9f, 0.5f * 1.0f },   { 0.95f, 1.0f },        { 1.0f, 1.0f },          { 7.0f, 1.0f },
    };
    for (const auto& [old, expected] : rates)
        EXPECT_FLOAT_EQ (presets::convertSyncRate (old), expected) << old;

    juce::XmlElement p ("Parameters");
    // With the old attribute absent, remapChoiceRenamed reports false and writes nothing.
    EXPECT_FALSE (presets::remapChoiceRenamed (p, "Old", "New", 8, 10));
    EXPECT_FALSE (p.hasAttribute ("New"));
    p.setAttribute ("Old", 2.0);
    // With 8 old choices and 10 new, the last old choice lands at 7/9, the eighth of ten; the old
    // value 2.0 lies past the old choices and lands there too.
    EXPECT_TRUE (presets::remapChoiceRenamed (p, "Old", "New", 8, 10));
    EXPECT_DOUBLE_EQ (p.getDoubleAttribute ("New"), 7.0 / 9.0) << "an index beyond the old choices is limited";
    p.setAttribute ("Old", 0.0);
    EXPECT_TRUE (presets::remapChoiceRenamed (p, "Old", "New", 8, 10));
    // The first choice stays 0, written as the text "0.0".
    EXPECT_EQ (p.getStringAttribute ("New"), "0.0");
}

TEST (PresetUpgrade, HugeAndNonFiniteOldValuesGiveTheNearestEnd)
{
    // A damaged or hand-edited preset may hold any number. Past the float range the old value
    // reads as infinity; text that is not a finite number reads 0.
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> old;
        const char* attribute;
        double expected;
    };
    // 1e39 and -1e39 read as plus and minus infinity and clamp like 1e30 does. Transpose and
    // interval go to their top or bottom, the scale to the last or first old one, and the sync
    // rate to its longest or shortest. The text "nan" or "inf" is not a finite number and reads 0,
    // so Tune1 gives 1/2401 rather than the top. A huge negative tempo sync still switches sync
    // on.
    const Case cases[] = {
        { "huge transpose is an octave up",
          { { "Delay1Transpose", "1e30" }, { "Delay1Detune", "0.5" } },
          "Tune1",
          1.0 },
        { "transpose past the float range",
          { { "Delay2Transpose", "1e39" }, { "Delay2Detune", "0.5" } },
          "Tune2",
          1.0 },
        { "huge negative transpose is the bottom",
          { { "Delay1Transpose", "-1e30" }, { "Delay1Detune", "0.5" } },
          "Tune1",
          0.0 },
        { "negative transpose past the float range",
          { { "Delay3Transpose", "-1e39" }, { "Delay3Detune", "0.5" } },
          "Tune3",
          0.0 },
        { "transpose nan reads 0", { { "Delay1Transpose", "nan" }, { "Delay1Detune", "0.5" } }, "Tune1", 1.0 / 2401.0 },
        { "transpose inf reads 0", { { "Delay1Transpose", "inf" }, { "Delay1Detune", "0.5" } }, "Tune1", 1.0 / 2401.0 },
        { "huge interval is a fifth up",
          { { "Delay1Interval", "1e30" }, { "Delay1Detune", "0.5" } },
          "DiatonicTune1",
          1400.0 / 1401.0 },
        { "interval past the float range",
          { { "Delay2Interval", "1e39" }, { "Delay2Detune", "0.5" } },
          "DiatonicTune2",
          1400.0 / 1401.0 },
        { "huge negative interval is the bottom",
          { { "Delay1Interval", "-1e30" }, { "Delay1Detune", "0.5" } },
          "DiatonicTune1",
          0.0 },
        { "negative interval past the float range",
          { { "Delay3Interval", "-1e39" }, { "Delay3Detune", "0.5" } },
          "DiatonicTune3",
          0.0 },
        { "huge scale is the last old scale", { { "HarmonyCalculator", "1e39" } }, "TrackScale", 7.0 / 9.0 },
        { "huge negative scale is the first", { { "HarmonyCalculator", "-1e30" } }, "TrackScale", 0.0 },
        { "huge tempo sync switches sync on", { { "Delay1TempoSync", "1e39" } }, "TempoSync", 1.0 },
        { "huge negative tempo sync is not 0", { { "Delay2TempoSync", "-1e30" } }, "TempoSync", 1.0 },
        { "sync rate past the float range is two whole notes",
          { { "Delay1TempoSync", "1" }, { "Delay1SyncRate", "1e39" } },
          "SyncTime1",
          1.0 },
        { "huge negative sync rate is the shortest",
          { { "Delay1TempoSync", "1" }, { "Delay1SyncRate", "-1e39" } },
          "SyncTime1",
          1.0 / 128.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto preset = oldPreset (c.old);
        ASSERT_TRUE (presets::upgradePreset (*preset));
        EXPECT_NEAR (valueOf (*preset, c.attribute), c.expected, 1e-9);
    }
}

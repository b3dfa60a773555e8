// The built plug-in loaded through JUCE's own VST 2 host: identity, parameters, texts, audio and
// automation as a host program sees them.

#include "tests/vst/VstHost.h"
#include "processor/params/ParameterIndex.h"
#include "processor/params/ParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

namespace
{
using P = ParameterIndex;
using V = VoiceParameter;
using namespace vst_host;

juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& instance, int index)
{
    return *instance.getParameters()[index];
}

TEST (VstHost, ScanFindsTheEffectWithItsIdentity)
{
    const auto d = describe();
    ASSERT_NE (d, nullptr) << pluginPath();
    EXPECT_EQ (d->name, "Pellin2");
    EXPECT_EQ (d->manufacturerName, "Varnik");
    EXPECT_EQ (d->version, "2.4.1.0"); // JUCE's host shows the vendor version with a build number
    // The unique id is the four characters read as one big-endian 32-bit integer, and the raw
    // effect's uniqueID is checked against the same value below.
    EXPECT_EQ (d->uniqueId, static_cast<int> (juce::ByteOrder::bigEndianInt ("Zxoe")));
    EXPECT_EQ (d->pluginFormatName, "VST");
    EXPECT_FALSE (d->isInstrument);
    EXPECT_EQ (d->category, "Effect");
    EXPECT_EQ (d->numInputChannels, 2);
    EXPECT_EQ (d->numOutputChannels, 2);
}

TEST (VstHost, TheEffectReportsReplacingChunksAndAnEditor)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    // The visitor reaches JUCE's VST client extension for the raw AEffect, so the counts and flags
    // checked below are the ones the plug-in's entry point filled in.
    struct EffectVisitor final : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override
        {
            effect = reinterpret_cast<const Vst2::AEffect*> (client.getAEffectPtr());
        }
        const Vst2::AEffect* effect = nullptr;
    } visitor;
    instance->getExtensions (visitor);
    const auto* effect = visitor.effect;
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->numParams, 167);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->uniqueID, static_cast<Vst2::VstInt32> (juce::ByteOrder::bigEndianInt ("Zxoe")));
    EXPECT_EQ (effect->version, 0x20401);
    EXPECT_NE (effect->flags & Vst2::effFlagsCanReplacing, 0);
    EXPECT_NE (effect->flags & Vst2::effFlagsProgramChunks, 0);
    EXPECT_NE (effect->flags & Vst2::effFlagsHasEditor, 0);
    EXPECT_EQ (effect->flags & Vst2::effFlagsIsSynth, 0);
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_EQ (instance->getName(), "Pellin2");
}

TEST (VstHost, AllParametersCarryTheirIds)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    // The loop below indexes every parameter up to P::count, so the host's list must be exactly
    // that long.
    ASSERT_EQ (instance->getParameters().size(), P::count);
    for (int i = 0; i < P::count; ++i)
    {
        const auto& d = getParameterDefinition (i);
        // A numbered parameter's id is its base name followed by its number, e.g. base "x" and
        // number 3 give "x3"; a negative number means the base name stands alone.
        const juce::String id = d.number >= 0 ? juce::String (d.baseName) + juce::String (d.number) : d.baseName;
        EXPECT_EQ (parameter (*instance, i).getName (64), id) << i;
    }
}

TEST (VstHost, DisplayTextsFollowTheValues)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    // Values land on steps: 7/11 picks index 7 of 0…11 and 5/7 index 5 of 0…7; 70/88 shows 0 dB,
    // and with the dry test's 64/88 at −6 dB, one 1/88 step is one dB there.
    const Case cases[] = { { P::voice (0, V::pan), 0.25f, "L 50%" },
                           { P::voice (1, V::pan), 0.5f, "C" },
                           { P::voice (0, V::on), 1.0f, "On" },
                           { P::voice (2, V::on), 0.0f, "Off" },
                           { P::voice (0, V::delayTime), 0.5f, "500.00ms" },
                           { P::voice (3, V::filterType), 1.0f, "HP" },
                           { P::voice (0, V::diatonicTune), 0.5f, "Unison" },
                           { P::voice (4, V::shiftMode), 1.0f, "Diatonic" },
                           { P::trackKey, 7.0f / 11.0f, "G" },
                           { P::trackScale, 1.0f, "Enigmatic" },
                           { P::timeSnap, 5.0f / 7.0f, "1/16" },
                           { P::lfo (0, LfoParameter::syncRate), 0.5f, "1/8" },
                           { P::lfo (1, LfoParameter::shape), 1.0f, "Random" },
                           { P::lfo (0, LfoParameter::rate), 1.0f, "40.00Hz" },
                           { P::inputVolume, 70.0f / 88.0f, "0.00dB" },
                           { P::grainSize, 0.0f, "10ms" } };
    for (const auto& c : cases)
    {
        auto& p = parameter (*instance, c.index);
        p.setValueNotifyingHost (c.value);
        // The index goes into any failure message so the failing case is named.
        EXPECT_EQ (p.getCurrentValueAsText(), c.text) << c.index;
    }
}

TEST (VstHost, TextsTypedIntoTheHostSetWhatTheyReadAs)
{
    // A host's typed entry (effString2Parameter) gives the value the editor gives the same text;
    // a text that reads as nothing leaves the parameter where it was.
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    // The raw effect is needed to send effString2Parameter directly, as a host's typed entry does.
    auto* effect = static_cast<Vst2::AEffect*> (aEffectOf (*instance));
    ASSERT_NE (effect, nullptr);

    struct Case
    {
        int index;
        float before;
        const char* text;
        float expected; // negative: unchanged
    };
    // Pan "L 25" from the centre 0.5 moves a quarter of the half-range 0.5 leftwards: 0.5 − 0.125
    // = 0.375; "R 25" gives 0.625, as "L 50%" showed for 0.25 above.
    const Case cases[] = {
        { P::voice (0, V::delayTime), 0.1f, "500", 0.5f }, // 500 ms, as "500.00ms" shows it
        { P::voice (0, V::delayTime), 0.1f, "500.00ms", 0.5f },
        { P::voice (0, V::pan), 0.5f, "L 25", 0.375f },
        { P::voice (1, V::pan), 0.5f, "R 25", 0.625f },
        { P::voice (0, V::diatonicTune), 0.0f, "+Fifth", 1100.0f / 1400.0f },
        { P::voice (3, V::filterType), 0.0f, "HP", 1.0f },
        { P::voice (3, V::filterType), 1.0f / 3.0f, "no such type", -1.0f },
        { P::trackScale, 0.0f, "Enigmatic", 1.0f },
        { P::dryVolume, 0.5f, "off", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto& p = parameter (*instance, c.index);
        p.setValueNotifyingHost (c.before);
        // The value is read back instead of using c.before, since a stepped parameter may land
        // elsewhere than the value set.
        const float before = p.getValue();
        // The zero-filled 64-byte buffer keeps the text null-terminated; copyToUTF8 writes at most
        // sizeof (text) bytes.
        char text[64] = {};
        juce::String (c.text).copyToUTF8 (text, sizeof (text));
        effect->dispatcher (effect, Vst2::effString2Parameter, c.index, 0, text, 0.0f);
        // A negative expected value marks a text that must leave the parameter where it was.
        EXPECT_NEAR (p.getValue(), c.expected < 0.0f ? before : c.expected, 1e-6f);
    }
}

/** Dry path only, at the given dry level (normalised), all voices off. */
float dryOnlyPeak (juce::AudioPluginInstance& instance, float dryLevel)
{
    // All five voices off, so only the dry path reaches the output.
    for (int v = 0; v < 5; ++v)
        parameter (instance, P::voice (v, V::on)).setValueNotifyingHost (0.0f);
    // Input and output at 70/88, 0 dB, so the peak depends on the dry level alone.
    parameter (instance, P::inputVolume).setValueNotifyingHost (70.0f / 88.0f);
    parameter (instance, P::outputVolume).setValueNotifyingHost (70.0f / 88.0f);
    parameter (instance, P::dryVolume).setValueNotifyingHost (dryLevel);
    // One second of a 1 kHz sine at 44.1 kHz, amplitude 0.5, run in blocks of 512.
    auto buffer = sine (44100, 1000.0, 44100.0, 0.5f);
    run (instance, buffer, 512);
    EXPECT_TRUE (allFinite (buffer));
    // Only samples from 22050 on, the second half second, are measured.
    return peak (buffer, 22050);
}

TEST (VstHost, ProcessesAudioAndAHostParameterChangesTheSound)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 512);
    // 0 dB returns the input's 0.5 peak; −6 dB scales it by 10^(−6/20) ≈ 0.501, about 0.25.
    EXPECT_NEAR (dryOnlyPeak (*instance, 70.0f / 88.0f), 0.5f, 0.01f);  // 0 dB: the input itself
    EXPECT_NEAR (dryOnlyPeak (*instance, 64.0f / 88.0f), 0.25f, 0.01f); // -6 dB
    EXPECT_LT (dryOnlyPeak (*instance, 0.0f), 1e-5f);                   // "Off"

    // One echo voice instead of the dry path.
    parameter (*instance, P::voice (0, V::on)).setValueNotifyingHost (1.0f);
    // The dry level is still 0 from the last dryOnlyPeak call, so any output measured comes from
    // this echo voice.
    parameter (*instance, P::voice (0, V::wetVolume)).setValueNotifyingHost (70.0f / 88.0f);
    auto buffer = sine (44100, 1000.0, 44100.0, 0.5f);
    run (*instance, buffer, 512);
    EXPECT_GT (peak (buffer, 22050), 0.1f);
    instance->releaseResources();
}

TEST (VstHost, HostAutomationReadsBack)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);
    // Each value is checked right after its gesture and again after a block has run, so processing
    // must not move an automated parameter.
    for (const int index :
         { P::voice (0, V::feedback), P::voice (2, V::tune), P::grainRange, P::lfo (3, LfoParameter::rate) })
        for (const float value : { 0.0f, 0.25f, 0.8125f, 1.0f })
        {
            auto& p = parameter (*instance, index);
            p.beginChangeGesture();
            p.setValueNotifyingHost (value);
            p.endChangeGesture();
            EXPECT_NEAR (p.getValue(), value, 1e-6f) << index;
            auto buffer = sine (256, 440.0, 48000.0, 0.5f);
            run (*instance, buffer, 256);
            EXPECT_NEAR (p.getValue(), value, 1e-6f) << index;
        }
}

TEST (VstHost, StateChunkRestoresTheParameters)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    auto& feedback = parameter (*instance, P::voice (1, V::feedback));
    // 0.375 is stored, then changed to 0.9 before the restore, so only a working restore brings
    // 0.375 back.
    feedback.setValueNotifyingHost (0.375f);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    // The chunk starts with four magic bytes and a four-byte length, so a block with any content
    // is longer than 8 bytes.
    ASSERT_GT (state.getSize(), 8u);
    // The host wraps the plug-in's chunk in a program file; the chunk is the state block.
    const auto* begin = static_cast<const char*> (state.getData());
    const auto* end = begin + state.getSize();
    const char magic[] = "VC2!";
    // The magic is searched anywhere in the block, since the host's program-file wrapping comes
    // before the chunk.
    EXPECT_NE (std::search (begin, end, magic, magic + 4), end);

    feedback.setValueNotifyingHost (0.9f);
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // The plug-in applies a host state on its message thread; give it time.
    for (int i = 0; i < 100 && std::abs (feedback.getValue() - 0.375f) > 1e-4f; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The wait above gives up after at most 100 rounds of 20 ms, about two seconds, stopping early
    // once the value is within 1e-4; this check then reports the value reached.
    EXPECT_NEAR (feedback.getValue(), 0.375f, 1e-4f);
}
} // namespace

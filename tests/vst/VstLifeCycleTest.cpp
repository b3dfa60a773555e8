// The plug-in through a host's life cycle: many instances, every common rate and block size,
// suspend and resume, and a process call the host makes without preparing first.

#include "processor/params/ParameterIndex.h"
#include "tests/vst/VstHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

namespace
{
using namespace vst_host;

TEST (VstLifeCycle, ManyInstancesComeAndGoInOneProcess)
{
    // Several alive at once, then created and destroyed one after another.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> alive;
    for (int i = 0; i < 4; ++i)
    {
        alive.push_back (load());
        ASSERT_NE (alive.back(), nullptr);
    }
    for (auto& instance : alive)
    {
        instance->prepareToPlay (44100.0, 256);
        auto buffer = sine (2048, 440.0, 44100.0, 0.3f);
        run (*instance, buffer, 256);
        EXPECT_TRUE (allFinite (buffer));
    }
    alive.clear();
    for (int i = 0; i < 12; ++i)
    {
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        if (i % 2 == 0) // half of them never process at all
        {
            instance->prepareToPlay (48000.0, 64);
            auto buffer = sine (256, 440.0, 48000.0, 0.3f);
            run (*instance, buffer, 64);
        }
    }
}

TEST (VstLifeCycle, PreparesAtEveryRateAndBlockSize)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int block : { 1, 7, 64, 128, 256, 333, 512, 1024, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << block);
            instance->releaseResources();
            instance->prepareToPlay (rate, block);
            auto buffer = sine (std::max (block * 3, 4096), 440.0, rate, 0.3f);
            run (*instance, buffer, block);
            EXPECT_TRUE (allFinite (buffer));
            EXPECT_LT (peak (buffer, 0), 20.0f);
        }
    instance->releaseResources();
}

TEST (VstLifeCycle, TheHostMayAskForMonoAndBackForStereo)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto layout = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (juce::AudioChannelSet::create5point1(), stereo)));

    for (const auto& l : { layout (mono, mono), layout (mono, stereo), layout (stereo, stereo) })
    {
        SCOPED_TRACE (testing::Message() << l.getMainInputChannels() << " in, " << l.getMainOutputChannels() << " out");
        instance->releaseResources();
        ASSERT_TRUE (instance->setBusesLayout (l));
        instance->prepareToPlay (44100.0, 256);
        for (int v = 0; v < 5; ++v)
            instance->getParameters()[ParameterIndex::voice (v, VoiceParameter::on)]->setValueNotifyingHost (0.0f);
        instance->getParameters()[ParameterIndex::dryVolume]->setValueNotifyingHost (70.0f / 88.0f);
        instance->getParameters()[ParameterIndex::inputVolume]->setValueNotifyingHost (70.0f / 88.0f);
        instance->getParameters()[ParameterIndex::outputVolume]->setValueNotifyingHost (70.0f / 88.0f);

        auto buffer = sine (8192, 440.0, 44100.0, 0.4f);
        buffer.setSize (std::max (l.getMainInputChannels(), l.getMainOutputChannels()), 8192, true);
        if (l.getMainInputChannels() == 1 && buffer.getNumChannels() > 1)
            buffer.clear (1, 0, 8192);
        run (*instance, buffer, 256);
        EXPECT_TRUE (allFinite (buffer));
        for (int ch = 0; ch < l.getMainOutputChannels(); ++ch)
            EXPECT_NEAR (buffer.getMagnitude (ch, 4096, 4096), 0.4f, 0.01f) << ch; // the dry path, every output
    }
}

TEST (VstLifeCycle, SuspendAndResume)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 512);
    for (int round = 0; round < 5; ++round)
    {
        instance->suspendProcessing (true);
        auto held = sine (512, 440.0, 44100.0, 0.3f);
        run (*instance, held, 512);
        EXPECT_TRUE (allFinite (held));
        instance->suspendProcessing (false);

        instance->releaseResources(); // the host's effMainsChanged off and on
        instance->prepareToPlay (44100.0, 512);
        auto buffer = sine (4096, 440.0, 44100.0, 0.3f);
        run (*instance, buffer, 512);
        EXPECT_TRUE (allFinite (buffer));
    }
}

TEST (VstLifeCycle, ProcessingWithoutPrepareIsRefusedSafely)
{
    // JUCE's host switches the effect on as it loads it and never processes unprepared, so the
    // effect is switched off again and its own process call made directly, as a careless host
    // would. Whatever the wrapper makes of that, the host gets finite, bounded audio back.
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    auto* effect = static_cast<Vst2::AEffect*> (aEffectOf (*instance));
    ASSERT_NE (effect, nullptr);
    effect->dispatcher (effect, Vst2::effMainsChanged, 0, 0, nullptr, 0.0f);

    for (const int block : { 1, 512, 4096 })
    {
        auto buffer = sine (block, 440.0, 44100.0, 0.3f);
        juce::AudioBuffer<float> out (2, block);
        out.clear();
        float* ins[] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
        float* outs[] = { out.getWritePointer (0), out.getWritePointer (1) };
        effect->processReplacing (effect, ins, outs, block);
        EXPECT_TRUE (allFinite (out));
        EXPECT_LT (peak (out, 0), 2.0f);
    }
    // Afterwards a normal preparation works as usual.
    instance->prepareToPlay (44100.0, 256);
    auto buffer = sine (4096, 440.0, 44100.0, 0.3f);
    run (*instance, buffer, 256);
    EXPECT_TRUE (allFinite (buffer));
    EXPECT_GT (peak (buffer, 2048), 0.01f);
}
} // namespace

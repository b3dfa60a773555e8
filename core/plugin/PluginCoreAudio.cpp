/*
 * The audio-thread side of the processor. prepareToPlay, releaseResources and reset change the
 * rate, block size and routing under the host's callback lock, so processBlock never sees them
 * half set. processBlock hands any program change in the whole host buffer to the loader thread
 * first. It then cuts the buffer into sub-blocks; for each one it refreshes the transport from the
 * play head, turns MIDI into the product's hooks, drains the event queue and runs the renderer.
 * Finally it publishes a smoothed CPU load measured against the block's real-time length.
 */
#include "core/plugin/PluginCore.h"

#include "core/events/EventQueue.h"
#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/midi/MidiButler.h"
#include "core/plugin/PluginCoreInternals.h"
#include "core/plugin/ProxyPlayHead.h"
#include "core/util/AsyncBroadcaster.h"
#include "engine/graph/AudioRenderer.h"

#include <cmath>

namespace
{
/** Host channels the engine can be handed per sub-block; the tables live on the stack. */
constexpr int maxEngineChannels = 64;

/** The host's tick rate, read once per process on the first processed block. */
double getTickRate() noexcept
{
    static const double rate = static_cast<double> (juce::Time::getHighResolutionTicksPerSecond());
    return rate;
}

// Gives the host's value only when it is present and finite; a NaN ppq position, for example,
// keeps the stored record's value.
template <typename T>
T finiteOr (const juce::Optional<T>& value, T fallback) noexcept
{
    return value.hasValue() && std::isfinite (static_cast<double> (*value)) ? *value : fallback;
}
} // namespace

//==============================================================================
// juce::AudioProcessor: the audio thread

void PluginCore::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A block size of zero or less falls back to the default sub-block size, and a rate that is
    // not finite or not positive falls back to 44100.
    const int maxBlock =
        maximumExpectedSamplesPerBlock > 0 ? maximumExpectedSamplesPerBlock : plugincore::defaultSubBlockSize;
    const double rate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 44100.0;

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();

    // The audio thread reads both on every block, so they change only while it cannot run.
    const juce::ScopedLock lock (getCallbackLock());
    maxSubBlockSize = maxBlock;
    sampleRate = static_cast<float> (rate);
    audioRenderer->setSampleRate (static_cast<float> (rate));

    // lastInputChannels and lastOutputChannels start at 0, so the first prepare with any channels
    // calls channelsChanged; a later prepare with the same counts does not call it.
    if (numInputs != lastInputChannels || numOutputs != lastOutputChannels)
    {
        lastInputChannels = numInputs;
        lastOutputChannels = numOutputs;
        channelsChanged (numInputs, numOutputs);
    }

    // Renderer routes past the host's channel count are turned off: two host outputs on a
    // four-output graph enable routes 0 and 1 only.
    for (int i = 0; i < audioRenderer->getNumInputs(); ++i)
        audioRenderer->setInputEnabled (i, i < lastInputChannels);
    for (int i = 0; i < audioRenderer->getNumOutputs(); ++i)
        audioRenderer->setOutputEnabled (i, i < lastOutputChannels);

    audioState.prepared.store (true);
    audioState.sampleRate.store (static_cast<float> (rate));
    audioState.inputChannels.store (numInputs);
    audioState.outputChannels.store (numOutputs);

    prepare (rate, maxBlock);
}

void PluginCore::releaseResources()
{
    audioState.prepared.store (false);
    const juce::ScopedLock lock (getCallbackLock());
    release();
    // No block follows until the next prepare: the meters would otherwise show the last block's
    // level for as long as the device is stopped.
    audioRenderer->silenceMeters();
}

void PluginCore::reset()
{
    const juce::ScopedLock lock (getCallbackLock());
    resetProcessing();
}

void PluginCore::publishLoad (float load) noexcept
{
    // smoothedLoad is the base of the next smoothing step, so publishing 0 while suspended makes
    // the smoothing start again from zero.
    smoothedLoad = load;
    audioState.cpuLoad.store (load);
}

void PluginCore::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const double tickRate = getTickRate();
    const auto t0 = juce::Time::getHighResolutionTicks();
    const int numSamples = buffer.getNumSamples();

    // Any non-empty buffer lights the input indicator, even one that is then not processed.
    if (! midi.isEmpty())
        midiInputReceived();

    const bool programChanges = isMidiProgramChangeEnabled() && loaderThread != nullptr;

    // Scanned before the suspend check, so a program change that arrives while processing is
    // suspended or a program is loading still reaches the loader thread.
    if (programChanges && loaderThread->isThreadRunning())
        scanProgramChanges (midi);

    // The engine does not run here: the host gets the buffer back unchanged, and zero load is
    // published.
    if (isSuspended() || (programChanges && loaderThread->isBusy()))
    {
        eventQueue->drain (events);
        publishLoad (0.0f);
        return;
    }

    const int subBlockSize = maxSubBlockSize > 0 ? maxSubBlockSize : plugincore::defaultSubBlockSize;
    // Without subdivision the whole MIDI buffer goes to the hooks with its positions as they are;
    // subBlockMidi is used only when the host block is larger.
    const bool subdivide = numSamples > subBlockSize;
    const int numChannels = buffer.getNumChannels();
    const int numInputRoutes = audioRenderer->getNumInputs();
    const int numOutputRoutes = audioRenderer->getNumOutputs();
    // When the renderer has more routes than the stack tables can hold, it is given null tables.
    const bool routesFit = numInputRoutes <= maxEngineChannels && numOutputRoutes <= maxEngineChannels;
    // The engine reads the tables' first entries only, one per route.
    const int numTableEntries = routesFit ? juce::jmax (numInputRoutes, numOutputRoutes) : 0;

    for (int offset = 0; offset < numSamples;)
    {
        // For example, 300 samples with a sub-block size of 128 give sub-blocks of 128, 128 and 44
        // samples at offsets 0, 128 and 256.
        const int len = juce::jmin (subBlockSize, numSamples - offset);
        juce::AudioBuffer<float> sub (buffer.getArrayOfWritePointers(), numChannels, offset, len);

        juce::MidiBuffer* subMidi = &midi;
        if (subdivide)
        {
            subBlockMidi.clear();
            // Copies only the events in this sub-block's range and moves them by -offset, so an
            // event at sample 200 lands at 72 in the second sub-block.
            subBlockMidi.addEvents (midi, offset, len, -offset);
            subMidi = &subBlockMidi;
        }

        if (getPlayHead() != nullptr)
            updateTransport (offset, len);

        // The engine reads all its inputs before it writes any output, so both tables may point
        // at the same memory.
        const float* inputs[maxEngineChannels];
        float* outputs[maxEngineChannels];
        // Table entries for routes the host has no channel for are null.
        for (int i = 0; i < numTableEntries; ++i)
        {
            outputs[i] = i < numChannels ? sub.getWritePointer (i) : nullptr;
            inputs[i] = outputs[i];
        }

        beginProcessBlock (sub, *subMidi);
        dispatchMidi (*subMidi);
        // Events queued by other threads are drained just before each sub-block is rendered, and
        // cleared afterwards so that the next sub-block does not send them again.
        eventQueue->drain (events);
        audioRenderer->process (routesFit ? inputs : nullptr, routesFit ? outputs : nullptr, len, events.data(),
                                static_cast<int> (events.size()), accumulateOutputs);
        events.clear();
        endProcessBlock (sub, *subMidi);

        offset += len;
    }

    // The load is measured only when both divisors are positive, so a block with no samples leaves
    // the last value.
    if (numSamples <= 0 || ! (sampleRate > 0.0f) || ! (tickRate > 0.0))
        return;

    const auto elapsed =
        static_cast<float> (static_cast<double> (juce::Time::getHighResolutionTicks() - t0) / tickRate);
    const float blockSeconds = static_cast<float> (numSamples) / sampleRate;
    // The percentage of the block's duration spent processing: 512 samples at 48000 Hz last 10.67
    // ms, so 2.67 ms gives 25. Each block moves the smoothed value 1% of the way, so a smoothed
    // load of 20 and an instant load of 25 give 20.05.
    const float instant = elapsed * 100.0f / blockSeconds;
    const float next = smoothedLoad + (instant - smoothedLoad) * 0.01f;

    // A result that is not finite is dropped, and the last published load stays.
    if (std::isfinite (next))
        publishLoad (juce::jlimit (0.0f, 100.0f, next));
}

void PluginCore::updateTransport (int offset, int length) noexcept
{
    const TransportRecord& stored = proxyPlayHead->getRecord();
    // Starts from the stored record, so when the host gives no position the renderer is fed the
    // last known transport.
    TransportRecord record = stored;
    const auto position = getPlayHead()->getPosition();
    const bool valid = position.hasValue();

    if (valid)
    {
        // A fresh record, so fields the host leaves out take TransportRecord's defaults instead of
        // the previous block's values.
        record = TransportRecord();

        // A tempo the host does not report is 120; one that is not a number keeps the last good.
        const auto bpm = position->getBpm();
        if (bpm.hasValue() && ! std::isfinite (*bpm))
            record.bpm = lastGoodTempo;
        else
            record.bpm = bpm.orFallback (120.0);

        if (const auto signature = position->getTimeSignature())
        {
            record.numerator = signature->numerator;
            record.denominator = signature->denominator;
        }

        record.timeInSamples = position->getTimeInSamples().orFallback (0);
        record.timeInSeconds = finiteOr (position->getTimeInSeconds(), stored.timeInSeconds);
        record.ppqPosition = finiteOr (position->getPpqPosition(), stored.ppqPosition);
        record.playing = position->getIsPlaying();
        record.recording = position->getIsRecording();

        if (const auto loop = position->getLoopPoints();
            loop.hasValue() && std::isfinite (loop->ppqStart) && std::isfinite (loop->ppqEnd))
        {
            record.loopStart = loop->ppqStart;
            record.loopEnd = loop->ppqEnd;
            record.looping = position->getIsLooping();
        }
    }

    // These defaults also cover a stored record that is replayed when the host gives no position.
    if (! (record.bpm > 0.0))
        record.bpm = 120.0;
    if (record.numerator <= 0)
        record.numerator = 4;
    if (record.denominator <= 0)
        record.denominator = 4;
    lastGoodTempo = record.bpm;

    bool stale = false;
    if (valid)
    {
        record.advance (offset, sampleRate);
        // Stale means the host says it is playing but reports the same position as at the last
        // sub-block. For one-sub-block blocks of 512 samples stuck at ppq P, the second block is
        // moved on by 512 samples and the third by 1024.
        stale = record.playing && stored.playing && record.ppqPosition == lastPpqPosition;
    }

    // Keeps the host-derived position from before the extrapolation below, so the next comparison
    // is made against what the host reported.
    lastPpqPosition = record.ppqPosition;

    audioRenderer->setTempo (static_cast<float> (record.bpm));
    audioRenderer->setPlaying (record.playing, record.recording);
    audioRenderer->setTimeSignature (record.numerator, record.denominator);
    if (record.playing && record.looping)
        audioRenderer->setLoop (true, record.loopStart, record.loopEnd);
    else
        audioRenderer->setLoop (false, 0.0, 0.0);

    if (stale)
    {
        record.advance (samplesSinceHostMoved, sampleRate);
        samplesSinceHostMoved += length;
    }
    else
    {
        samplesSinceHostMoved = length;
    }

    audioRenderer->setPpqPosition (record.ppqPosition);

    // Only a record built from a host position is stored; without one the proxy keeps its last
    // record.
    if (valid)
        proxyPlayHead->setRecord (record);
}

void PluginCore::dispatchMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        const int size = metadata.numBytes;
        // Empty messages and SysEx are skipped.
        if (size < 1 || data[0] == 0xF0)
            continue;

        const int pos = metadata.samplePosition;
        const int status = data[0] & 0xF0;
        const int channel = (data[0] & 0x0F) + 1;
        const int d1 = size > 1 ? data[1] : 0;
        const int d2 = size > 2 ? data[2] : 0;

        switch (status)
        {
            case 0x90:
                // A note-on with velocity 0 is treated as a note-off.
                if (d2 > 0)
                {
                    noteOn (pos, d1, static_cast<std::uint8_t> (d2), channel);
                    break;
                }
                [[fallthrough]];
            case 0x80:
                // While the sustain pedal is down, note-offs are collected and sent when it is
                // released, at the release's sample position.
                if (sustainDown)
                    deferredNoteOffs.add (d1, channel);
                else
                    noteOff (pos, d1, channel);
                break;

            case 0xE0:
                // The 14-bit value is centred on 8192 and scaled by 1/8192, so 0 gives -1, 8192
                // gives 0 and 16383 gives 8191/8192.
                pitchWheel (pos, channel, static_cast<float> (((d2 << 7) | d1) - 8192) * 0.0001220703125f);
                break;

            case 0xA0:
                polyAftertouch (pos, d1, channel, static_cast<float> (d2) / 127.0f);
                break;

            case 0xB0:
            {
                // Controller 123 ends here: it reaches neither MIDI learn nor controllerChanged.
                if (d1 == 123)
                {
                    allNotesOff (pos, channel);
                    break;
                }

                const float x = static_cast<float> (d2) / 127.0f;
                if (d1 == 64)
                {
                    // Controller 64 counts as down from raw value 64 upwards (64/127 is about
                    // 0.504).
                    if (x >= 0.5f)
                    {
                        sustainDown = true;
                    }
                    else
                    {
                        const bool wasDown = sustainDown;
                        sustainDown = false;
                        if (wasDown)
                            deferredNoteOffs.release (
                                [this, pos] (int note, int noteChannel) { noteOff (pos, note, noteChannel); });
                    }
                }

                // The sustain pedal also goes on to MIDI learn and controllerChanged, like any
                // other controller.
                if (isMidiLearnEnabled() && midiMappings != nullptr)
                {
                    midiButler->captureController (d1, channel);
                    midiMappings->handleController (pos, d1, channel, x);
                }

                controllerChanged (pos, d1, channel, x);
                break;
            }

            case 0xD0:
                // Channel pressure has a single data byte, so its value is d1.
                channelPressure (pos, channel, static_cast<float> (d1) / 127.0f);
                break;

            default:
                break;
        }
    }
}

void PluginCore::scanProgramChanges (const juce::MidiBuffer& midi) noexcept
{
    if (loaderThread == nullptr)
        return;

    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 2 || metadata.data[0] == 0xF0)
            continue;

        // data[1] is the program number, which the loader thread receives.
        if ((metadata.data[0] & 0xF0) == 0xC0)
            loaderThread->programChangeReceived (metadata.data[1]);
    }
}

//==============================================================================
// MidiIndicators

void PluginCore::midiInputReceived() noexcept
{
    midiInActivity.store (true);
    // The flag stays set until takeMidiInActivity reads it, so several bursts between two polls
    // are seen as one.
    statusBroadcaster->trigger();
}

void PluginCore::midiOutputSent() noexcept
{
    midiOutActivity.store (true);
    statusBroadcaster->trigger();
}

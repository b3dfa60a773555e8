/*
 * Implements the JACK audio device. The constructor opens a client and names channels after the
 * other client's ports. open registers one local port per remote port, activates the client and
 * connects the chosen channels. The library then calls process on its own thread, which hands the
 * active port buffers to the attached callback. The server's shutdown, buffer-size and rate
 * notifications only set atomics and schedule an async update. On the message thread, that update
 * either reports the shutdown or restarts the callback for the new format. callbackLock guards
 * callback, startedBufferSize and startedSampleRate, which both threads read.
 */
#include "standalone/JackDevice.h"

#include <algorithm>
#include <cmath>

// Runs on the audio thread for each cycle with an attached callback, so it only does arithmetic on
// the query result.
void JackTransportFields::update (jack_transport_state_t state, const jack_position_t& position) noexcept
{
    const auto bpm = position.beats_per_minute;
    const auto ticksPerBeat = position.ticks_per_beat;
    const bool hasBarBeatTick = (position.valid & JackPositionBBT) != 0;

    // A master that reports no ticks per beat would make the position a division by zero.
    if (hasBarBeatTick && std::isfinite (bpm) && bpm > 1.0 && std::isfinite (ticksPerBeat) && ticksPerBeat > 0.0)
    {
        // Bars and beats are counted from 1. With 1920 ticks per beat, bar 3, beat 2, tick 960
        // gives (15360 + 1920 + 960) / 1920 = 9.5 quarter notes.
        const auto quarterNotes = (std::trunc (ticksPerBeat * (position.bar - 1) * 4.0) +
                                   std::trunc (ticksPerBeat * (position.beat - 1)) + position.tick) /
            ticksPerBeat;

        if (std::isfinite (quarterNotes))
        {
            active = true;
            playing = state != JackTransportStopped;
            tempo = bpm;
            ppq = quarterNotes;
            return;
        }
    }

    // ppq is deliberately left at its last value, so a lost position does not jump back to zero.
    active = false;
    tempo = 0.0;
    playing = false;
}

//==============================================================================
JackDevice::JackDevice (const juce::String& outputClientName, const juce::String& inputClientName,
                        const juce::String& ownName, std::function<void()> shutdownHandler)
    : juce::AudioIODevice (outputClientName.isNotEmpty() ? outputClientName : inputClientName, "JACK"),
      library (JackLibrary::get()),
      outputClient (outputClientName),
      inputClient (inputClientName),
      clientName (ownName),
      onShutdown (std::move (shutdownHandler))
{
    // On failure lastError stays set and both channel-name lists stay empty, so the device offers
    // no channels.
    if (! openClient())
        return;

    // Our outputs feed the output client's input ports, and the input client's output ports feed
    // our inputs.
    remoteInputPorts = getRemotePorts (outputClient, JackPortIsInput);
    remoteOutputPorts = getRemotePorts (inputClient, JackPortIsOutput);

    // The client prefix is dropped, so "system:playback_1" becomes the channel "playback_1".
    for (const auto& port : remoteInputPorts)
        outputChannelNames.add (port.fromFirstOccurrenceOf (":", false, false));

    for (const auto& port : remoteOutputPorts)
        inputChannelNames.add (port.fromFirstOccurrenceOf (":", false, false));
}

JackDevice::~JackDevice()
{
    // Cancelled first so that a pending shutdown or format update cannot run while the device is
    // being torn down.
    cancelPendingUpdate();
    close();
    closeClient();
}

bool JackDevice::openClient()
{
    // Opening is idempotent, which lets the constructor and every later open share this path.
    if (client != nullptr)
        return true;

    if (library == nullptr)
    {
        lastError = "The JACK library could not be loaded";
        return false;
    }

    jack_status_t status {};
    // Never start a server: a missing server is the user's choice, not ours to override.
    client = library->clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);

    if (client == nullptr)
    {
        lastError = "Could not connect to the JACK server";
        return false;
    }

    // A fresh client belongs to a live server, so a shutdown seen by an earlier client no longer
    // applies.
    serverGone = false;
    serverSampleRate = library->getSampleRate (client);
    // Every callback gets this device as its void pointer, and all are registered before
    // activation.
    library->setProcessCallback (client, processCallback, this);
    library->onShutdown (client, shutdownCallback, this);

    // Set before the client is activated, as the library asks.
    if (library->setBufferSizeCallback != nullptr)
        library->setBufferSizeCallback (client, bufferSizeCallback, this);

    if (library->setSampleRateCallback != nullptr)
        library->setSampleRateCallback (client, sampleRateCallback, this);

    return true;
}

void JackDevice::closeClient()
{
    // A client of a server that is gone is only forgotten, matching what close does with it.
    if (client != nullptr && ! serverGone)
    {
        library->deactivate (client);
        library->clientClose (client);
    }

    client = nullptr;
}

juce::StringArray JackDevice::getRemotePorts (const juce::String& remote, unsigned long flags) const
{
    juce::StringArray names;

    if (client == nullptr || remote.isEmpty())
        return names;

    // Only dots are escaped in the regular expression, so the loop below also compares the owner
    // exactly; "a.b" becomes "^a\.b:".
    const auto pattern = "^" + juce::String (remote).replace (".", "\\.") + ":";

    if (const char** ports = library->getPorts (client, pattern.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (int i = 0; ports[i] != nullptr; ++i)
            if (juce::String (ports[i]).upToFirstOccurrenceOf (":", false, false) == remote)
                names.add (ports[i]);

        library->freeMemory (ports);
    }

    return names;
}

juce::Array<double> JackDevice::getAvailableSampleRates()
{
    juce::Array<double> rates;

    // The client cannot pick a rate, so only the server's current one is offered; without a client
    // the list is empty.
    if (client != nullptr)
        rates.add (static_cast<double> (library->getSampleRate (client)));

    return rates;
}

juce::Array<int> JackDevice::getAvailableBufferSizes()
{
    juce::Array<int> sizes;

    if (client != nullptr)
        sizes.add (static_cast<int> (library->getBufferSize (client)));

    return sizes;
}

int JackDevice::getDefaultBufferSize()
{
    return client != nullptr ? static_cast<int> (library->getBufferSize (client)) : 0;
}

int JackDevice::getCurrentBufferSizeSamples() { return getDefaultBufferSize(); }

double JackDevice::getCurrentSampleRate()
{
    return client != nullptr ? static_cast<double> (library->getSampleRate (client)) : 0.0;
}

juce::String JackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double,
                               int)
{
    // Closing first unregisters any earlier ports, so reopening never leaves duplicates.
    close();

    if (! openClient())
        return lastError;

    lastError.clear();
    activeInputs.clear();
    activeOutputs.clear();

    // The server decides rate and block size; a client can only take what it runs at.
    for (int i = 0; i < remoteOutputPorts.size(); ++i)
    {
        // A failed registration still pushes nullptr, so index i keeps matching
        // remoteOutputPorts[i]; that channel simply stays inactive.
        const auto portName = "in_" + juce::String (i + 1);
        auto* port = library->portRegister (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        inputPorts.push_back (port);

        if (port != nullptr && inputChannels[i])
            activeInputs.setBit (i);
    }

    for (int i = 0; i < remoteInputPorts.size(); ++i)
    {
        const auto portName = "out_" + juce::String (i + 1);
        auto* port = library->portRegister (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        outputPorts.push_back (port);

        if (port != nullptr && outputChannels[i])
            activeOutputs.setBit (i);
    }

    // Sized here, on the message thread, so that process never allocates.
    inputBuffers.assign (inputPorts.size(), nullptr);
    outputBuffers.assign (outputPorts.size(), nullptr);
    chunkInputs.assign (inputPorts.size(), nullptr);
    chunkOutputs.assign (outputPorts.size(), nullptr);

    // The client is closed on failure, and the next open creates a new one through openClient.
    if (library->activate (client) != 0)
    {
        lastError = "Could not activate the JACK client";
        closeClient();
        inputPorts.clear();
        outputPorts.clear();
        return lastError;
    }

    // Connections need an active client, so they are made only after activation.
    for (int i = 0; i < (int) inputPorts.size(); ++i)
        if (activeInputs[i])
            library->connect (client, remoteOutputPorts[i].toRawUTF8(), library->portName (inputPorts[(size_t) i]));

    for (int i = 0; i < (int) outputPorts.size(); ++i)
        if (activeOutputs[i])
            library->connect (client, library->portName (outputPorts[(size_t) i]), remoteInputPorts[i].toRawUTF8());

    opened = true;
    return {};
}

void JackDevice::close()
{
    // Stopping first lets the callback get audioDeviceStopped before its ports disappear.
    stop();

    // A client whose server went away may only be closed, never deactivated.
    if (client != nullptr && opened && ! serverGone)
    {
        library->deactivate (client);

        for (auto* port : inputPorts)
            if (port != nullptr)
                library->portUnregister (client, port);

        for (auto* port : outputPorts)
            if (port != nullptr)
                library->portUnregister (client, port);
    }

    inputPorts.clear();
    outputPorts.clear();
    opened = false;

    // A client of a server that went away is dead; the next open makes a new one. The library
    // frees its shared state once the server is gone, and closing the dead client then crashes,
    // so it is dropped instead: a small, one-off leak.
    if (serverGone)
        client = nullptr;
}

void JackDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // Starting the callback that already runs does nothing, so it is not prepared twice;
    // followServerFormat therefore stops before starting again.
    if (! opened || newCallback == nullptr)
        return;

    if (newCallback == callback)
        return;

    // Taken before the callback prepares, so that a change arriving meanwhile is followed too.
    const auto bufferSize = getCurrentBufferSizeSamples();
    const auto sampleRate = client != nullptr ? library->getSampleRate (client) : 0;
    newCallback->audioDeviceAboutToStart (this);

    // The callback and the format it was prepared for are published together, so process never
    // sees one without the other.
    const juce::ScopedLock sl (callbackLock);
    callback = newCallback;
    startedBufferSize = bufferSize;
    startedSampleRate = sampleRate;
}

void JackDevice::stop()
{
    // audioDeviceStopped is called outside the lock, so the process callback's try-lock is not
    // held up while the callback winds down.
    juce::AudioIODeviceCallback* old = nullptr;

    {
        const juce::ScopedLock sl (callbackLock);
        old = callback;
        callback = nullptr;
    }

    if (old != nullptr)
        old->audioDeviceStopped();
}

int JackDevice::processCallback (jack_nframes_t frames, void* self)
{
    // Returning 0 tells the library that the cycle succeeded.
    static_cast<JackDevice*> (self)->process (static_cast<int> (frames));
    return 0;
}

void JackDevice::process (int frames) noexcept
{
    // Active ports are packed densely: with inputs 0 and 2 active, inputBuffers[0] and [1] hold
    // them and numInputs is 2.
    int numInputs = 0, numOutputs = 0;

    for (size_t i = 0; i < inputPorts.size(); ++i)
        if (activeInputs[(int) i] && inputPorts[i] != nullptr)
            if (auto* data =
                    static_cast<const float*> (library->portGetBuffer (inputPorts[i], (jack_nframes_t) frames)))
                inputBuffers[(size_t) numInputs++] = data;

    for (size_t i = 0; i < outputPorts.size(); ++i)
        if (activeOutputs[(int) i] && outputPorts[i] != nullptr)
            if (auto* data = static_cast<float*> (library->portGetBuffer (outputPorts[i], (jack_nframes_t) frames)))
                outputBuffers[(size_t) numOutputs++] = data;

    // Starting and stopping hold the lock only briefly; a cycle that meets them plays silence.
    const juce::ScopedTryLock sl (callbackLock);

    // A rate that changed since the start stops output at once, before the message thread has
    // prepared the callback again.
    if (! sl.isLocked() || callback == nullptr ||
        serverSampleRate.load (std::memory_order_relaxed) != startedSampleRate)
    {
        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::clear (outputBuffers[(size_t) i], frames);
        return;
    }

    // The transport is queried only while a callback is attached, since only that callback reads
    // it.
    jack_position_t position;
    const auto state = JackLibrary::queryTransport (client, &position);
    transport.update (state, position);

    // With no active channel the callback is not called at all.
    if (numInputs + numOutputs == 0)
        return;

    // A started size of 0 means no size was known, so whole blocks are passed on.
    if (startedBufferSize <= 0 || frames <= startedBufferSize)
    {
        callback->audioDeviceIOCallbackWithContext (inputBuffers.data(), numInputs, outputBuffers.data(), numOutputs,
                                                    frames, {});
        return;
    }

    // With a prepared size of 256, a block of 600 frames reaches the callback as 256, 256 and 88
    // frames.
    for (int offset = 0; offset < frames; offset += startedBufferSize)
    {
        for (int i = 0; i < numInputs; ++i)
            chunkInputs[(size_t) i] = inputBuffers[(size_t) i] + offset;

        for (int i = 0; i < numOutputs; ++i)
            chunkOutputs[(size_t) i] = outputBuffers[(size_t) i] + offset;

        callback->audioDeviceIOCallbackWithContext (chunkInputs.data(), numInputs, chunkOutputs.data(), numOutputs,
                                                    std::min (startedBufferSize, frames - offset), {});
    }
}

void JackDevice::shutdownCallback (void* self)
{
    auto* device = static_cast<JackDevice*> (self);
    // Runs on a library thread, so it only sets a flag; the reporting happens in
    // handleAsyncUpdate.
    device->serverGone = true;
    device->triggerAsyncUpdate();
}

int JackDevice::bufferSizeCallback (jack_nframes_t, void* self)
{
    auto* device = static_cast<JackDevice*> (self);
    // The new size itself is not kept; followServerFormat asks the library for it.
    device->formatChanged = true;
    device->triggerAsyncUpdate();
    return 0;
}

int JackDevice::sampleRateCallback (jack_nframes_t rate, void* self)
{
    auto* device = static_cast<JackDevice*> (self);
    // Stored right away, so that process plays silence from the next cycle on.
    device->serverSampleRate = rate;
    device->formatChanged = true;
    device->triggerAsyncUpdate();
    return 0;
}

void JackDevice::handleAsyncUpdate()
{
    // A shutdown wins over any pending format change, which is then left unhandled.
    if (serverGone)
    {
        lastError = "The JACK server has shut down";

        if (onShutdown != nullptr)
            onShutdown();

        return;
    }

    // exchange clears the flag, so several notifications in a row lead to a single restart.
    if (formatChanged.exchange (false))
        followServerFormat();
}

void JackDevice::followServerFormat()
{
    juce::AudioIODeviceCallback* running = nullptr;
    int preparedSize = 0;
    jack_nframes_t preparedRate = 0;

    {
        // Copied under the lock, then compared without it, so the lock is never held while calling
        // into the library.
        const juce::ScopedLock sl (callbackLock);
        running = callback;
        preparedSize = startedBufferSize;
        preparedRate = startedSampleRate;
    }

    if (running == nullptr || client == nullptr || serverGone)
        return;

    // Nothing is restarted when the server has returned to the prepared format, for instance after
    // a size that changed and changed back.
    if (getCurrentBufferSizeSamples() == preparedSize && library->getSampleRate (client) == preparedRate)
        return;

    // The callback (the device manager, and through it the Player) prepares the processor again
    // as for any device start; its parameters, document and the device set-up stay as they are.
    stop();
    start (running);
}

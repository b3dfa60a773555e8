#pragma once

#include "standalone/AudioDeviceTransport.h"
#include "standalone/JackLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <vector>

/** The transport fields a device takes from one JACK transport query. */
struct JackTransportFields
{
    bool active = false;
    bool playing = false;
    double tempo = 0.0;
    double ppq = 0.0;

    /** Takes a query's result. A position without bar-beat-tick information, a tempo of 1 bpm or
        less, no ticks per beat, or anything that is not a finite number is not followed; the ppq
        is then kept. The ppq counts four beats per bar whatever the transport's metre. */
    void update (jack_transport_state_t state, const jack_position_t& position) noexcept;
};

/**
    An audio device on a JACK server: one client that connects its ports to another client's
    ports (the chosen input and output "devices" are client names) and follows the JACK transport.
*/
class JackDevice final : public juce::AudioIODevice, public AudioDeviceTransport, private juce::AsyncUpdater
{
public:
    /** Opens the client; getLastError() tells when that failed. onShutdown runs on the message
        thread when the server goes away. */
    JackDevice (const juce::String& outputClient, const juce::String& inputClient, const juce::String& clientName,
                std::function<void()> onShutdown);
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override { return outputChannelNames; }
    juce::StringArray getInputChannelNames() override { return inputChannelNames; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    const juce::String& getOutputClient() const noexcept { return outputClient; }
    const juce::String& getInputClient() const noexcept { return inputClient; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    bool isTransportActive() const noexcept override { return transport.active; }
    double getTransportTempo() const noexcept override { return transport.tempo; }
    double getTransportPpqPosition() const noexcept override { return transport.ppq; }
    bool isTransportPlaying() const noexcept override { return transport.playing; }

private:
    static int processCallback (jack_nframes_t frames, void* self);
    static void shutdownCallback (void* self);
    static int bufferSizeCallback (jack_nframes_t frames, void* self);
    static int sampleRateCallback (jack_nframes_t rate, void* self);
    /** [audio thread] */
    void process (int frames) noexcept;
    void handleAsyncUpdate() override;
    /** [message thread] Starts the running callback again, so that it prepares for the server's
        block size and rate, when either differs from what the callback was started with. */
    void followServerFormat();
    bool openClient();
    void closeClient();
    juce::StringArray getRemotePorts (const juce::String& client, unsigned long flags) const;

    const JackLibrary* library = nullptr;
    const juce::String outputClient, inputClient, clientName;
    std::function<void()> onShutdown;
    jack_client_t* client = nullptr;
    juce::StringArray outputChannelNames, inputChannelNames;
    juce::StringArray remoteOutputPorts, remoteInputPorts;
    std::vector<jack_port_t*> inputPorts, outputPorts;
    juce::BigInteger activeInputs, activeOutputs;
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers;
    bool opened = false;
    juce::String lastError;
    std::atomic<bool> serverGone { false };

    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    // The block size and rate the running callback was prepared for: set with it under the lock,
    // read by the process callback under the lock. A server that changes its block size runs
    // bigger blocks before the message thread has prepared the callback again; they reach it cut
    // to the prepared size. Blocks at another rate would sound at the wrong pitch, so those play
    // silence until then.
    int startedBufferSize = 0;
    jack_nframes_t startedSampleRate = 0;
    std::vector<const float*> chunkInputs;
    std::vector<float*> chunkOutputs;
    // Written by the server's notifications (on a thread of the library's own).
    std::atomic<jack_nframes_t> serverSampleRate { 0 };
    std::atomic<bool> formatChanged { false };
    JackTransportFields transport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDevice)
};

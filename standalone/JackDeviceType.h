#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/**
    The "JACK" device type: its devices are the other clients of the running JACK server (our own
    client's ports are never offered). It needs the JACK library only once it scans, and never
    starts a server. While it finds no server (none ran at its scan, or the server shut down) it
    looks for one again every second, and tells its listeners when one is there.
*/
class JackDeviceType final : public juce::AudioIODeviceType, private juce::Timer
{
public:
    static constexpr const char* typeName = "JACK";

    /** clientName names the client of every device, and of the short-lived client of a scan. */
    explicit JackDeviceType (const juce::String& clientName = "Pellin2");
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    /** Why the last scan or device failed, for the device selector; empty when all went well. */
    juce::String getLastProblem() const { return lastProblem; }

    /** Runs on the message thread when a server is found after a time without one, once the
        device list names its clients; the owner of the device manager can then open its device
        on it again. */
    std::function<void()> onServerFound;

    /** Whether the type is looking for a server that it lacks. */
    bool isWaitingForServer() const { return isTimerRunning(); }

    static constexpr int serverPollIntervalMs = 1000;

private:
    void serverWentAway();
    void timerCallback() override;

    const juce::String clientName;
    juce::StringArray inputNames, outputNames;
    bool hasScanned = false;
    juce::String lastProblem;
    juce::WeakReference<JackDeviceType>::Master masterReference;
    friend class juce::WeakReference<JackDeviceType>;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};

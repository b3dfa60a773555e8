#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/**
    The "JACK" device type: its devices are the other clients of the running JACK server (our own
    client's ports are never offered). It needs the JACK library only once it scans, and never
    starts a server.
*/
class JackDeviceType final : public juce::AudioIODeviceType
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

private:
    void serverWentAway();

    const juce::String clientName;
    juce::StringArray inputNames, outputNames;
    bool hasScanned = false;
    juce::String lastProblem;
    juce::WeakReference<JackDeviceType>::Master masterReference;
    friend class juce::WeakReference<JackDeviceType>;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};

#pragma once

#include "toolkit/controls/ListBox.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace wex
{
/**
    The audio and MIDI device page of the stand-alone program: device type, output and input
    devices, active channels, sample rate, buffer size and MIDI inputs, all applied straight to the
    device manager. Every second and on every change of the device manager the controls are built
    again, so that devices that come and go show up. A line at the bottom says why no device is
    open when none is.
*/
class AudioDeviceSelectorComponent : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    static constexpr int itemHeight = 22;

    AudioDeviceSelectorComponent (juce::AudioDeviceManager& deviceManager, int minAudioInputChannels,
                                  int maxAudioInputChannels, int minAudioOutputChannels, int maxAudioOutputChannels,
                                  bool showMidiInputOptions, bool showMidiOutputSelector,
                                  bool showChannelsAsStereoPairs, bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSelectorComponent() override;

    juce::AudioDeviceManager& deviceManager;

    int getItemHeight() const noexcept { return itemHeight; }
    juce::ListBox* getMidiInputSelectorListBox() const noexcept;
    /** The line that tells why no device is open; empty while one is. */
    juce::String getStatusText() const;

    void resized() override;

    class MidiInputSelectorComponentListBox;

private:
    void timerCallback() override;
    void handleBluetoothButton();
    void updateDeviceType();
    void updateMidiOutput();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateAllControls();
    juce::String getNoDeviceReason() const;

    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel;
    std::unique_ptr<juce::Component> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int minOutputChannels, maxOutputChannels, minInputChannels, maxInputChannels;
    const bool showChannelsAsStereoPairs;
    const bool hideAdvancedOptionsWithButton;

    juce::Array<juce::MidiDeviceInfo> currentMidiOutputs;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputsList;
    std::unique_ptr<juce::ComboBox> midiOutputSelector;
    std::unique_ptr<juce::Label> midiInputsLabel, midiOutputLabel;
    std::unique_ptr<juce::TextButton> bluetoothButton;
    juce::Label statusLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSelectorComponent)
};
} // namespace wex

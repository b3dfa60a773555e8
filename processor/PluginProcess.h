#pragma once

#include "core/plugin/PluginCore.h"

#include <memory>

class EchoChangeHandlers;
class ParameterChangeHandlers;
class ParameterFormatters;
class VoiceManager_Unmanaged;

/**
    The five-voice pitch-shifting echo: the processor core with the product's graph, its 167
    parameters with their change handlers and texts, and its partset kinds. Both deliverables make
    exactly one per instance through createPluginFilter.

    Everything per instance (engine, queues, parameter model, documents) belongs to the core; this
    class adds the voice manager, the handlers and the formatters, and fills the core's hooks.
*/
class PluginProcess final : public PluginCore
{
public:
    /** [message thread] Builds the graph, the parameters and the partsets, then lets the core set
        the defaults and load the default preset. Throws when any step fails; what was built is
        destroyed again. */
    PluginProcess();
    ~PluginProcess() override;

    //==============================================================================
    // juce::AudioProcessor
    /** Makes the product's editor for a processor. The editor library builds on this one, so the
        deliverables hand the maker in (see setEditorMaker) instead of this library naming it. */
    using EditorMaker = juce::AudioProcessorEditor* (*) (PluginProcess&);

    /** [message thread] Installs the maker every later createEditor uses; null removes it. The
        deliverables install it while they load, before any processor exists. */
    static void setEditorMaker (EditorMaker maker) noexcept;
    static EditorMaker getEditorMaker() noexcept;

    /** True once a maker is installed; without one the host shows its generic parameter view. */
    bool hasEditor() const override;
    /** A new editor from the installed maker, or null without one. */
    juce::AudioProcessorEditor* createEditor() override;
    /** One or two channels each way on the main buses: the graph rewires itself for each. Wider
        layouts would make a VST 2 host hand over channels the graph never reads. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    using PluginCore::processBlock;
    /** [audio thread] Refused, with silence out, until the host has prepared the processor: the
        modules only have their delay lines once they know the sample rate. NaN and infinite input
        samples are heard as silence, finite ones are clamped to 60 dB over full scale, and a
        block whose output is not finite resets the modules for the next one, so nothing
        non-finite stays in the echo. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    //==============================================================================
    // Hooks of the core.
    /** Any thread, the audio thread included for MIDI-mapped controllers. */
    void parameterChanged (int samplePosition, int parameterIndex, float dspValue) override;
    juce::String getChoiceText (int parameterIndex, int choice) override;
    juce::String getValueText (int parameterIndex, float value) override;
    juce::String shortenText (int parameterIndex, const juce::String& text) override;
    bool parseText (int parameterIndex, const juce::String& text, float& value) override;
    /** No echo tails of the old sound survive a load. */
    void stateLoaded() override;

    /** The current "TimeSnap" choice, which the synchronised-time texts depend on. Any thread. */
    int getTimeSnapChoice() const noexcept;

    //==============================================================================
    // The formatters behind getChoiceText and getValueText, one per parameter family; they return
    // what the registered formatter returns for that family. Choice texts are "" for a choice they
    // have no text for. Any thread, several at once.
    juce::String modSourceText (int parameterIndex, int choice) const;
    juce::String filterTypeText (int parameterIndex, int choice) const;
    juce::String visibleVoiceText (int parameterIndex, int choice) const;
    juce::String timeSnapText (int parameterIndex, int choice) const;
    juce::String gridVerticalText (int parameterIndex, int choice) const;
    juce::String gridHorizontalText (int parameterIndex, int choice) const;
    juce::String shiftModeText (int parameterIndex, int choice) const;
    juce::String onOffText (int parameterIndex, int choice) const;
    juce::String bottomPanelText (int parameterIndex, int choice) const;
    juce::String lfoSyncRateText (int parameterIndex, int choice) const;
    juce::String lfoShapeText (int parameterIndex, int choice) const;
    juce::String visibleLfoText (int parameterIndex, int choice) const;
    juce::String trackChannelText (int parameterIndex, int choice) const;
    juce::String trackKeyText (int parameterIndex, int choice) const;
    juce::String trackScaleText (int parameterIndex, int choice) const;
    /** displayValue: 0 to 200, the centre at 100. */
    juce::String panText (int parameterIndex, int displayValue) const;
    /** displayValue: cents, -700 to 700. */
    juce::String diatonicTuneText (int parameterIndex, int displayValue) const;
    /** With the current "TimeSnap" choice. */
    juce::String syncTimeText (int parameterIndex, float beats) const;
    juce::String dryVolumeText (int parameterIndex, float decibels) const;

    //==============================================================================
    // The change handlers, as bound to the parameters: each turns a DSP value into engine events
    // queued at the sample position (EchoChangeHandlers). Any thread, the audio thread included.
    // A chain of -2 is the input chain, -1 the output chain, 0 to 4 a voice.
    void onValue (int index, int samplePosition, float value, int chainId, int module);
    void onVolume (int index, int samplePosition, float value, int chainId, int module);
    void onVoiceOn (int index, int samplePosition, float value, int voice);
    void onShiftMode (int index, int samplePosition, float value, int voice);
    void onTempoSync (int index, int samplePosition, float value);
    void onTimeSnap (int index, int samplePosition, float value);
    void onDiatonicTune (int index, int samplePosition, float value, int voice);
    void onFilterType (int index, int samplePosition, float value, int voice);
    void onModSource (int index, int samplePosition, float value, int voice, int multiplier);
    void onModDepth (int index, int samplePosition, float value, int voice, int sum, int feed, int depth);
    void onTuneModSource (int index, int samplePosition, float value, int voice);
    void onTuneModDepth (int index, int samplePosition, float value, int voice);
    void onGrainSize (int index, int samplePosition, float value);
    void onGrainRange (int index, int samplePosition, float value);
    void onGrainShape (int index, int samplePosition, float value);
    void onTrackChannel (int index, int samplePosition, float value);
    void onTrackKey (int index, int samplePosition, float value);
    void onTrackScale (int index, int samplePosition, float value);
    void onTrackSpeed (int index, int samplePosition, float value);
    void onLfoShape (int index, int samplePosition, float value, int lfo, int copy, int sampleHold);
    void onLfoTempoSync (int index, int samplePosition, float value, int lfo, int tempoPhase, int freePhase);
    void onLfoSyncRate (int index, int samplePosition, float value, int tempoPhase);

    //==============================================================================
    /** Queues the rise and fall time (ms) of a glide module of the input chain. Any thread. */
    void setInputGlide (int module, float ms);
    /** The same for that module in every voice chain. */
    void setVoiceGlide (int module, float ms);

protected:
    void channelsChanged (int numInputs, int numOutputs) override;
    void prepare (double sampleRate, int maximumBlockSize) override;
    void release() override;
    void resetProcessing() override;

private:
    /** Stereo buses, program changes and MIDI learn, two channels each way when stand-alone. */
    static PluginCoreOptions makeOptions();
    void buildGraph();
    void defineParameters();
    void definePartsets();

    std::unique_ptr<ParameterFormatters> formatters;
    std::unique_ptr<ParameterChangeHandlers> changeHandlers;
    std::unique_ptr<EchoChangeHandlers> handlers;
    /** The engine keeps a plain pointer to it; released first on destruction, and the engine never
        touches it while it is destroyed. */
    std::shared_ptr<VoiceManager_Unmanaged> voiceManager;
};

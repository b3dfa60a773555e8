#pragma once

#include "core/interfaces/AUExtensions.h"
#include "core/interfaces/IGetModule.h"
#include "core/interfaces/MidiIndicators.h"
#include "core/interfaces/PresetLoader.h"
#include "core/interfaces/ProcessCoreCallback.h"
#include "core/interfaces/UICommandHandler.h"
#include "core/midi/MidiMappings.h"
#include "core/params/ParameterChanger.h"
#include "core/params/ParameterHooks.h"
#include "core/params/ParameterReader.h"
#include "core/plugin/AudioState.h"
#include "core/plugin/DeferredNoteOffs.h"
#include "core/plugin/PluginCoreOptions.h"
#include "core/undo/ActionHandler.h"
#include "core/undo/UndoHandler.h"
#include "engine/events/EngineEvent.h"
#include "storage/settings/SettingsStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class AsyncBroadcaster;
class AudioRenderer;
class DocumentState;
class EventQueue;
class FactoryPresets;
class HostValueReporter;
class MIDIPresetLoaderThread;
class MidiButler;
class ModifiedFlag;
class ParameterManager;
class PartsetRegistry;
class PresetIO;
class PresetNavigator;
class RecentPresets;
class SectionRegistry;
class UndoHistory;
enum class ParameterValues;

namespace filesystem
{
class FileSystem;
class PresetFileParser;
} // namespace filesystem

namespace keyboard
{
class Shortcuts;
}

namespace logging
{
class InstanceLog;
}

namespace presets
{
class MidiPrograms;
}

/**
    The processor base shared by both deliverables. It owns every per-instance object (log,
    settings, parameter model, queues, undo history, MIDI learn and program changes, preset
    documents and the audio renderer), cuts host blocks into sub-blocks for the engine, and
    implements the small interfaces through which the editor, the preset browser and the MIDI
    mappings reach the processor.

    A product derives from it: its constructor passes the options, builds its graph through
    getAudioRenderer(), defines its parameters through getParameterManager() and its sections and
    partsets, and calls initialise() last. Events for the engine go through getEventQueue().
*/
class PluginCore : public juce::AudioProcessor,
                   public AUExtensions,
                   public ParameterChanger,
                   public ParameterReader,
                   public UICommandHandler,
                   public ProcessCoreCallback,
                   public ActionHandler,
                   public PresetLoader,
                   public UndoHandler,
                   public IGetModule,
                   public MidiIndicators,
                   public MidiMappings::Callback,
                   public ParameterHooks
{
public:
    class ProxyPlayHead;
    class StateChangeQueue;
    class MidiProgramCache;

    /** The wrapper type of the processors of this process, in the numbering of wrapper:: (7 is
        the stand-alone program). Every constructor stores its own. */
    static std::atomic<int> processWrapperType;

    /** Builds the whole instance; the product then builds its graph and parameters and calls
        initialise(). */
    explicit PluginCore (PluginCoreOptions options);
    /** Stops the loader thread, saves recent presets and mappings and deletes everything in the
        reverse order of its dependencies. */
    ~PluginCore() override;

    PluginCore (const PluginCore&) = delete;
    PluginCore& operator= (const PluginCore&) = delete;

    /** [message thread] The last step of the product's constructor: publishes the parameters to
        the host, loads the MIDI mappings, sets every parameter to its default, loads the recent
        presets and the default preset. */
    void initialise();

    //==============================================================================
    // Accessors. None transfers ownership.
    AudioState& getAudioState() noexcept { return audioState; }
    logging::InstanceLog& getInstanceLog() noexcept { return *instanceLog; }
    ParameterManager& getParameterManager() noexcept { return *parameterManager; }
    AsyncBroadcaster& getParameterBroadcaster() noexcept { return *parameterBroadcaster; }
    AsyncBroadcaster& getStatusBroadcaster() noexcept { return *statusBroadcaster; }
    RecentPresets& getRecentPresets() noexcept { return *recentPresets; }
    PresetIO& getPresetIO() noexcept { return *presetIO; }
    DocumentState& getDocumentState() noexcept { return *documentState; }
    PresetNavigator& getPresetNavigator() noexcept { return *presetNavigator; }
    PartsetRegistry& getPartsetRegistry() noexcept { return *partsetRegistry; }
    filesystem::FileSystem& getFileSystem() noexcept { return *fileSystem; }
    FactoryPresets& getFactoryPresets() noexcept { return *factoryPresets; }
    /** Null when MIDI learn was off in the options. */
    MidiMappings* getMidiMappings() noexcept { return midiMappings.get(); }
    /** Null when program changes are not enabled. */
    presets::MidiPrograms* getMidiPrograms() noexcept { return midiPrograms.get(); }
    SectionRegistry& getSectionRegistry() noexcept { return *sectionRegistry; }
    keyboard::Shortcuts& getShortcuts() noexcept { return *shortcuts; }
    AudioRenderer& getAudioRenderer() noexcept { return *audioRenderer; }
    ProxyPlayHead& getProxyPlayHead() noexcept { return *proxyPlayHead; }
    EventQueue& getEventQueue() noexcept { return *eventQueue; }
    MIDIPresetLoaderThread* getMidiProgramLoader() noexcept { return loaderThread.get(); }
    MidiProgramCache* getMidiProgramCache() noexcept { return midiProgramCache.get(); }
    /** The channels the stand-alone program opens. */
    int getNumStandaloneInputChannels() const noexcept { return standaloneInputChannels; }
    int getNumStandaloneOutputChannels() const noexcept { return standaloneOutputChannels; }
    /** This instance's wrapper type in the numbering of wrapper::. */
    int getWrapperNumber() const noexcept { return wrapperNumber; }
    /** Program changes were asked for and the wrapper is not VST3. */
    bool isMidiProgramChangeEnabled() const noexcept;
    /** MIDI learn was asked for and the wrapper is not VST3. */
    bool isMidiLearnEnabled() const noexcept;

    /** [message thread] Whether MIDI arrived since the last call; each burst is seen once. */
    bool takeMidiInActivity() noexcept { return midiInActivity.exchange (false); }
    bool takeMidiOutActivity() noexcept { return midiOutActivity.exchange (false); }

    /** [message thread] Closes the editor's overlay page and every modal dialog, so that none
        refers to state about to change. */
    void closeEditorOverlays();

    //==============================================================================
    // Host state and loads.
    /** Any thread: the state block of the current document; while a block set off the message
        thread waits for the rest of its restore, the current values with that block's document. */
    void writeState (juce::MemoryBlock& block);
    /** [message thread] The whole restore of a host state block. A block that cannot be read is
        logged and shown and changes nothing; one that can replaces any block still waiting. */
    void restoreState (const void* data, int size);
    /** [message thread] Every parameter at its default, a fresh document. Always true. */
    bool resetToDefaultState();
    /** [message thread] Tells the product and the engine that the state was replaced. */
    void reapplyState();
    /** [audio thread] Hands the last program change of the buffer to the loader thread. */
    void scanProgramChanges (const juce::MidiBuffer& midi) noexcept;
    /** Loader thread, holding the message-manager lock: applies the current program's preset. */
    void loadMidiProgram();

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    /** [audio thread] */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override = 0;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    /** Any thread. The parameters hold the block's values when it returns; off the message thread
        the rest of the restore (document, program list, undo history, editor) follows there. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // ParameterChanger
    void setValueNotifyingHost (int index, float normalisedValue) override;
    void beginChangeGesture (int index) override;
    void endChangeGesture (int index) override;
    void setValue (int index, int samplePosition, float normalisedValue) override;

    //==============================================================================
    // ParameterReader
    int getNumParameters() override;
    juce::String getName (int index) override;
    float getValueForText (int index, const juce::String& text) override;
    int findParameter (ParameterAddress address) override;
    ParameterAddress getParameterAddress (int index) override;
    float getValue (int index) override;
    float getDefaultValue (int index) override;
    juce::String getDisplayText (int index) override;
    int getNumSteps (int index) override;
    juce::String getTextForValue (int index, float value) override;
    juce::String getShortChoiceText (int index, int choice) override;
    bool isLocked (int index) override;

    //==============================================================================
    // UICommandHandler
    bool handleCommand (int commandId, int argument) override;

    //==============================================================================
    // ProcessCoreCallback
    juce::String getEngineVersion() override;
    UndoHistory* getUndoHistory() override;
    /** The process's shared settings store; null when the settings file could not be opened. */
    SettingsStore* getSettings() override;
    int getNumActiveVoices() override;
    ModifiedFlag* getModifiedFlag() override;

    //==============================================================================
    // ActionHandler
    bool performAction (std::shared_ptr<AbstractAction> action, bool meld) override;
    bool performWithoutHistory (std::shared_ptr<AbstractAction> action) override;
    void addAction (std::shared_ptr<AbstractAction> action, bool meld) override;

    //==============================================================================
    // PresetLoader
    bool loadPreset (const juce::String& url) override;
    void loadMidiProgramList (const juce::String& url) override;
    bool loadPartset (int partsetId, const juce::String& url) override;
    void saveCurrentPreset() override;
    void writeCurrentPreset() override;
    bool addRecentPreset (const juce::String& url) override;

    //==============================================================================
    // UndoHandler
    bool canUndo() override;
    bool canRedo() override;
    void undo() override;
    void redo() override;

    //==============================================================================
    // IGetModule
    Module* getModule (int chainId, int moduleIndex) override;
    LevelMeterRecord* getModuleMeter (int chainId, int moduleIndex) override;

    //==============================================================================
    // MidiIndicators
    void midiInputReceived() noexcept override;
    void midiOutputSent() noexcept override;

    //==============================================================================
    // MidiMappings::Callback
    void mappedControllerChanged (int samplePosition, int parameterIndex, float normalisedValue) override;

    //==============================================================================
    // AUExtensions
    float getDisplayMinimum (int index) override;
    float getDisplayMaximum (int index) override;
    float getDisplayDefault (int index) override;
    juce::String getUnits (int index) override;
    juce::String getCurveName (int index) override;
    float getDisplayValue (int index) override;
    void setDisplayValue (int index, float displayValue) override;

    //==============================================================================
    // Hooks the product fills. The text hooks also serve ParameterReader, AUExtensions and the
    // parameter model.

    /** Called by the parameter model for every value change, on the thread that set it, with the
        value mapped through the parameter's DSP curve. */
    void parameterChanged (int samplePosition, int parameterIndex, float dspValue) override = 0;
    /** Default: empty. */
    juce::String getChoiceText (int parameterIndex, int choice) override;
    /** Default: empty. */
    juce::String getValueText (int parameterIndex, float value) override;
    /** A shorter form of a parameter text for small displays. Default: the text unchanged. */
    virtual juce::String shortenText (int parameterIndex, const juce::String& text);
    /** Parses a typed text (lower case, leading blanks removed); true when value was set.
        Default: false, so the parameter model parses the text. */
    virtual bool parseText (int parameterIndex, const juce::String& text, float& value);
    /** After every preset, state, MIDI-program and default-state load. Default: nothing. */
    virtual void stateLoaded();
    /** Whether the current preset may be written to file. Default: true. */
    virtual bool canSavePreset (const juce::File& file);

protected:
    /** [under the callback lock] Called by prepareToPlay when the channel counts changed. */
    virtual void channelsChanged (int numInputs, int numOutputs) = 0;
    /** [audio thread] The MIDI hooks; positions are sample offsets in the sub-block, channels
        1 to 16. Defaults: nothing. */
    virtual void noteOn (int samplePosition, int note, std::uint8_t velocity, int channel);
    virtual void noteOff (int samplePosition, int note, int channel);
    virtual void allNotesOff (int samplePosition, int channel);
    /** value: -1 up to just below 1. */
    virtual void pitchWheel (int samplePosition, int channel, float value);
    /** value: 0 to 1. */
    virtual void channelPressure (int samplePosition, int channel, float value);
    /** value: 0 to 1. */
    virtual void controllerChanged (int samplePosition, int controller, int channel, float value);
    /** value: 0 to 1. */
    virtual void polyAftertouch (int samplePosition, int note, int channel, float value);
    /** [audio thread] Before and after each sub-block. Defaults: nothing. */
    virtual void beginProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    virtual void endProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** [under the callback lock] */
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    /** [under the callback lock] */
    virtual void release() = 0;
    /** [under the callback lock] */
    virtual void resetProcessing() = 0;

private:
    void installLookAndFeel();
    void registerDefaultShortcuts();
    /** Puts the URL at the front of the recent presets and stores the list in the settings, which
        write it with their other changes; false without settings. */
    bool rememberRecentPreset (const juce::String& url);
    void publishHostParameters();
    void log (const juce::String& text) const;

    /** A host state block that was read and checked: its program element and the URL the
        document takes from it. */
    struct HostProgram
    {
        std::shared_ptr<const juce::XmlElement> program;
        juce::String url;
    };
    /** Any thread: reads and checks a host state block with the same reader and checks whatever
        thread applies it, so that a block is refused where it arrives; throws the user's message
        when it cannot be restored. */
    HostProgram readHostState (const void* data, int size) const;
    /** Any thread: logs why a host state block was refused. */
    void logRefusedHostState (const juce::String& reason) const;
    /** Any thread, under the state-change queue's mutex: sets the parameters of a checked host
        state at once and keeps it for writeState until the message thread restores the rest.
        Returns the document's load count after. */
    std::uint32_t applyHostValues (const HostProgram& state);
    /** [message thread] The rest of the restore of a state whose values applyHostValues set: the
        values are set again only when a load came in between. */
    void completeHostState (const HostProgram& state, std::uint32_t valuesSetAtLoad);
    void applyHostState (const HostProgram& state, ParameterValues values);
    /** The state element of a block set off the message thread, with the current values. */
    std::shared_ptr<juce::XmlElement> createWaitingStateXml (const HostProgram& waiting);
    /** The URL when it names something inside the library, else "[Host]". */
    juce::String getSafeLibraryUrl (const juce::String& url) const;

    /** Where a document being loaded comes from: what the loads log and show differs by it. */
    enum class LoadOrigin
    {
        preset,
        midiProgram,
        hostState,
        defaults
    };
    /** What a load applies; no program means every parameter at its default and a fresh document. */
    struct LoadedDocument
    {
        std::shared_ptr<const juce::XmlElement> program;
        juce::String url;
        ParameterValues values;
    };
    /** [message thread, or the loader thread holding the message-manager lock] The one way a
        document replaces the state: suspends processing, reads and applies the document, tells
        the product, refreshes the engine, clears the undo history, resumes and reports. A failure
        is logged (and shown, except for a program change); the steps after applying still run.
        True when the document was applied. */
    bool loadDocument (LoadOrigin origin, const std::function<LoadedDocument()>& read);
    void applyDocument (LoadOrigin origin, const LoadedDocument& document);
    void reportLoadFailure (LoadOrigin origin, const juce::String& reason);
    void showErrorAlert (const juce::String& message);
    void pushRefreshEvent();
    /** Any thread: tells the host, from the message thread, of values it has not heard of. */
    void reportValuesToHost();
    void updateTransport (int offset, int length) noexcept;
    void dispatchMidi (const juce::MidiBuffer& midi) noexcept;
    void publishLoad (float load) noexcept;

    // Declaration order follows the order of construction.
    std::unique_ptr<logging::InstanceLog> instanceLog;
    const int wrapperNumber;
    const bool programChangesOption;
    const bool midiLearnOption;
    std::unique_ptr<StateChangeQueue> stateChangeQueue;
    const int standaloneInputChannels;
    const int standaloneOutputChannels;
    const bool accumulateOutputs;
    AudioState audioState;
    std::unique_ptr<ProxyPlayHead> proxyPlayHead;
    std::recursive_mutex coreMutex;
    /** Guarded by coreMutex: a host state whose values are set while the rest of its restore
        waits for the message thread. */
    std::optional<HostProgram> waitingHostProgram;
    std::unique_ptr<AsyncBroadcaster> parameterBroadcaster;
    std::unique_ptr<AsyncBroadcaster> statusBroadcaster;
    /** Shared with every other instance in the process; the last one to go saves what is pending. */
    std::shared_ptr<SettingsStore> settings;
    /** This instance installed the crash handler, and removes it as it goes. */
    bool crashHandlerInstalled = false;
    std::unique_ptr<filesystem::FileSystem> fileSystem;
    std::unique_ptr<ModifiedFlag> modifiedFlag;
    std::unique_ptr<filesystem::PresetFileParser> presetFileParser;
    std::unique_ptr<SectionRegistry> sectionRegistry;
    std::unique_ptr<ParameterManager> parameterManager;
    std::unique_ptr<FactoryPresets> factoryPresets;
    std::unique_ptr<RecentPresets> recentPresets;
    int lastInputChannels = 0;
    int lastOutputChannels = 0;
    std::unique_ptr<MidiMappings> midiMappings;
    std::unique_ptr<MidiButler> midiButler;
    float sampleRate = 1000.0f;
    int samplesSinceHostMoved = 0;
    double lastPpqPosition = 0.0;
    double lastGoodTempo = 120.0;
    int maxSubBlockSize = 128;
    bool sustainDown = false;
    DeferredNoteOffs deferredNoteOffs;
    std::unique_ptr<PartsetRegistry> partsetRegistry;
    std::unique_ptr<UndoHistory> undoHistory;
    std::unique_ptr<PresetIO> presetIO;
    std::unique_ptr<DocumentState> documentState;
    std::unique_ptr<MIDIPresetLoaderThread> loaderThread;
    std::unique_ptr<presets::MidiPrograms> midiPrograms;
    std::unique_ptr<MidiProgramCache> midiProgramCache;
    std::atomic<bool> midiInActivity { false };
    std::atomic<bool> midiOutActivity { false };
    std::vector<EngineEvent> events;
    std::unique_ptr<PresetNavigator> presetNavigator;
    std::unique_ptr<EventQueue> eventQueue;
    std::unique_ptr<AudioRenderer> audioRenderer;
    std::unique_ptr<keyboard::Shortcuts> shortcuts;
    float smoothedLoad = 0.0f;
    juce::MidiBuffer subBlockMidi;
    /** Made by initialise, once the values the host reads at insertion are in place. */
    std::unique_ptr<HostValueReporter> hostValueReporter;
};

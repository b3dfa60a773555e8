/*
 * Builds and tears down the plug-in's core and routes every interface the class implements to the
 * members it owns. The constructor creates the members in dependency order: logs, broadcasters,
 * parameter manager, settings, file system, preset I/O, document state, the optional MIDI program
 * and MIDI-learn helpers, and the renderer. The destructor releases them roughly in reverse.
 * initialise then publishes host parameters, loads mappings, resets to defaults and loads the
 * default preset, and attaches the HostValueReporter last, so the values the host reads at
 * insertion become the reporter's starting point. Methods that change shared state take coreMutex.
 */
#include "core/plugin/PluginCore.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"

#include "core/events/EventQueue.h"
#include "core/interfaces/OverlayHost.h"
#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/midi/MidiButler.h"
#include "core/midi/MidiProgramCache.h"
#include "core/params/ParameterManagerImpl.h"
#include "core/plugin/HostParameter.h"
#include "core/plugin/HostValueReporter.h"
#include "core/plugin/PluginCoreInternals.h"
#include "core/plugin/ProxyPlayHead.h"
#include "core/plugin/WrapperType.h"
#include "core/presets/DocumentState.h"
#include "core/presets/MidiPrograms.h"
#include "core/sections/SectionRegistry.h"
#include "core/state/StateChangeQueue.h"
#include "core/undo/AbstractAction.h"
#include "core/undo/UndoHistory.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/ModifiedFlag.h"
#include "engine/graph/AudioRenderer.h"
#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/log/CrashHandler.h"
#include "storage/log/InstanceLog.h"
#include "storage/packages/StringResourceHolder.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/presets/PresetFileParser.h"
#include "storage/presets/PresetIO.h"
#include "storage/presets/PresetNavigator.h"
#include "storage/presets/PresetXml.h"
#include "storage/presets/RecentPresets.h"
#include "storage/presets/StateBlob.h"
#include "storage/settings/Settings.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/windows/OpenedWindows.h"

#include <cmath>
#include <stdexcept>

// Process-wide and shared by all instances; each constructor overwrites it, so it holds the
// wrapper of the instance built last.
std::atomic<int> PluginCore::processWrapperType { wrapper::undefined };

namespace
{
// Both broadcasters are built with this interval in milliseconds.
constexpr int broadcastIntervalMs = 30;
// Sizes both the engine event queue and the capacity reserved for the events vector.
constexpr int eventCapacity = 4096;
// Byte size reserved once for subBlockMidi.
constexpr int midiBufferBytes = 4096;
// Capacity handed to RecentPresets.
constexpr int maxRecentPresets = 20;
constexpr int presetFormatVersion = 2;
// getProgramName cuts names to this many characters; a 30-character preset name comes back as its
// first 23.
constexpr int programNameLength = 23;
constexpr const char* productName = "Pellin2";
// Resource key looked up in StringResourceHolder for the factory bank text.
constexpr const char* factoryBankPath = "plugin/default.xml";
} // namespace

//==============================================================================
PluginCore::PluginCore (PluginCoreOptions options)
    : juce::AudioProcessor (options.buses),
      wrapperNumber (wrapper::toWrapperNumber (wrapperType)),
      programChangesOption (options.programChangesEnabled),
      midiLearnOption (options.midiLearnEnabled),
      standaloneInputChannels (options.numInputChannels),
      standaloneOutputChannels (options.numOutputChannels),
      accumulateOutputs (options.accumulateOutputs)
{
    processWrapperType.store (wrapperNumber);

    instanceLog = std::make_unique<logging::InstanceLog>();
    stateChangeQueue = std::make_unique<StateChangeQueue> (*this);
    proxyPlayHead = std::make_unique<ProxyPlayHead>();

    parameterBroadcaster = std::make_unique<AsyncBroadcaster> (broadcastIntervalMs);
    statusBroadcaster = std::make_unique<AsyncBroadcaster> (broadcastIntervalMs);
    // The flag reports through statusBroadcaster, so the broadcaster must exist first; the
    // parameter manager, undo history and document state are all given this same flag.
    modifiedFlag = std::make_unique<ModifiedFlag> (*statusBroadcaster);

    sectionRegistry = std::make_unique<SectionRegistry>();
    parameterManager = std::make_unique<ParameterManagerImpl> (*parameterBroadcaster, *this, *modifiedFlag);
    recentPresets = std::make_unique<RecentPresets> (maxRecentPresets);

    // Created whenever the option is set, even under VST3 where isMidiLearnEnabled is false; later
    // uses check both the method and midiMappings for null.
    if (midiLearnOption)
    {
        midiMappings = std::make_unique<MidiMappings> (*this);
        midiButler = std::make_unique<MidiButler> (*midiMappings, *this);
    }

    undoHistory = std::make_unique<UndoHistory> (*modifiedFlag);
    shortcuts = std::make_unique<keyboard::Shortcuts>();
    smoothedLoad = 0.0f;

    log (juce::String ("Running as ") + wrapper::getWrapperName (wrapperNumber));

    log ("Opening preferences file");
    // settings is null when no preferences file is found; the code below passes settings.get() on
    // as it is, null included.
    settings = settings::openSettingsFile();
    log (settings != nullptr ? "Preferences opened OK" : "Preferences not found");

    // crashHandlerInstalled records the outcome so that the destructor removes the handler only if
    // it was installed.
    if (settings != nullptr && settings::useGlobalCrashHandler (settings.get(), wrapperType))
    {
        log ("Installing global crash handler");
        crashHandlerInstalled = logging::installCrashHandler();
    }

    log ("Creating filesystem");
    fileSystem = filesystem::createFileSystem (settings::getLibraryRoot (settings.get()));
    presetFileParser = std::make_unique<filesystem::PresetFileParser>();
    partsetRegistry = std::make_unique<PartsetRegistry> (settings.get(), *fileSystem);

    log ("Opening factory presets");
    juce::String bankText;
    try
    {
        if (const auto* text = StringResourceHolder::getInstance()->get (factoryBankPath))
            bankText = *text;
    }
    catch (const std::runtime_error& e)
    {
        // A build without the factory bank still runs; it just has no factory presets.
        log (e.what());
    }
    // Built even when bankText stayed empty after a missing resource.
    factoryPresets = std::make_unique<FactoryPresets> (bankText);

    presetIO = std::make_unique<PresetIO> (*fileSystem, *presetFileParser, *factoryPresets, *partsetRegistry);

    log ("Creating document for current state");
    // this is passed twice, once for each of the two interfaces the document calls back through.
    documentState = std::make_unique<DocumentState> (settings.get(), *modifiedFlag, *presetIO, *parameterManager, *this,
                                                     *undoHistory, *sectionRegistry, presetFormatVersion, *this);

    // The program change helpers exist only when isMidiProgramChangeEnabled, which excludes VST3;
    // the cache is given presetIO to read presets and the loader thread.
    if (isMidiProgramChangeEnabled())
    {
        log ("Creating MIDI program change handler");
        loaderThread = std::make_unique<MIDIPresetLoaderThread> (*this);
        midiPrograms = std::make_unique<presets::MidiPrograms>();
        midiProgramCache = std::make_unique<MidiProgramCache> (*midiPrograms, *presetIO, *loaderThread, *instanceLog);
    }

    presetNavigator = std::make_unique<PresetNavigator> (*presetFileParser, *fileSystem, *factoryPresets);

    log ("Creating audio renderer");
    eventQueue = std::make_unique<EventQueue> (eventCapacity);
    audioRenderer = std::make_unique<AudioRenderer>();

    documentState->getAttributes().setAuthor (settings::getAuthor (settings.get()));

    // Reserved up front so that filling events to eventCapacity does not reallocate.
    events.reserve (eventCapacity);
    audioState.prepared.store (false);
    audioState.sampleRate.store (44100.0f);
    lastInputChannels = 0;
    lastOutputChannels = 0;
    lastPpqPosition = 0.0;
    samplesSinceHostMoved = 0;
    sampleRate = 1000.0f;
    maxSubBlockSize = plugincore::defaultSubBlockSize;
    sustainDown = false;

    installLookAndFeel();

    // MIDI storage for sub-blocks is sized once here.
    subBlockMidi.ensureSize (midiBufferBytes);

    // Runs last because it needs shortcuts and, for the MIDI learn command, the wrapper and
    // options read above.
    registerDefaultShortcuts();
}

PluginCore::~PluginCore()
{
    // The reporter goes first: it detaches from the parameters and from documentState, and both
    // must still exist while it does.
    hostValueReporter.reset();

    // The host may unload the library once its last instance is gone.
    if (crashHandlerInstalled)
        logging::removeCrashHandler();

    // stopThread with a negative timeout waits without limit, so the loader has finished before
    // the cache, programs and document it uses are destroyed below.
    if (isMidiProgramChangeEnabled() && loaderThread != nullptr)
        loaderThread->stopThread (-1);

    // Recent presets and MIDI mappings are saved while the parameter manager still exists to
    // supply the names the mappings are stored by.
    if (settings != nullptr)
    {
        recentPresets->save (settings.get());

        if (isMidiLearnEnabled() && midiMappings != nullptr)
            midiMappings->save (settings.get(), getParameterNames (*parameterManager));
    }

    // Members are released one by one in a fixed order, mostly users before what they use: for
    // example documentState before presetIO, undoHistory and parameterManager, and modifiedFlag
    // before statusBroadcaster.
    subBlockMidi.clear();
    shortcuts.reset();
    audioRenderer.reset();
    eventQueue.reset();
    presetNavigator.reset();
    // Swapping with an empty vector frees the reserved capacity, which clear would keep.
    std::vector<EngineEvent>().swap (events);
    midiProgramCache.reset();
    midiPrograms.reset();
    loaderThread.reset();
    documentState.reset();
    presetIO.reset();
    undoHistory.reset();
    partsetRegistry.reset();
    midiButler.reset();
    midiMappings.reset();
    recentPresets.reset();
    factoryPresets.reset();
    parameterManager.reset();
    sectionRegistry.reset();
    presetFileParser.reset();
    modifiedFlag.reset();
    fileSystem.reset();
    settings.reset();
    statusBroadcaster.reset();
    parameterBroadcaster.reset();
    proxyPlayHead.reset();
    stateChangeQueue.reset();
    instanceLog.reset();
}

void PluginCore::installLookAndFeel()
{
    // One look-and-feel serves every window of the process; the call hands the installation to
    // the message thread when the processor is built on another thread.
    WexLookAndFeel::installAsDefault();
}

void PluginCore::registerDefaultShortcuts()
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    // commandModifier stands for Cmd on macOS and Ctrl elsewhere.
    const int ctrl = ModifierKeys::commandModifier;
    const int shift = ModifierKeys::shiftModifier;
    const int alt = ModifierKeys::altModifier;
    // Builds a KeyPress with no text character from a key code and modifier bits.
    const auto key = [] (int code, int modifiers = 0) { return KeyPress (code, ModifierKeys (modifiers), 0); };

    auto& s = *shortcuts;
    // Each category id returned here is passed with the commands that belong to it.
    const int file = s.addCategory ("File");
    const int edit = s.addCategory ("Edit");
    const int menu = s.addCategory ("Menu");
    const int browser = s.addCategory ("Browser");

    s.addCommand ("file--new", "New", { key ('n', ctrl) }, file, 2);
    s.addCommand ("file--open", "Open", { key ('o', ctrl) }, file, 2);
    s.addCommand ("file--save", "Save", { key ('s', ctrl) }, file, 2);
    s.addCommand ("file--save-as", "Save As", { key ('s', ctrl | shift) }, file, 2);
    s.addCommand ("file--prev", "Prev Preset", { key (KeyPress::leftKey, shift | alt) }, file, 2);
    s.addCommand ("file--next", "Next Preset", { key (KeyPress::rightKey, shift | alt) }, file, 2);
    s.addCommand ("edit--activate", "Activate", { key (KeyPress::returnKey) }, edit, 0);
    s.addCommand ("edit--alt-activate", "Alternate Activate", { key (KeyPress::returnKey, shift) }, edit, 0);
    s.addCommand ("edit--cut", "Cut", { key ('x', ctrl), key (KeyPress::deleteKey, shift) }, edit, 1);
    s.addCommand ("edit--copy", "Copy", { key ('c', ctrl), key (KeyPress::insertKey, ctrl) }, edit, 1);
    s.addCommand ("edit--paste", "Paste", { key ('v', ctrl), key (KeyPress::insertKey, shift) }, edit, 1);
    s.addCommand ("edit--delete", "Delete", { key (KeyPress::deleteKey), key (KeyPress::backspaceKey) }, edit, 0);
    s.addCommand ("edit--duplicate", "Duplicate", { key ('d', ctrl) }, edit, 2);
    s.addCommand ("edit--select-all", "Select All", { key ('a', ctrl) }, edit, 1);
    s.addCommand ("edit--cancel", "Cancel", { key (KeyPress::escapeKey) }, edit, 0);
    s.addCommand ("edit--undo", "Undo", { key ('z', ctrl) }, edit, 1);
    s.addCommand ("edit--redo", "Redo", { key ('y', ctrl), key ('z', ctrl | shift) }, edit, 1);
    s.addCommand ("edit--ab", "A/B", { key ('a', shift | alt) }, edit, 2);
    s.addCommand ("menu--options", "Show Options", { key (',', ctrl) }, menu, 2);
    s.addCommand ("menu--reset-ui-size", "Reset UI Size", { key ('R', ctrl | shift) }, menu, 2);
    // The MIDI learn shortcut is registered only where MIDI learn is enabled, so never under VST3.
    if (isMidiLearnEnabled())
        s.addCommand ("menu--toggle-midi-learn", "Toggle MIDI Learn", { key ('m', ctrl) }, menu, 2);
    s.addCommand ("browser--show-as-list", "Show as List", { key ('l', ctrl) }, browser, 2);
    s.addCommand ("browser--show-as-grid", "Show as Grid", { key ('g', ctrl) }, browser, 2);
}

void PluginCore::publishHostParameters()
{
    // Adds HostParameters from the count already published up to the manager's count, so a repeat
    // call adds only new indices; with 10 published and 12 managed it adds indices 10 and 11.
    const int count = parameterManager->getNumParameters();

    for (int i = getParameters().size(); i < count; ++i)
        addParameter (new HostParameter (*parameterManager, *this, i));
}

void PluginCore::initialise()
{
    // Published before any state loads, so the reporter built at the end counts every parameter.
    publishHostParameters();

    // Mappings are matched to parameters by name, so the parameter manager must already be filled.
    if (settings != nullptr && isMidiLearnEnabled() && midiMappings != nullptr)
        midiMappings->load (settings.get(), getParameterNames (*parameterManager));

    // Defaults come before the default preset, so a missing or failed preset still leaves a known
    // state.
    resetToDefaultState();

    if (settings != nullptr)
        recentPresets->load (settings.get());

    // Whether a default preset is loaded at all depends on the wrapper.
    if (presets::loadsDefaultPreset (wrapperNumber))
    {
        const auto url = settings::getDefaultPreset (settings.get());
        const auto deleted = settings::getDeletedFactoryPresets (settings.get());

        // A default preset the user deleted from the factory set is not loaded, but its folder is
        // still selected below.
        if (url.isNotEmpty() && ! deleted.contains (url))
        {
            // A host opens instances on its own thread, which must not wait for another process's
            // save: the list is written later with the settings' other changes.
            if (loadPreset (url))
            {
                rememberRecentPreset (url);
                loadMidiProgramList (url);
            }
        }

        // Only the preset's parent folder is selected, and the default URL is read from settings
        // again for it.
        if (url.isNotEmpty() && settings != nullptr)
            documentState->setSelectedUrl (
                filesystem::getParentFolderUrl (settings::getDefaultPreset (settings.get())));
    }

    // The host reads these values when it inserts the plug-in; what changes them from here on
    // without the host asking is reported.
    hostValueReporter = std::make_unique<HostValueReporter> (*this, *documentState);
}

//==============================================================================
bool PluginCore::isMidiProgramChangeEnabled() const noexcept
{
    // Both features are off under VST3, whatever the options say.
    return programChangesOption && wrapperNumber != wrapper::vst3;
}

bool PluginCore::isMidiLearnEnabled() const noexcept { return midiLearnOption && wrapperNumber != wrapper::vst3; }

void PluginCore::log (const juce::String& text) const
{
    // Does nothing while instanceLog is null.
    if (instanceLog != nullptr)
        logging::logInstanceMessage (*instanceLog, text);
}

void PluginCore::showErrorAlert (const juce::String& message)
{
    // Without an open editor the message is dropped; writeCurrentPreset logs its failures before
    // rethrowing them, so save errors still reach the log.
    auto* editor = getActiveEditor();
    if (editor == nullptr)
        return;

    // The alert belongs to this instance's editor, which closes it; another instance's stays.
    OpenedWindows::record (editor, OpenedWindows::Kind::window, [&] {
        // The async box returns at once, so the caller does not wait for OK.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, productName, message, "OK");
    });
}

// Queues a refresh event on the engine event queue.
void PluginCore::pushRefreshEvent() { eventQueue->push (makeRefreshEvent()); }

void PluginCore::closeEditorOverlays()
{
    auto* editor = getActiveEditor();
    if (editor == nullptr)
        return;

    // An editor that is not an OverlayHost skips this step.
    if (auto* overlays = dynamic_cast<OverlayHost*> (editor))
        overlays->closeOverlay();

    // Only what this instance's editor opened: another instance's dialogs are no business of a
    // state change here.
    OpenedWindows::cancelModalComponentsOf (*editor);
}

//==============================================================================
// juce::AudioProcessor

const juce::String PluginCore::getName() const { return productName; }

double PluginCore::getTailLengthSeconds() const { return 0.0; }
bool PluginCore::acceptsMidi() const { return true; }
bool PluginCore::producesMidi() const { return false; }
bool PluginCore::hasEditor() const { return true; }
// The host sees a single program numbered 0; selecting or renaming programs through the host does
// nothing.
int PluginCore::getNumPrograms() { return 1; }
int PluginCore::getCurrentProgram() { return 0; }
void PluginCore::setCurrentProgram (int) {}

const juce::String PluginCore::getProgramName (int)
{
    {
        // A state set off the message thread names the program already.
        const std::lock_guard<std::recursive_mutex> lock (coreMutex);
        // A pending host program's Name wins over the document's name, and either one is cut to
        // programNameLength characters.
        if (waitingHostProgram.has_value())
            return waitingHostProgram->program->getStringAttribute ("Name").substring (0, programNameLength);
    }
    return documentState->getAttributes().getName().substring (0, programNameLength);
}

void PluginCore::changeProgramName (int, const juce::String&) {}

void PluginCore::loadMidiProgram()
{
    if (! isMidiProgramChangeEnabled() || loaderThread == nullptr)
        return;

    // The program number comes from the loader thread; a program with no link is ignored silently,
    // while a linked one whose preset can't be read is logged.
    const int program = loaderThread->getCurrentProgram();
    if (! midiPrograms->hasLink (program))
        return;

    const auto url = midiPrograms->getUrl (program);
    const auto preset = midiProgramCache->getPreset (program);
    if (preset == nullptr)
    {
        log ("MIDI program " + juce::String (program) + " not loaded: the preset " + url + " could not be read.");
        return;
    }

    // The cached element stays read-only: the document keeps its own copy as the saved state.
    loadDocument (LoadOrigin::midiProgram, [&] { return LoadedDocument { preset, url, ParameterValues::apply }; });
}

//==============================================================================
// PresetLoader

bool PluginCore::loadPreset (const juce::String& url)
{
    // Loading the preset that is already open and unmodified is skipped and counts as success.
    if (! modifiedFlag->isModified() && url == documentState->getAttributes().getPath())
        return true;

    log ("Loading preset from " + url);
    return loadDocument (LoadOrigin::preset, [&] {
        // A null result is turned into an exception carrying the not-loaded message.
        std::shared_ptr<const juce::XmlElement> xml = presetIO->loadPreset (url);
        if (xml == nullptr)
            throw std::runtime_error (presets::messages::notLoaded);
        return LoadedDocument { xml, url, ParameterValues::apply };
    });
}

void PluginCore::loadMidiProgramList (const juce::String& url)
{
    if (! isMidiProgramChangeEnabled() || midiPrograms == nullptr)
        return;

    try
    {
        if (const auto xml = presetIO->loadPreset (url))
        {
            // A state written meanwhile on another thread holds the old list or the new one.
            const std::lock_guard<std::recursive_mutex> lock (coreMutex);
            // Cleared and refilled under the lock, so anything else holding coreMutex never sees a
            // half-read list.
            midiPrograms->clear();
            presets::readXml (*midiPrograms, *xml);
        }
    }
    catch (const std::runtime_error& e)
    {
        // The list stays as it was.
        log ("MIDI program list not loaded from " + url + ": " + e.what());
    }
}

bool PluginCore::loadPartset (int partsetId, const juce::String& url)
{
    try
    {
        const auto& descriptor = partsetRegistry->getDescriptor (partsetId);

        // Every step since the last snapshot is undone first, so the partset loads onto the
        // snapshot state.
        for (int n = undoHistory->countSinceSnapshot(); n > 0; --n)
            undoHistory->undo();

        const auto xml = presetIO->loadPartset (descriptor, url);
        if (xml == nullptr)
            throw std::runtime_error (presets::messages::notLoaded);

        documentState->loadPartset (*xml, descriptor);
    }
    catch (const std::runtime_error& e)
    {
        showErrorAlert (e.what());
    }
    return true;
}

void PluginCore::saveCurrentPreset()
{
    try
    {
        // Failures become an alert here; writeCurrentPreset logs them and rethrows for callers
        // that want to handle them.
        writeCurrentPreset();
    }
    catch (const std::runtime_error& e)
    {
        showErrorAlert (e.what());
    }
}

void PluginCore::writeCurrentPreset()
{
    const auto url = documentState->getAttributes().getPath();

    try
    {
        juce::String path;
        try
        {
            // When resolve throws, path stays empty and the save fails below with the cannot-write
            // message.
            path = fileSystem->resolve (url);
        }
        catch (const std::runtime_error&)
        {
            // A path outside the library is no place to write to.
        }
        log ("Saving preset to " + path);

        const char* cannotWrite = presets::messages::cannotWrite;
        if (path.isEmpty())
            throw std::runtime_error (cannotWrite);

        // The file always gets the .xml extension; canSavePreset is a hook that lets a subclass
        // refuse the file.
        const auto file = filesystem::toFile (path).withFileExtension ("xml");
        if (! file.hasWriteAccess() || ! canSavePreset (file))
            throw std::runtime_error (cannotWrite);

        const auto xml = documentState->createPresetXml();
        // The MIDI program list is written into the preset only when there is a list to write.
        if (isMidiProgramChangeEnabled() && midiPrograms != nullptr && ! midiPrograms->isEmpty())
            midiPrograms->writeXml (*xml);

        presetIO->savePreset (*xml, file);
        // The document is marked saved only after savePreset returned without throwing.
        documentState->markSaved();
        log ("Preset saved OK");
        // Unlike rememberRecentPreset at start-up, this also writes the settings to disk.
        addRecentPreset (url);
    }
    catch (const std::runtime_error& e)
    {
        log (e.what());
        throw;
    }
}

bool PluginCore::addRecentPreset (const juce::String& url)
{
    // Short-circuit: without settings rememberRecentPreset returns false, and saveIfNeeded is
    // never reached.
    return rememberRecentPreset (url) && settings->saveIfNeeded();
}

bool PluginCore::rememberRecentPreset (const juce::String& url)
{
    // Reloaded first so that entries another instance saved meanwhile are kept when the list is
    // saved back.
    if (settings != nullptr)
        recentPresets->load (settings.get());

    // Added even without settings, so the in-memory list still changes.
    recentPresets->add (url);

    if (settings == nullptr)
        return false;

    recentPresets->save (settings.get());
    return true;
}

//==============================================================================
// ParameterChanger

void PluginCore::setValueNotifyingHost (int index, float normalisedValue)
{
    // JUCE would pass the value on to the host even when the parameter ignores it.
    if (! std::isfinite (normalisedValue))
        return;

    // A published HostParameter takes the value through JUCE so the host hears of it; an
    // unpublished index inside the manager's range is set directly at sample 0 and the host is not
    // told.
    if (auto* parameter = getParameters()[index])
        parameter->setValueNotifyingHost (normalisedValue);
    else if (index >= 0 && index < parameterManager->getNumParameters())
        parameterManager->setValue (0, index, normalisedValue);
}

void PluginCore::beginChangeGesture (int index)
{
    // JUCE Array's operator[] gives null for an index out of range, so an unpublished index starts
    // no gesture.
    if (auto* parameter = getParameters()[index])
        parameter->beginChangeGesture();
}

void PluginCore::endChangeGesture (int index)
{
    if (auto* parameter = getParameters()[index])
        parameter->endChangeGesture();
}

void PluginCore::setValue (int index, int samplePosition, float normalisedValue)
{
    // The manager takes the sample position before the index.
    parameterManager->setValue (samplePosition, index, normalisedValue);
}

//==============================================================================
// ParameterReader

int PluginCore::getNumParameters() { return parameterManager->getNumParameters(); }
juce::String PluginCore::getName (int index) { return parameterManager->getName (index); }

float PluginCore::getValueForText (int index, const juce::String& text)
{
    float value = 0.0f;
    // The parseText hook sees the text trimmed at the start and lower-cased; if it declines, the
    // manager parses the text as given.
    if (parseText (index, text.trimStart().toLowerCase(), value))
        return value;

    return parameterManager->getValueForText (index, text);
}

int PluginCore::findParameter (ParameterAddress address) { return parameterManager->findParameter (address); }
ParameterAddress PluginCore::getParameterAddress (int index) { return parameterManager->getParameterAddress (index); }
float PluginCore::getValue (int index) { return parameterManager->getValue (index); }
float PluginCore::getDefaultValue (int index) { return parameterManager->getDefaultValue (index); }

juce::String PluginCore::getDisplayText (int index)
{
    // The manager's text passes through the shortenText hook, which by default leaves it
    // unchanged.
    return shortenText (index, parameterManager->getValueText (index));
}

int PluginCore::getNumSteps (int index) { return parameterManager->getNumSteps (index); }
juce::String PluginCore::getTextForValue (int index, float value) { return getValueText (index, value); }

juce::String PluginCore::getShortChoiceText (int index, int choice)
{
    // The choice text comes from the getChoiceText hook and is then shortened like the display
    // text.
    return shortenText (index, getChoiceText (index, choice));
}

bool PluginCore::isLocked (int index) { return parameterManager->isLocked (index); }

//==============================================================================
// UICommandHandler

bool PluginCore::handleCommand (int commandId, int argument)
{
    // MIDI learn commands close overlays even when learning can't be switched, and in that case
    // they fall through to the editor.
    if (commandId == commands::midiLearnOn || commandId == commands::midiLearnOff)
    {
        closeEditorOverlays();

        if (isMidiLearnEnabled() && midiMappings != nullptr)
        {
            midiMappings->setLearning (commandId == commands::midiLearnOn);
            return true;
        }
    }
    else if (commandId == commands::compareAB)
    {
        closeEditorOverlays();
        documentState->toggleCompare();
        return true;
    }

    // Every other command goes to the active editor if it handles commands, and otherwise reports
    // false.
    if (auto* editor = dynamic_cast<UICommandHandler*> (getActiveEditor()))
        return editor->handleCommand (commandId, argument);

    return false;
}

//==============================================================================
// ProcessCoreCallback

juce::String PluginCore::getEngineVersion() { return AudioRenderer::getVersion(); }
UndoHistory* PluginCore::getUndoHistory() { return undoHistory.get(); }
SettingsStore* PluginCore::getSettings() { return settings.get(); }
int PluginCore::getNumActiveVoices() { return audioRenderer->getNumActiveVoices(); }
ModifiedFlag* PluginCore::getModifiedFlag() { return modifiedFlag.get(); }

//==============================================================================
// ActionHandler

bool PluginCore::performAction (std::shared_ptr<AbstractAction> action, bool meld)
{
    // The action is added to the history only when perform returns true; a false return or any
    // exception leaves the history untouched.
    if (action == nullptr)
        return false;

    // The mutex is recursive, so perform can call back into methods here that lock coreMutex
    // again.
    const std::lock_guard<std::recursive_mutex> lock (coreMutex);

    try
    {
        if (! action->perform())
            return false;
    }
    catch (...)
    {
        return false;
    }

    addAction (std::move (action), meld);
    return true;
}

bool PluginCore::performWithoutHistory (std::shared_ptr<AbstractAction> action)
{
    if (action == nullptr)
        return false;

    const std::lock_guard<std::recursive_mutex> lock (coreMutex);

    try
    {
        if (! action->perform())
            return false;
    }
    catch (...)
    {
        return false;
    }

    // Even without history, an action that changes the document sets the modified flag.
    if (action->changesDocument() && ! modifiedFlag->isModified())
        modifiedFlag->setModified (true);

    return true;
}

void PluginCore::addAction (std::shared_ptr<AbstractAction> action, bool meld)
{
    if (action == nullptr)
        return;

    // setModified is called only when the flag is not already set.
    if (action->changesDocument() && ! modifiedFlag->isModified())
        modifiedFlag->setModified (true);

    undoHistory->add (std::move (action), meld);
}

//==============================================================================
// UndoHandler

bool PluginCore::canUndo() { return undoHistory->canUndo(); }
bool PluginCore::canRedo() { return undoHistory->canRedo(); }

void PluginCore::undo()
{
    // Overlays are closed before the lock is taken and the state changes.
    closeEditorOverlays();
    const std::lock_guard<std::recursive_mutex> lock (coreMutex);
    undoHistory->undo();
    // The values undo changed are reported later on the message thread, after this lock has been
    // released.
    reportValuesToHost();
}

void PluginCore::redo()
{
    closeEditorOverlays();
    const std::lock_guard<std::recursive_mutex> lock (coreMutex);
    undoHistory->redo();
    reportValuesToHost();
}

void PluginCore::reportValuesToHost()
{
    // An action reports the values it sets itself; those that follow them (linked parameters) it
    // does not.
    if (hostValueReporter != nullptr)
        hostValueReporter->reportChangesSoon();
}

//==============================================================================
// IGetModule

Module* PluginCore::getModule (int chainId, int moduleIndex) { return audioRenderer->getModule (chainId, moduleIndex); }

LevelMeterRecord* PluginCore::getModuleMeter (int chainId, int moduleIndex)
{
    return audioRenderer->getModuleMeter (chainId, moduleIndex);
}

//==============================================================================
// MidiMappings::Callback

void PluginCore::mappedControllerChanged (int samplePosition, int parameterIndex, float normalisedValue)
{
    // A learned controller sets the value directly at its sample position, without going through
    // the host parameter.
    parameterManager->setValue (samplePosition, parameterIndex, normalisedValue);
}

//==============================================================================
// AUExtensions

float PluginCore::getDisplayMinimum (int index) { return parameterManager->getDisplayMinimum (index); }
float PluginCore::getDisplayMaximum (int index) { return parameterManager->getDisplayMaximum (index); }
float PluginCore::getDisplayDefault (int index) { return parameterManager->getDisplayDefault (index); }
juce::String PluginCore::getUnits (int index) { return parameterManager->getUnits (index); }
juce::String PluginCore::getCurveName (int index) { return parameterManager->getCurveName (index); }
float PluginCore::getDisplayValue (int index) { return parameterManager->getDisplayValue (index); }

void PluginCore::setDisplayValue (int index, float displayValue)
{
    // The display value is applied at sample position 0.
    parameterManager->setDisplayValue (0, index, displayValue);
}

//==============================================================================
// Default hooks

juce::String PluginCore::getChoiceText (int, int) { return {}; }
juce::String PluginCore::getValueText (int, float) { return {}; }
juce::String PluginCore::shortenText (int, const juce::String& text) { return text; }
bool PluginCore::parseText (int, const juce::String&, float&) { return false; }
void PluginCore::stateLoaded() {}
bool PluginCore::canSavePreset (const juce::File&) { return true; }
void PluginCore::noteOn (int, int, std::uint8_t, int) {}
void PluginCore::noteOff (int, int, int) {}
void PluginCore::allNotesOff (int, int) {}
void PluginCore::pitchWheel (int, int, float) {}
void PluginCore::channelPressure (int, int, float) {}
void PluginCore::controllerChanged (int, int, int, float) {}
void PluginCore::polyAftertouch (int, int, int, float) {}
void PluginCore::beginProcessBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void PluginCore::endProcessBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

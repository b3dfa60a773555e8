#include "core/plugin/PluginCore.h"

#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/plugin/HostValueReporter.h"
#include "core/presets/DocumentState.h"
#include "core/presets/MidiPrograms.h"
#include "core/sections/SectionRegistry.h"
#include "core/state/StateChangeQueue.h"
#include "core/undo/UndoHistory.h"
#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/presets/PresetIO.h"
#include "storage/presets/PresetXml.h"
#include "storage/presets/StateBlob.h"

#include <functional>
#include <stdexcept>

//==============================================================================
// juce::AudioProcessor: host state

void PluginCore::getStateInformation (juce::MemoryBlock& destData) { writeState (destData); }
void PluginCore::getCurrentProgramStateInformation (juce::MemoryBlock& destData) { writeState (destData); }

void PluginCore::setStateInformation (const void* data, int sizeInBytes)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        restoreState (data, sizeInBytes);
    else
        stateChangeQueue->post (data, sizeInBytes);
}

void PluginCore::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    setStateInformation (data, sizeInBytes);
}

//==============================================================================
// Host state and loads

void PluginCore::writeState (juce::MemoryBlock& block)
{
    std::shared_ptr<juce::XmlElement> xml;
    {
        const std::lock_guard<std::recursive_mutex> lock (coreMutex);
        if (waitingHostProgram.has_value())
        {
            xml = createWaitingStateXml (*waitingHostProgram);
        }
        else
        {
            xml = documentState->createPresetXml();

            if (isMidiProgramChangeEnabled() && midiPrograms != nullptr && ! midiPrograms->isEmpty())
                midiPrograms->writeXml (*xml);

            const auto path = documentState->getAttributes().getPath();
            if (filesystem::isUserPreset (path))
                xml->setAttribute ("FileUrl", path);
        }
    }
    presets::writeStateBlob (*xml, block);
}

std::shared_ptr<juce::XmlElement> PluginCore::createWaitingStateXml (const HostProgram& waiting)
{
    // What writeState gives once the message thread has restored the rest of the block.
    const auto& program = *waiting.program;
    auto xml = documentState->createPresetXml();
    for (const auto* name : { "Name", "Author", "Notes", "Tags" })
        xml->setAttribute (name, program.getStringAttribute (name));

    for (int i = 0; i < sectionRegistry->size(); ++i)
    {
        const auto name = sectionRegistry->getName (i);
        if (auto* current = xml->getChildByName (name))
            xml->removeChildElement (current, true);
        if (const auto* restored = program.getChildByName (name))
            xml->addChildElement (new juce::XmlElement (*restored));
    }

    if (isMidiProgramChangeEnabled() && midiPrograms != nullptr)
    {
        presets::MidiPrograms restored;
        presets::readXml (restored, program);
        restored.writeXml (*xml);
    }

    if (filesystem::isUserPreset (waiting.url))
        xml->setAttribute ("FileUrl", waiting.url);

    return xml;
}

PluginCore::HostProgram PluginCore::readHostState (const void* data, int size) const
{
    std::shared_ptr<const juce::XmlElement> program = presetIO->restoreState (data, size);
    if (program == nullptr)
        throw std::runtime_error (presets::messages::stateNotLoaded);

    return { program, getSafeLibraryUrl (program->getStringAttribute ("FileUrl", filesystem::tags::host)) };
}

void PluginCore::logRefusedHostState (const juce::String& reason) const { log ("Host state not restored: " + reason); }

std::uint32_t PluginCore::applyHostValues (const HostProgram& state)
{
    // Parameters take values from any thread without locks on the audio thread; the document,
    // the program list, the undo history and the editor belong to the message thread, which
    // restores the rest of the block soon after.
    const std::lock_guard<std::recursive_mutex> lock (coreMutex);
    const auto loads = documentState->applyParameterValues (*state.program);
    waitingHostProgram = state;
    return loads;
}

void PluginCore::completeHostState (const HostProgram& state, std::uint32_t valuesSetAtLoad)
{
    // A preset or state loaded in between replaced the values: the block's must win again.
    const bool valuesInPlace = valuesSetAtLoad == documentState->getLoadCount();
    applyHostState (state, valuesInPlace ? ParameterValues::alreadySet : ParameterValues::apply);
}

void PluginCore::restoreState (const void* data, int size)
{
    HostProgram state;
    try
    {
        state = readHostState (data, size);
    }
    catch (const std::runtime_error& e)
    {
        // Nothing of the current state is touched, and a block still waiting stays.
        logRefusedHostState (e.what());
        showErrorAlert (e.what());
        return;
    }

    // This block is newer than any still waiting in the queue.
    stateChangeQueue->discardPending();
    applyHostState (state, ParameterValues::apply);
}

void PluginCore::applyHostState (const HostProgram& state, ParameterValues values)
{
    closeEditorOverlays();
    loadDocument (LoadOrigin::hostState, [&] { return LoadedDocument { state.program, state.url, values }; });
}

juce::String PluginCore::getSafeLibraryUrl (const juce::String& url) const
{
    // A state block may come from anywhere; a file URL in it that leads outside the library must
    // not become the document's path, or a later save would write there.
    const bool namesFile = filesystem::isUserPreset (url) || filesystem::isUserBankPreset (url) ||
        filesystem::isUserFxpPreset (url) || filesystem::isUserFxbPreset (url) || filesystem::isUserPartset (url);

    if (url.isEmpty())
        return filesystem::tags::host;

    if (! namesFile)
        return url;

    try
    {
        if (fileSystem->resolve (url).isNotEmpty())
            return url;
    }
    catch (const std::runtime_error& e)
    {
        log ("Host state: " + juce::String (e.what()));
    }

    return filesystem::tags::host;
}

bool PluginCore::resetToDefaultState()
{
    log ("Setting preset state to default");
    loadDocument (LoadOrigin::defaults, [] { return LoadedDocument { nullptr, {}, ParameterValues::apply }; });
    return true;
}

bool PluginCore::loadDocument (LoadOrigin origin, const std::function<LoadedDocument()>& read)
{
    suspendProcessing (true);
    bool loaded = false;

    try
    {
        applyDocument (origin, read());
        loaded = true;

        if (origin == LoadOrigin::preset)
            log ("Preset loaded OK");
    }
    catch (const std::runtime_error& e)
    {
        reportLoadFailure (origin, e.what());
    }
    // Only preset, file and state failures are expected; anything else is passed on, except on the
    // program loader thread, where nothing may escape.
    catch (const std::exception& e)
    {
        if (origin != LoadOrigin::midiProgram)
            throw;
        reportLoadFailure (origin, e.what());
    }
    catch (...)
    {
        if (origin != LoadOrigin::midiProgram)
            throw;
        reportLoadFailure (origin, "unknown error");
    }

    stateLoaded();
    pushRefreshEvent();
    undoHistory->clear();
    suspendProcessing (false);
    updateHostDisplay();

    // The host set this state and reads its values itself. Every other load is reported by the
    // reporter once the document has told it of the load.
    if (origin == LoadOrigin::hostState && hostValueReporter != nullptr)
        hostValueReporter->takeCurrentAsKnown();
    return loaded;
}

void PluginCore::applyDocument (LoadOrigin origin, const LoadedDocument& document)
{
    // The host may write its state from another thread meanwhile: when the program list changes
    // too, it sees the document and the list both as they were or both as they are now.
    const bool withProgramList = origin == LoadOrigin::hostState || origin == LoadOrigin::defaults;
    std::unique_lock<std::recursive_mutex> lock (coreMutex, std::defer_lock);
    if (withProgramList)
        lock.lock();

    if (origin == LoadOrigin::hostState)
        waitingHostProgram.reset();

    // A document that fails to apply resets itself to the defaults and passes the error on; the
    // program list then stays as it was.
    if (document.program != nullptr)
        documentState->load (*document.program, document.url, document.values);
    else
        documentState->reset();

    if (withProgramList && isMidiProgramChangeEnabled() && midiPrograms != nullptr)
    {
        midiPrograms->clear();
        if (document.program != nullptr)
            presets::readXml (*midiPrograms, *document.program);
    }
}

void PluginCore::reportLoadFailure (LoadOrigin origin, const juce::String& reason)
{
    switch (origin)
    {
        case LoadOrigin::midiProgram:
            // A program change has no one to show it to; the log says it did not take.
            log ("MIDI program " + juce::String (loaderThread->getCurrentProgram()) + " not loaded: " + reason);
            return;
        case LoadOrigin::hostState:
            logRefusedHostState (reason);
            break;
        case LoadOrigin::preset:
        case LoadOrigin::defaults:
            log (reason);
            break;
    }
    showErrorAlert (reason);
}

void PluginCore::reapplyState()
{
    stateLoaded();
    pushRefreshEvent();
}

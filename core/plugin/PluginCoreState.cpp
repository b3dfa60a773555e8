#include "core/plugin/PluginCore.h"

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

#include <stdexcept>

//==============================================================================
// juce::AudioProcessor: host state

void PluginCore::getStateInformation (juce::MemoryBlock& destData) { writeState (destData); }
void PluginCore::getCurrentProgramStateInformation (juce::MemoryBlock& destData) { writeState (destData); }

void PluginCore::setStateInformation (const void* data, int sizeInBytes)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // This block is newer than any still waiting in the queue.
        stateChangeQueue->discardPending();
        restoreState (data, sizeInBytes);
    }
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
        if (waitingHostProgram != nullptr)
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

std::shared_ptr<juce::XmlElement> PluginCore::createWaitingStateXml (const juce::XmlElement& waiting)
{
    // What writeState gives once the message thread has restored the rest of the block.
    auto xml = documentState->createPresetXml();
    for (const auto* name : { "Name", "Author", "Notes", "Tags" })
        xml->setAttribute (name, waiting.getStringAttribute (name));

    for (int i = 0; i < sectionRegistry->size(); ++i)
    {
        const auto name = sectionRegistry->getName (i);
        if (auto* current = xml->getChildByName (name))
            xml->removeChildElement (current, true);
        if (const auto* restored = waiting.getChildByName (name))
            xml->addChildElement (new juce::XmlElement (*restored));
    }

    if (isMidiProgramChangeEnabled() && midiPrograms != nullptr)
    {
        presets::MidiPrograms restored;
        presets::readXml (restored, waiting);
        restored.writeXml (*xml);
    }

    const auto path = getSafeLibraryUrl (waiting.getStringAttribute ("FileUrl", filesystem::tags::host));
    if (filesystem::isUserPreset (path))
        xml->setAttribute ("FileUrl", path);

    return xml;
}

std::optional<std::uint32_t> PluginCore::applyHostValues (const void* data, int size)
{
    // Parameters take values from any thread without locks on the audio thread; the document,
    // the program list, the undo history and the editor belong to the message thread, which
    // restores the rest of the block soon after.
    try
    {
        auto xml = presetIO->restoreState (data, size);
        if (xml == nullptr)
            return std::nullopt;

        const std::lock_guard<std::recursive_mutex> lock (coreMutex);
        const auto loads = documentState->applyParameterValues (*xml);
        waitingHostProgram = std::shared_ptr<const juce::XmlElement> (std::move (xml));
        return loads;
    }
    catch (const std::runtime_error&)
    {
        // Nothing was set; the message thread reports the error when it restores the block.
        return std::nullopt;
    }
}

void PluginCore::completeHostState (const void* data, int size, std::optional<std::uint32_t> valuesSetAtLoad)
{
    // A preset or state loaded in between replaced the values: the block's must win again.
    const bool valuesInPlace = valuesSetAtLoad.has_value() && *valuesSetAtLoad == documentState->getLoadCount();
    restoreState (data, size, valuesInPlace ? ParameterValues::alreadySet : ParameterValues::apply);
}

void PluginCore::restoreState (const void* data, int size) { restoreState (data, size, ParameterValues::apply); }

void PluginCore::restoreState (const void* data, int size, ParameterValues values)
{
    suspendProcessing (true);
    readState (data, size, values);
    stateLoaded();
    pushRefreshEvent();
    undoHistory->clear();
    suspendProcessing (false);
}

void PluginCore::readState (const void* data, int size) { readState (data, size, ParameterValues::apply); }

void PluginCore::readState (const void* data, int size, ParameterValues values)
{
    closeEditorOverlays();

    try
    {
        const auto xml = presetIO->restoreState (data, size);
        if (xml == nullptr)
            throw std::runtime_error (presets::messages::stateNotLoaded);

        const auto url = getSafeLibraryUrl (xml->getStringAttribute ("FileUrl", filesystem::tags::host));

        suspendProcessing (true);
        {
            // The host may write its state from another thread meanwhile: it sees the document
            // and the program list both as they were or both as the block has them.
            const std::lock_guard<std::recursive_mutex> lock (coreMutex);
            waitingHostProgram.reset();
            documentState->load (*xml, url, values);

            if (isMidiProgramChangeEnabled() && midiPrograms != nullptr)
            {
                midiPrograms->clear();
                presets::readXml (*midiPrograms, *xml);
            }
        }
        suspendProcessing (false);
        updateHostDisplay();
    }
    catch (const std::runtime_error& e)
    {
        {
            const std::lock_guard<std::recursive_mutex> lock (coreMutex);
            waitingHostProgram.reset();
        }
        suspendProcessing (false);
        showErrorAlert (e.what());
    }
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
    catch (const std::runtime_error&)
    {}

    return filesystem::tags::host;
}

bool PluginCore::resetToDefaultState()
{
    log ("Setting preset state to default");
    suspendProcessing (true);
    documentState->reset();
    pushRefreshEvent();
    undoHistory->clear();
    stateLoaded();
    pushRefreshEvent();

    if (isMidiProgramChangeEnabled() && midiPrograms != nullptr)
        midiPrograms->clear();

    suspendProcessing (false);
    updateHostDisplay();
    return true;
}

void PluginCore::reapplyState()
{
    stateLoaded();
    pushRefreshEvent();
}

#pragma once

#include <juce_core/juce_core.h>

class ModifiedFlag;
class UndoHistory;

namespace juce
{
class PropertiesFile;
}

/** Facts about the processor that widgets need: meters, the pitch display, undo buttons. */
class ProcessCoreCallback
{
public:
    virtual ~ProcessCoreCallback() = default;

    virtual juce::String getEngineVersion() = 0;
    virtual UndoHistory* getUndoHistory() = 0;
    /** Null when the settings file could not be opened. */
    virtual juce::PropertiesFile* getSettings() = 0;
    virtual int getNumActiveVoices() = 0;
    virtual ModifiedFlag* getModifiedFlag() = 0;
};

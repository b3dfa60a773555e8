#pragma once

#include "core/presets/PresetAttributes.h"
#include "core/util/Broadcaster.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

class ActionHandler;
class ModifiedFlag;
class ParameterChanger;
class ParameterManager;
class PresetIO;
class SectionRegistry;
class UndoHistory;
struct PartsetDescriptor;

/**
    The document behind the editor: the current preset's attributes, the state it was loaded or
    saved with (for A/B comparison) and the operations that apply whole presets and partsets through
    the parameter model. Listeners are told after every load and reset. Message thread, except
    createPresetXml, which the host may call from any thread.
*/
class DocumentState : public Broadcaster
{
public:
    /** None is owned; all must outlive the document. Settings may be null. */
    DocumentState (juce::PropertySet* settings, ModifiedFlag& modifiedFlag, PresetIO& presetIO,
                   ParameterManager& parameters, ParameterChanger& changer, UndoHistory& undoHistory,
                   SectionRegistry& sections, int presetFormatVersion, ActionHandler& actionHandler);

    PresetAttributes& getAttributes() noexcept { return attributes; }

    /** A new "Program" element of the current state. */
    std::shared_ptr<juce::XmlElement> createPresetXml();
    /** Applies a "Program" element and keeps it as the saved state; on failure the document is
        reset and the exception passed on. */
    void load (const juce::XmlElement& xml, const juce::String& url);
    /** Sets every parameter from the element (class-0 parameters first), then the sections.
        Throws std::runtime_error when a section fails. */
    void applyPresetXml (const juce::XmlElement& xml);
    /** A new untitled document at the default values. */
    void reset();
    /** The current state becomes the saved state; the undo history is cleared. */
    void markSaved();
    void beginAudition();
    /** Restores the undo history of the audition's start when it was cancelled. */
    void endAudition (bool cancelled);
    /** Applies a "Partset" element as one undoable action. */
    void loadPartset (const juce::XmlElement& xml, const PartsetDescriptor& descriptor);
    /** Switches between the edited state and the saved state. */
    void toggleCompare();
    bool hasCompareState() const noexcept { return compareState != nullptr; }

    void setSelectedUrl (const juce::String& url) { selectedUrl = url; }
    juce::String getSelectedUrl() const { return selectedUrl; }
    int getFormatVersion() const noexcept { return formatVersion; }

private:
    void applyValues (const juce::XmlElement* parametersElement);

    juce::PropertySet* settings;
    ModifiedFlag& modified;
    PresetIO& presetIO;
    ParameterManager& parameters;
    ParameterChanger& changer;
    UndoHistory& undo;
    SectionRegistry& sections;
    const int formatVersion;
    ActionHandler& actions;

    std::recursive_mutex mutex;
    PresetAttributes attributes;
    std::shared_ptr<juce::XmlElement> savedState;
    std::shared_ptr<juce::XmlElement> compareState;
    juce::String selectedUrl;
};

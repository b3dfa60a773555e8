#pragma once

#include "core/presets/PresetAttributes.h"
#include "core/util/Broadcaster.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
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

/** Whether a load sets the parameters from the preset, or finds them set already. */
enum class ParameterValues
{
    apply,
    alreadySet
};

/**
    The current preset seen as a document: turns the parameter values into the preset XML
    ("Program") and back, keeps the preset's attributes, remembers the last saved state (for the
    modified mark and A/B comparison) and a snapshot while the preset browser auditions. Listeners
    are told after every load and reset. Message thread, except createPresetXml, which the host may
    call from any thread; a recursive mutex keeps writing the XML and resetting apart.
*/
class DocumentState : public Broadcaster
{
public:
    /** None is owned; all must outlive the document. Settings may be null. */
    DocumentState (juce::PropertySet* settings, ModifiedFlag& modifiedFlag, PresetIO& presetIO,
                   ParameterManager& parameters, ParameterChanger& changer, UndoHistory& undoHistory,
                   SectionRegistry& sections, int presetFormatVersion, ActionHandler& actionHandler);
    ~DocumentState() override;

    PresetAttributes& getAttributes() noexcept { return attributes; }

    /** A new "Program" element of the current state: "Version", "Application", "Name", "Author",
        "Notes", "Tags", "AppVersion" in this order, then "Parameters" with every parameter's
        normalised value under its id, then the sections. */
    std::shared_ptr<juce::XmlElement> createPresetXml();
    /** Applies a "Program" element and keeps it as the saved state; on failure the document is
        reset and the exception passed on. With ParameterValues::alreadySet the parameters are
        left as they are (applyParameterValues set them earlier). */
    void load (const juce::XmlElement& xml, const juce::String& url, ParameterValues values = ParameterValues::apply);
    void load (std::shared_ptr<juce::XmlElement> xml, const juce::String& url,
               ParameterValues values = ParameterValues::apply);
    /** Sets the attributes and every parameter from the element (class-0 parameters first), then
        the sections; throws the invalid-data message for anything but a "Program" with
        "Parameters" (names compared ignoring case). Values that are missing or not finite numbers
        fall back to the alternate id, then to the default. */
    void applyPresetXml (const juce::XmlElement& xml, const juce::String& url,
                         ParameterValues values = ParameterValues::apply);
    /** Any thread: sets every parameter from a "Program" element as applyPresetXml does, and
        nothing else of the document; an element without "Parameters" changes nothing. The state
        writer sees all values old or all new. Returns getLoadCount() as it was right after. */
    std::uint32_t applyParameterValues (const juce::XmlElement& xml);
    /** How many loads and resets have replaced the parameters so far. Any thread. */
    std::uint32_t getLoadCount() const noexcept { return loadCount.load(); }
    /** A new untitled document at the default values. */
    void reset();
    /** The current state becomes the saved state; the undo history is cleared. */
    void markSaved();
    /** Switches between the edited state and the saved state; never throws. */
    void toggleCompare();
    bool hasCompareState() const noexcept { return compareState != nullptr; }

    /** Takes a snapshot of the document and of the undo history. */
    void beginAudition();
    /** Returns to the snapshot, if any, and drops it; never throws. */
    void endAudition();
    bool isAuditioning() const noexcept { return audition != nullptr; }

    /** A new "Partset" element of the descriptor's parameters. */
    std::shared_ptr<juce::XmlElement> createPartsetXml (const PartsetDescriptor& descriptor);
    /** Applies a "Partset" element as one undoable action; throws the invalid-data message for an
        element that is no "Partset" with "Parameters". */
    void loadPartset (const juce::XmlElement& xml, const PartsetDescriptor& descriptor);

    void setSelectedUrl (const juce::String& url) { selectedUrl = url; }
    juce::String getSelectedUrl() const { return selectedUrl; }
    int getFormatVersion() const noexcept { return formatVersion; }
    /** The preset last loaded or saved, or null before the first load, reset or save. */
    std::shared_ptr<const juce::XmlElement> getSavedXml() const { return savedState; }

private:
    struct Audition;

    void applyValues (const juce::XmlElement* parametersElement);
    /** Applies without throwing: on failure the document is reset. */
    bool applyOrReset (const juce::XmlElement& xml, const juce::String& url);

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
    std::unique_ptr<Audition> audition;
    juce::String selectedUrl;
    std::atomic<std::uint32_t> loadCount { 0 };
};

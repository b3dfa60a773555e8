/*
 * Keeps the current preset as a document: it writes parameter values, attributes and sections into
 * a "Program" element and applies such elements back. A load counter lets the host-state path tell
 * whether values it set early have since been replaced. The last saved element and an optional
 * compare element drive A/B switching, and an audition snapshot restores everything, undo history
 * included. Failed loads reset to the defaults, either passing the error on (load) or swallowing
 * it (applyOrReset).
 */
#include "core/presets/DocumentState.h"

#include "core/params/ParameterChanger.h"
#include "core/params/ParameterManager.h"
#include "core/sections/SectionRegistry.h"
#include "core/undo/ActionHandler.h"
#include "core/undo/CompoundAction.h"
#include "core/undo/ParamChangeAction.h"
#include "core/undo/UndoHistory.h"
#include "core/util/ModifiedFlag.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/PresetXml.h"
#include "storage/settings/Settings.h"

#include <cmath>
#include <stdexcept>

// What endAudition puts back: the path, the modified mark and the state as they were, with the
// saved and compare elements shared rather than rebuilt.
struct DocumentState::Audition
{
    juce::String path;
    bool modified = false;
    std::shared_ptr<juce::XmlElement> preset;
    std::shared_ptr<juce::XmlElement> saved;
    std::shared_ptr<juce::XmlElement> compare;
};

namespace
{
/** Stores a normalised value in the XML library's form for doubles ("0.0", "0.25"); a value that is
    not a finite number is left out, so that the reader falls back to the default. */
void writeValue (juce::XmlElement& element, const juce::String& name, float value)
{
    // Leaving the attribute out means applyValues finds nothing under the id and falls back to the
    // alternate id or the default.
    if (std::isfinite (value))
        element.setAttribute (name, static_cast<double> (value));
}
} // namespace

DocumentState::DocumentState (juce::PropertySet* s, ModifiedFlag& m, PresetIO& io, ParameterManager& p,
                              ParameterChanger& c, UndoHistory& u, SectionRegistry& r, int version, ActionHandler& a)
    : settings (s),
      modified (m),
      presetIO (io),
      parameters (p),
      changer (c),
      undo (u),
      sections (r),
      formatVersion (version),
      actions (a)
{}

// Defined here because Audition is a complete type only in this file, and the unique_ptr member's
// deleter needs that.
DocumentState::~DocumentState() = default;

std::shared_ptr<juce::XmlElement> DocumentState::createPresetXml()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    const presets::ScopedCLocale cLocale;

    auto xml = std::make_shared<juce::XmlElement> ("Program");
    xml->setAttribute ("Version", formatVersion);
    xml->setAttribute ("Application", presets::applicationName);
    xml->setAttribute ("Name", attributes.getName());
    xml->setAttribute ("Author", attributes.getAuthor());
    xml->setAttribute ("Notes", attributes.getNotes());
    xml->setAttribute ("Tags", attributes.getTags());
    xml->setAttribute ("AppVersion", presets::appVersion);

    auto* values = xml->createNewChildElement ("Parameters");
    for (int i = 0; i < parameters.getNumParameters(); ++i)
        writeValue (*values, parameters.getName (i), parameters.getValue (i));

    sections.writeTo (*xml);
    return xml;
}

void DocumentState::applyValues (const juce::XmlElement* values)
{
    const int n = parameters.getNumParameters();

    // Pass 0 sets the class-0 parameters and pass 1 the class-1 ones, so the former are in place
    // before the latter change; a parameter of any other class is not set.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i)
        {
            if (parameters.getParameterClass (i) != pass)
                continue;

            double read = 0.0;
            float value = parameters.getDefaultValue (i);

            if (values != nullptr)
            {
                const auto alternate = parameters.getAlternateName (i);

                // The id is tried first, then the alternate id; if both are missing or not finite,
                // the default stays. A null element, as reset passes, gives every parameter its
                // default.
                if (presets::readFiniteAttribute (*values, parameters.getName (i), read) ||
                    (alternate.isNotEmpty() && presets::readFiniteAttribute (*values, alternate, read)))
                    value = static_cast<float> (read);
            }

            changer.setValue (i, 0, value);
        }
}

std::uint32_t DocumentState::applyParameterValues (const juce::XmlElement& xml)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    if (const auto* values = presets::findChildIgnoringCase (xml, "Parameters"))
        applyValues (values);

    // The count is not raised here. completeHostState later compares this number with
    // getLoadCount, and any load or reset in between raises it, so the block's values are then
    // applied again.
    return loadCount.load();
}

void DocumentState::applyPresetXml (const juce::XmlElement& xml, const juce::String& url, ParameterValues values)
{
    const auto* parametersElement = presets::findChildIgnoringCase (xml, "Parameters");

    if (! xml.getTagName().equalsIgnoreCase ("Program") || parametersElement == nullptr)
        throw std::runtime_error (presets::messages::invalidData);

    {
        // The host may ask for the state meanwhile; it must see either the old or the new preset.
        const std::lock_guard<std::recursive_mutex> lock (mutex);
        attributes.setPath (url);
        attributes.setName (xml.getStringAttribute ("Name"));
        attributes.setAuthor (xml.getStringAttribute ("Author"));
        attributes.setNotes (xml.getStringAttribute ("Notes"));
        attributes.setTags (xml.getStringAttribute ("Tags"));

        // With alreadySet, applyParameterValues set the values earlier, and the count stays as the
        // host path recorded it.
        if (values == ParameterValues::apply)
        {
            applyValues (parametersElement);
            ++loadCount;
        }

        // A section failure throws after the attributes and values are already set; load and
        // applyOrReset then reset the whole document.
        if (! sections.readFrom (xml))
            throw std::runtime_error (presets::messages::invalidData);
    }

    modified.setModified (false);
    sendChange();
}

void DocumentState::load (const juce::XmlElement& xml, const juce::String& url, ParameterValues values)
{
    // Copies the element so the document can keep it as its saved state.
    load (std::make_shared<juce::XmlElement> (xml), url, values);
}

void DocumentState::load (std::shared_ptr<juce::XmlElement> xml, const juce::String& url, ParameterValues values)
{
    if (xml == nullptr)
        throw std::runtime_error (presets::messages::invalidData);

    try
    {
        applyPresetXml (*xml, url, values);
    }
    catch (...)
    {
        reset();
        throw;
    }

    savedState = std::move (xml);
    compareState.reset();
}

void DocumentState::reset()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    modified.setModified (false);
    attributes.reset (settings::getAuthor (settings));
    sections.resetAll();
    applyValues (nullptr);
    ++loadCount;
    // The recursive mutex lets createPresetXml lock again on this thread; the default document
    // becomes the saved state, so it reads as unmodified.
    savedState = createPresetXml();
    compareState.reset();
    modified.setModified (false);
    sendChange();
}

void DocumentState::markSaved()
{
    savedState = createPresetXml();
    compareState.reset();
    undo.clear();
    modified.setModified (false);
}

bool DocumentState::applyOrReset (const juce::XmlElement& xml, const juce::String& url)
{
    try
    {
        applyPresetXml (xml, url);
        return true;
    }
    catch (...)
    {
        reset();
        return false;
    }
}

void DocumentState::toggleCompare()
{
    const auto path = attributes.getPath();

    // If modified, the edits are kept as the compare state and the saved state is shown. If
    // unmodified with a compare state that differs from the saved one, the edits come back as
    // modified. Example: edit, toggle (saved shown), toggle (edits back, compare dropped).
    if (modified.isModified())
    {
        if (savedState == nullptr)
            return;

        compareState = createPresetXml();
        // The local copy keeps the element alive if a failed apply resets and replaces savedState.
        const auto saved = savedState;
        if (! applyOrReset (*saved, path))
            return;

        // The undo history is told which side is shown: 0 for the saved state, 1 for the edits.
        modified.setModified (false);
        undo.setComparePosition (0);
    }
    else if (compareState != nullptr &&
             (savedState == nullptr || ! compareState->isEquivalentTo (savedState.get(), true)))
    {
        // Cleared before applying, so the local copy is the only owner while it is read.
        const auto compare = compareState;
        compareState.reset();
        if (! applyOrReset (*compare, path))
            return;

        modified.setModified (true);
        undo.setComparePosition (1);
    }
}

void DocumentState::beginAudition()
{
    auto snapshot = std::make_unique<Audition>();
    snapshot->path = attributes.getPath();
    snapshot->modified = modified.isModified();
    snapshot->preset = createPresetXml();
    snapshot->saved = savedState;
    snapshot->compare = compareState;
    audition = std::move (snapshot);
    undo.saveSnapshot();
}

void DocumentState::endAudition()
{
    if (audition == nullptr)
        return;

    // Taken out first, so the audition ends even when the restore fails.
    const auto snapshot = std::move (audition);

    // On failure the document stays reset, and the snapshot's modified mark, saved and compare
    // elements are not put back.
    if (applyOrReset (*snapshot->preset, snapshot->path))
    {
        modified.setModified (snapshot->modified);
        savedState = snapshot->saved;
        compareState = snapshot->compare;
        undo.restoreSnapshot();
    }
}

std::shared_ptr<juce::XmlElement> DocumentState::createPartsetXml (const PartsetDescriptor& descriptor)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    const presets::ScopedCLocale cLocale;

    auto xml = std::make_shared<juce::XmlElement> ("Partset");
    xml->setAttribute ("Version", formatVersion);
    xml->setAttribute ("Application", presets::applicationName);

    auto* values = xml->createNewChildElement ("Parameters");
    for (int e = 0; e < descriptor.getNumElements(); ++e)
    {
        const int index = descriptor.parameterIndices[static_cast<size_t> (e)];
        // Descriptor entries that point outside the parameter list are skipped, so an index of -1
        // writes nothing.
        if (index < 0 || index >= parameters.getNumParameters())
            continue;

        auto name = descriptor.getAttributeName (e);
        writeValue (*values, name.isNotEmpty() ? name : parameters.getName (index), parameters.getValue (index));
    }
    return xml;
}

void DocumentState::loadPartset (const juce::XmlElement& xml, const PartsetDescriptor& descriptor)
{
    const auto* values = presets::findChildIgnoringCase (xml, "Parameters");

    if (! xml.getTagName().equalsIgnoreCase ("Partset") || values == nullptr)
        throw std::runtime_error (presets::messages::invalidData);

    // Every listed parameter goes into one compound action, so a single undo step reverts the
    // whole partset.
    auto compound = std::make_shared<CompoundAction>();

    for (int e = 0; e < descriptor.getNumElements(); ++e)
    {
        const int index = descriptor.parameterIndices[static_cast<size_t> (e)];
        if (index < 0 || index >= parameters.getNumParameters())
            continue;

        auto name = descriptor.getAttributeName (e);
        if (name.isEmpty())
            name = parameters.getName (index);

        double read = 0.0;
        // A parameter the element lacks returns to its default, not to its current value.
        const float target = presets::readFiniteAttribute (*values, name, read) ? static_cast<float> (read)
                                                                                : parameters.getDefaultValue (index);
        compound->add (makeParamChangeAction (changer, index, parameters.getValue (index), target));
    }

    actions.performAction (compound, false);
    sendChange();
}

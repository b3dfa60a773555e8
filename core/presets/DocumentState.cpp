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
#include "storage/settings/Settings.h"

#include <stdexcept>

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

std::shared_ptr<juce::XmlElement> DocumentState::createPresetXml()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    auto xml = std::make_shared<juce::XmlElement> ("Program");
    xml->setAttribute ("Version", formatVersion);
    xml->setAttribute ("Name", attributes.getName());
    if (attributes.getAuthor().isNotEmpty())
        xml->setAttribute ("Author", attributes.getAuthor());

    // juce::String formats floats with '.' whatever the C library's locale says.
    auto* values = xml->createNewChildElement ("Parameters");
    for (int i = 0; i < parameters.getNumParameters(); ++i)
        values->setAttribute (parameters.getName (i), juce::String (parameters.getValue (i)));

    sections.writeTo (*xml);
    return xml;
}

void DocumentState::applyValues (const juce::XmlElement* values)
{
    const int n = parameters.getNumParameters();

    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i)
        {
            if (parameters.getParameterClass (i) != pass)
                continue;

            float value = parameters.getDefaultValue (i);
            if (values != nullptr)
            {
                if (values->hasAttribute (parameters.getName (i)))
                    value = static_cast<float> (values->getDoubleAttribute (parameters.getName (i)));
                else if (const auto alternate = parameters.getAlternateName (i);
                         alternate.isNotEmpty() && values->hasAttribute (alternate))
                    value = static_cast<float> (values->getDoubleAttribute (alternate));
            }
            changer.setValue (i, 0, value);
        }
}

void DocumentState::applyPresetXml (const juce::XmlElement& xml)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    applyValues (xml.getChildByName ("Parameters"));

    if (! sections.readFrom (xml))
        throw std::runtime_error ("Preset could not be loaded.");
}

void DocumentState::load (const juce::XmlElement& xml, const juce::String& url)
{
    try
    {
        applyPresetXml (xml);
        attributes.setName (xml.getStringAttribute ("Name", PresetAttributes::defaultName));
        attributes.setAuthor (xml.getStringAttribute ("Author"));
        attributes.setPath (url);
        savedState = std::make_shared<juce::XmlElement> (xml);
        compareState.reset();
        modified.setModified (false);
        sendChange();
    }
    catch (...)
    {
        reset();
        throw;
    }
}

void DocumentState::reset()
{
    {
        const std::lock_guard<std::recursive_mutex> lock (mutex);
        attributes.reset (settings::getAuthor (settings));
        sections.resetAll();
        applyValues (nullptr);
    }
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

void DocumentState::beginAudition() { undo.saveSnapshot(); }

void DocumentState::endAudition (bool cancelled)
{
    if (cancelled)
        undo.restoreSnapshot();
}

void DocumentState::loadPartset (const juce::XmlElement& xml, const PartsetDescriptor& descriptor)
{
    if (! xml.hasTagName ("Partset"))
        throw std::runtime_error ("Partset could not be loaded because it does not contain valid partset data.");

    const auto* values = xml.getChildByName ("Parameters");
    auto compound = std::make_shared<CompoundAction>();

    for (const int index : descriptor.parameterIndices)
    {
        if (index < 0 || index >= parameters.getNumParameters())
            continue;

        const auto name = parameters.getName (index);
        if (values == nullptr || ! values->hasAttribute (name))
            continue;

        const float now = parameters.getValue (index);
        const auto wanted = static_cast<float> (values->getDoubleAttribute (name));
        compound->add (makeParamChangeAction (changer, index, now, wanted));
    }

    if (compound->size() > 0)
        actions.performAction (compound, false);
}

void DocumentState::toggleCompare()
{
    if (modified.isModified())
    {
        compareState = createPresetXml();
        if (savedState != nullptr)
            applyPresetXml (*savedState);
        modified.setModified (false);
        undo.setComparePosition (0);
    }
    else if (compareState != nullptr &&
             (savedState == nullptr || ! compareState->isEquivalentTo (savedState.get(), false)))
    {
        const auto state = compareState;
        applyPresetXml (*state);
        modified.setModified (true);
        undo.setComparePosition (1);
    }
    sendChange();
}

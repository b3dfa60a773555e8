/*
 * Binds partset descriptor entries to live parameters, so that their values can be saved into and
 * restored from a partset's "Parameters" element. makeElements turns a descriptor's parallel lists
 * of indices and names into ParameterElement objects. readParameters gathers each element's change
 * into one undoable CompoundAction, and writeParameters lets each element store its current value.
 * Elements hold references to the reader and changer and do not own them.
 */
#include "core/presets/PartsetParameters.h"

#include "core/params/ParameterChanger.h"
#include "core/params/ParameterReader.h"
#include "core/undo/CompoundAction.h"
#include "core/undo/ParamChangeAction.h"
#include "storage/presets/PresetXml.h"

#include <cmath>

namespace
{
class ParameterElement final : public PartsetDescriptor::Element
{
public:
    ParameterElement (int i, juce::String name, ParameterReader& r, ParameterChanger& c)
        : index (i), attributeName (std::move (name)), reader (r), changer (c)
    {}

    // The change runs from the parameter's current value to the stored one, or to its default when
    // the attribute is absent or not finite, so one undo returns it to the value it had before.
    std::unique_ptr<AbstractAction> makeAction (const juce::XmlElement& parameters) const override
    {
        double read = 0.0;
        const float target = presets::readFiniteAttribute (parameters, attributeName, read)
            ? static_cast<float> (read)
            : reader.getDefaultValue (index);
        return makeParamChangeAction (changer, index, reader.getValue (index), target);
    }

    bool write (juce::XmlElement& parameters) const override
    {
        // A value that is not a finite number is left out, so that reading falls back to the
        // default, as for presets.
        const float value = reader.getValue (index);
        if (std::isfinite (value))
            parameters.setAttribute (attributeName, static_cast<double> (value));
        // Reports success even when the value was left out.
        return true;
    }

    int getParameterIndex() const override { return index; }
    juce::String getAttributeName() const override { return attributeName; }

private:
    const int index;
    const juce::String attributeName;
    ParameterReader& reader;
    ParameterChanger& changer;
};
} // namespace

namespace partset
{
std::unique_ptr<PartsetDescriptor::Element> makeParameterElement (int index, const juce::String& attributeName,
                                                                  ParameterReader& reader, ParameterChanger& changer)
{
    return std::make_unique<ParameterElement> (index, attributeName, reader, changer);
}

PartsetDescriptor& appendElement (PartsetDescriptor& descriptor, std::unique_ptr<PartsetDescriptor::Element> element)
{
    if (element != nullptr)
    {
        // Keep the two lists parallel even when earlier elements were added without names.
        descriptor.attributeNames.resize (descriptor.parameterIndices.size());
        descriptor.parameterIndices.push_back (element->getParameterIndex());
        descriptor.attributeNames.push_back (element->getAttributeName());
    }
    return descriptor;
}

Elements makeElements (const PartsetDescriptor& descriptor, ParameterReader& reader, ParameterChanger& changer)
{
    Elements elements;
    for (int e = 0; e < descriptor.getNumElements(); ++e)
    {
        const int index = descriptor.parameterIndices[static_cast<size_t> (e)];
        // Indices the reader does not know are skipped, so there can be fewer elements than
        // descriptor entries: indices {3, 200, 5} with 150 parameters give two elements.
        if (index < 0 || index >= reader.getNumParameters())
            continue;

        auto name = descriptor.getAttributeName (e);
        elements.push_back (
            makeParameterElement (index, name.isNotEmpty() ? name : reader.getName (index), reader, changer));
    }
    return elements;
}

std::unique_ptr<CompoundAction> readParameters (const Elements& elements, const juce::XmlElement& partset)
{
    const auto* values = presets::findChildIgnoringCase (partset, "Parameters");
    if (values == nullptr)
        return nullptr;

    auto compound = std::make_unique<CompoundAction>();
    for (const auto& element : elements)
        if (auto action = element->makeAction (*values))
            compound->add (std::shared_ptr<AbstractAction> (std::move (action)));
    return compound;
}

bool writeParameters (const Elements& elements, juce::XmlElement& partset)
{
    // The child is attached before any element writes, so on false the partset keeps a partly
    // filled "Parameters".
    auto* values = partset.createNewChildElement ("Parameters");
    for (const auto& element : elements)
        if (! element->write (*values))
            return false;
    return true;
}
} // namespace partset

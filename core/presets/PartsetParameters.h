#pragma once

#include "storage/partsets/PartsetRegistry.h"

#include <memory>
#include <vector>

class AbstractAction;
class CompoundAction;
class ParameterChanger;
class ParameterReader;

namespace juce
{
class XmlElement;
}

class PartsetDescriptor::Element
{
public:
    virtual ~Element() = default;

    /** The undoable change that applies the value stored in "Parameters" (the parameter's default
        when the attribute is missing or not a finite number); null when there is nothing to do. */
    virtual std::unique_ptr<AbstractAction> makeAction (const juce::XmlElement& parameters) const = 0;
    /** Stores the parameter's current value in "Parameters"; false when it cannot. */
    virtual bool write (juce::XmlElement& parameters) const = 0;

    /** The parameter and the attribute it is stored under, which the descriptor keeps. */
    virtual int getParameterIndex() const = 0;
    virtual juce::String getAttributeName() const = 0;
};

/**
    Reading and writing the "Parameters" of a partset element by element, as DocumentState does for
    a descriptor. [message thread]
*/
namespace partset
{
using Elements = std::vector<std::unique_ptr<PartsetDescriptor::Element>>;

/** An element for one parameter stored under attributeName; reader and changer are not owned and
    must outlive it. */
std::unique_ptr<PartsetDescriptor::Element> makeParameterElement (int index, const juce::String& attributeName,
                                                                  ParameterReader& reader, ParameterChanger& changer);

/** Adds the element's parameter and attribute name at the end of the descriptor's list and
    returns the descriptor, so that calls chain. The descriptor keeps the two as plain values;
    the element itself is not kept. */
PartsetDescriptor& appendElement (PartsetDescriptor& descriptor, std::unique_ptr<PartsetDescriptor::Element> element);

/** The descriptor's parameters as elements, in order: each under its attribute name, or its
    parameter id when the descriptor names none; indices outside the model are left out. */
Elements makeElements (const PartsetDescriptor& descriptor, ParameterReader& reader, ParameterChanger& changer);

/** One compound action applying every element from the partset's "Parameters" (found ignoring
    case); null when the partset has none. */
std::unique_ptr<CompoundAction> readParameters (const Elements& elements, const juce::XmlElement& partset);

/** Appends a "Parameters" child and lets each element write into it in order; false at the first
    element that fails. */
bool writeParameters (const Elements& elements, juce::XmlElement& partset);
} // namespace partset

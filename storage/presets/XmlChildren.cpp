/*
 * Stores scalar values as child elements holding one text node and reads them back, finding
 * children by name ignoring case through findChildIgnoringCase. Each writer appends a new child,
 * so writing a name twice gives two children, and each reader then sees only the first. Readers
 * return the default when the child is missing or its first node is not text.
 */
#include "storage/presets/XmlChildren.h"

#include "storage/presets/PresetXml.h"

namespace
{
/** The element's first node when it is a text node, else null. */
const juce::XmlElement* firstTextNode (const juce::XmlElement& element)
{
    // Only the first node counts: an element whose first child is an element gives null even when
    // text follows it.
    const auto* node = element.getFirstChildElement();
    return node != nullptr && node->isTextElement() ? node : nullptr;
}

bool readBool (const juce::String& text, bool defaultValue)
{
    // Exact matches only, so "True" or " 1" fall back to the default.
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return defaultValue;
}
} // namespace

bool xmlHasChild (const juce::XmlElement& element, const juce::String& name)
{
    return presets::findChildIgnoringCase (element, name) != nullptr;
}

void xmlAddTextChild (juce::XmlElement& element, const juce::String& name, const juce::String& text)
{
    xmlAddText (*element.createNewChildElement (name), text);
}

void xmlAddIntChild (juce::XmlElement& element, const juce::String& name, int value)
{
    xmlAddTextChild (element, name, juce::String (value));
}

void xmlAddInt64Child (juce::XmlElement& element, const juce::String& name, juce::int64 value)
{
    xmlAddTextChild (element, name, juce::String (value));
}

void xmlAddDoubleChild (juce::XmlElement& element, const juce::String& name, double value)
{
    xmlAddTextChild (element, name, juce::String (value));
}

void xmlAddBoolChild (juce::XmlElement& element, const juce::String& name, bool value)
{
    // Written as "true" or "false", which readBool accepts back.
    xmlAddTextChild (element, name, value ? "true" : "false");
}

juce::String xmlGetChildText (const juce::XmlElement& element, const juce::String& name,
                              const juce::String& defaultText)
{
    const auto* child = presets::findChildIgnoringCase (element, name);
    // A child without a text node gives an empty string, not the default, unlike the numeric and
    // bool readers.
    return child != nullptr ? xmlGetText (*child) : defaultText;
}

int xmlGetChildInt (const juce::XmlElement& element, const juce::String& name, int defaultValue)
{
    const auto* child = presets::findChildIgnoringCase (element, name);
    // The default is passed on, so it is returned both when the child is missing and when its
    // first node is not text.
    return child != nullptr ? xmlGetInt (*child, defaultValue) : defaultValue;
}

juce::int64 xmlGetChildInt64 (const juce::XmlElement& element, const juce::String& name, juce::int64 defaultValue)
{
    const auto* child = presets::findChildIgnoringCase (element, name);
    return child != nullptr ? xmlGetInt64 (*child, defaultValue) : defaultValue;
}

double xmlGetChildDouble (const juce::XmlElement& element, const juce::String& name, double defaultValue)
{
    const auto* child = presets::findChildIgnoringCase (element, name);
    return child != nullptr ? xmlGetDouble (*child, defaultValue) : defaultValue;
}

bool xmlGetChildBool (const juce::XmlElement& element, const juce::String& name, bool defaultValue)
{
    const auto* child = presets::findChildIgnoringCase (element, name);
    return child != nullptr ? xmlGetBool (*child, defaultValue) : defaultValue;
}

juce::String xmlGetText (const juce::XmlElement& element)
{
    const auto* node = firstTextNode (element);
    return node != nullptr ? node->getText() : juce::String();
}

int xmlGetInt (const juce::XmlElement& element, int defaultValue)
{
    const auto* node = firstTextNode (element);
    return node != nullptr ? node->getText().getIntValue() : defaultValue;
}

juce::int64 xmlGetInt64 (const juce::XmlElement& element, juce::int64 defaultValue)
{
    const auto* node = firstTextNode (element);
    return node != nullptr ? node->getText().getLargeIntValue() : defaultValue;
}

double xmlGetDouble (const juce::XmlElement& element, double defaultValue)
{
    const auto* node = firstTextNode (element);
    return node != nullptr ? node->getText().getDoubleValue() : defaultValue;
}

bool xmlGetBool (const juce::XmlElement& element, bool defaultValue)
{
    const auto* node = firstTextNode (element);
    // Any text other than the four accepted spellings returns the default rather than false.
    return node != nullptr ? readBool (node->getText(), defaultValue) : defaultValue;
}

void xmlAddText (juce::XmlElement& element, const juce::String& text) { element.addTextElement (text); }

void xmlAddIntText (juce::XmlElement& element, int value) { xmlAddText (element, juce::String (value)); }
void xmlAddDoubleText (juce::XmlElement& element, double value) { xmlAddText (element, juce::String (value)); }
void xmlAddBoolText (juce::XmlElement& element, bool value) { xmlAddText (element, value ? "true" : "false"); }

juce::XmlElement* xmlFindChildWithAttribute (const juce::XmlElement& element, const juce::String& name,
                                             const juce::String& attribute, const juce::String& value)
{
    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name) && child->hasAttribute (attribute) &&
            child->getStringAttribute (attribute) == value)
            return child;

    return nullptr;
}

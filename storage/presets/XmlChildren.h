#pragma once

#include <juce_core/juce_core.h>

/** Readers and writers of child elements that hold one text node, as the MIDI program list and
    other small documents store their values. "The child" is the first child element with the
    given name, compared ignoring case. */

bool xmlHasChild (const juce::XmlElement& element, const juce::String& name);

void xmlAddTextChild (juce::XmlElement& element, const juce::String& name, const juce::String& text);
void xmlAddIntChild (juce::XmlElement& element, const juce::String& name, int value);
void xmlAddInt64Child (juce::XmlElement& element, const juce::String& name, juce::int64 value);
void xmlAddDoubleChild (juce::XmlElement& element, const juce::String& name, double value);
void xmlAddBoolChild (juce::XmlElement& element, const juce::String& name, bool value);

/** The text of the child's first node; empty when the child has no node; the default without
    the child. */
juce::String xmlGetChildText (const juce::XmlElement& element, const juce::String& name,
                              const juce::String& defaultText);
/** The child's text read as a number (its leading digits; 0 when there are none); the default
    when the child or its text node is missing. */
int xmlGetChildInt (const juce::XmlElement& element, const juce::String& name, int defaultValue);
juce::int64 xmlGetChildInt64 (const juce::XmlElement& element, const juce::String& name, juce::int64 defaultValue);
double xmlGetChildDouble (const juce::XmlElement& element, const juce::String& name, double defaultValue);
/** "true" or "1" and "false" or "0", exact case; any other text gives the default. */
bool xmlGetChildBool (const juce::XmlElement& element, const juce::String& name, bool defaultValue);

/** The same readers applied to the element's own first node. */
juce::String xmlGetText (const juce::XmlElement& element);
int xmlGetInt (const juce::XmlElement& element, int defaultValue);
juce::int64 xmlGetInt64 (const juce::XmlElement& element, juce::int64 defaultValue);
double xmlGetDouble (const juce::XmlElement& element, double defaultValue);
bool xmlGetBool (const juce::XmlElement& element, bool defaultValue);

/** Append a text node holding the value's text. */
void xmlAddText (juce::XmlElement& element, const juce::String& text);
void xmlAddIntText (juce::XmlElement& element, int value);
void xmlAddDoubleText (juce::XmlElement& element, double value);
void xmlAddBoolText (juce::XmlElement& element, bool value);

/** The first child with the name whose attribute equals the value (case significant), or null. */
juce::XmlElement* xmlFindChildWithAttribute (const juce::XmlElement& element, const juce::String& name,
                                             const juce::String& attribute, const juce::String& value);

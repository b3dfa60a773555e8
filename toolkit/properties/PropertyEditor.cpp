/*
 * Holds one row's name, flags, preferred size and owned editor component, plus the editor and
 * label areas the display assigns on layout. Setting either area calls areasChanged only when it
 * actually differs, so a subclass repositions its components just on real changes.
 */
#include "toolkit/properties/PropertyEditor.h"

PropertyEditor::PropertyEditor (const juce::String& editorName, int f, juce::Component* editorComponent,
                                juce::Point<int> size, bool fullWidth)
    : PropertyObject (editorName),
      flags (f),
      preferredSize (size),
      component (editorComponent),
      fullWidthLabel (fullWidth)
{}

PropertyEditor::~PropertyEditor() = default;

// A single component: the index is ignored.
juce::Component* PropertyEditor::getComponent (int) const { return component.get(); }

void PropertyEditor::setArea (juce::Rectangle<int> newArea)
{
    if (newArea != area)
    {
        area = newArea;
        areasChanged();
    }
}

void PropertyEditor::setLabelArea (juce::Rectangle<int> newArea)
{
    if (newArea != labelArea)
    {
        labelArea = newArea;
        areasChanged();
    }
}

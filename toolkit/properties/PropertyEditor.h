#pragma once

#include "core/util/Broadcaster.h"
#include "toolkit/properties/PropertyObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One row of a properties display: a component that edits one value, with an optional label
    column. It owns its component. A subclass places its own components from the editor area in
    areasChanged. [message thread] */
class PropertyEditor : public Broadcaster, public PropertyObject
{
public:
    /** Flag bit 0: the row has a label column. The other bits choose the label's look. */
    static constexpr int hasLabel = 1;

    PropertyEditor (const juce::String& name, int flags, juce::Component* editorComponent,
                    juce::Point<int> preferredSize, bool fullWidthLabel = false);
    ~PropertyEditor() override;

    virtual int getNumComponents() const { return 1; }
    virtual juce::Component* getComponent (int index) const;
    virtual void areasChanged() {}

    int getFlags() const noexcept { return flags; }
    juce::Rectangle<int> getArea() const noexcept { return area; }
    juce::Rectangle<int> getLabelArea() const noexcept { return labelArea; }
    void setArea (juce::Rectangle<int> newArea);
    void setLabelArea (juce::Rectangle<int> newArea);
    juce::Point<int> getSize() const noexcept { return preferredSize; }
    bool hasFullWidthLabel() const noexcept { return fullWidthLabel; }
    void setSpaceBelow (int space) noexcept { spaceBelow = space; }
    int getSpaceBelow() const noexcept { return spaceBelow; }

private:
    int flags;
    juce::Point<int> preferredSize;
    std::unique_ptr<juce::Component> component;
    juce::Rectangle<int> area;
    juce::Rectangle<int> labelArea;
    bool fullWidthLabel;
    int spaceBelow = 0;
};

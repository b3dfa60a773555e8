#pragma once

#include "toolkit/layout/RowLayout.h"

#include <memory>

/** The dark title bar of panels and panes: a title and an optional subtitle on the left, then any
    items its owner adds to its row. [message thread] */
class TitleComp : public juce::Component
{
public:
    /** The title, in bold, and the subtitle, in the light font, on one line; cut off at the right
        edge, never wrapped. */
    class Label : public juce::Component
    {
    public:
        Label();

        juce::String title, subtitle;
        juce::Colour colour;

        void paint (juce::Graphics& g) override;
    };

    TitleComp();
    ~TitleComp() override;

    virtual juce::Rectangle<int> getTitleBounds() const { return getLocalBounds(); }

    void setTitle (const juce::String& text);
    void setSubtitle (const juce::String& text);
    void setTextColour (juce::Colour c);
    void setBackgroundColour (juce::Colour c);

    /** Places an item (owned by the caller) in the row at the index and shows it. */
    void addItem (juce::Component* item, const RowLayout::Spec& spec, int index);

    RowLayout& getRow() noexcept { return *row; }
    Label& getLabel() noexcept { return *label; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<RowLayout> row;
    std::unique_ptr<Label> label;
    juce::Colour backgroundColour { 0xff222530 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleComp)
};

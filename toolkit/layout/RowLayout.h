#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Places components along one axis: fixed-size items from the start edge, fixed-size items from
    the far edge, and an item that fills what they leave. Items that no longer fit are hidden.
    The layout does not own its components. [message thread] */
class RowLayout
{
public:
    /** How one item is placed. Along a horizontal row the width is the main size and the height
        the cross size; along a vertical row the reverse. A negative cross size spans the whole
        cross extent. */
    class Spec
    {
    public:
        Spec (int w, int h) : width (w), height (h) {}

        bool isFill() const noexcept { return fill; }
        void setFill (bool f) noexcept { fill = f; }
        int getWidth() const noexcept { return width; }
        void setWidth (int w) noexcept { width = w; }
        int getHeight() const noexcept { return height; }
        void setHeight (int h) noexcept { height = h; }
        int getAtEnd() const noexcept { return atEnd; }
        void setAtEnd (int flag) noexcept { atEnd = flag; }
        int getExplicitCrossPosition() const noexcept { return explicitCrossPosition; }
        void setExplicitCrossPosition (int flag) noexcept { explicitCrossPosition = flag; }
        int getCrossPosition() const noexcept { return crossPosition; }
        void setCrossPosition (int p) noexcept { crossPosition = p; }
        bool isVisible() const noexcept { return visible; }
        void setVisible (bool v) noexcept { visible = v; }
        int getGapBefore() const noexcept { return gapBefore; }
        void setGapBefore (int g) noexcept { gapBefore = g; }
        int getGapAfter() const noexcept { return gapAfter; }
        void setGapAfter (int g) noexcept { gapAfter = g; }
        void setGaps (int g) noexcept { gapBefore = gapAfter = g; }

    private:
        bool fill = false;
        int width;
        int height;
        int atEnd = 0;
        int explicitCrossPosition = 0;
        int crossPosition = 0;
        bool visible = true;
        int gapBefore = 6;
        int gapAfter = 6;
    };

    RowLayout() = default;

    void setMargins (int m) noexcept { startMargin = endMargin = m; }
    void setStartMargin (int m) noexcept { startMargin = m; }
    void setEndMargin (int m) noexcept { endMargin = m; }
    void setOrientation (int o) noexcept { orientation = o; }
    int getOrientation() const noexcept { return orientation; }

    void add (juce::Component* component, const Spec& spec);

    /** Inserts before position index; an index past the end appends. */
    void insert (juce::Component* component, const Spec& spec, int index);

    /** Hides the component and forgets it; nothing when it is not in the layout. */
    void remove (juce::Component* component);

    /** The stored spec of the component's first item, null when it is not in the layout. */
    Spec* getSpec (juce::Component* component);

    int getNumItems() const noexcept { return static_cast<int> (items.size()); }

    void layout (juce::Rectangle<int> area);

private:
    struct Item
    {
        juce::Component* component;
        Spec spec;
    };

    int orientation = 0;
    int startMargin = 4;
    int endMargin = 4;
    std::vector<Item> items;
};

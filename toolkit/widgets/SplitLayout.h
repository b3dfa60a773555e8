#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The geometry of a two-pane split: the sized pane takes the position as its width (side by
    side) or height (stacked), the bar follows, the other pane takes the rest. The requested
    position survives area changes, so a pane squeezed by a small window regains its size when
    the window grows. */
class SplitLayout
{
public:
    static constexpr int noLimit = 99999999;

    SplitLayout (bool sideBySide, int barThickness, int position, bool fromEnd, int minimum);

    void setBounds (juce::Rectangle<int> area);
    void setSizeLimit (int limit);
    void setMinimum (int minimum);
    void setPosition (int position);
    void updatePosition();

    int getPosition() const noexcept { return actual; }
    int getRequestedPosition() const noexcept { return requested; }
    int getMinimum() const noexcept { return minimum; }
    int getSizeLimit() const noexcept { return limit; }
    bool isSideBySide() const noexcept { return sideBySide; }
    bool isFromEnd() const noexcept { return fromEnd; }
    juce::Rectangle<int> getBounds() const noexcept { return area; }

    /** Sets the bounds of each component given; null ones are skipped. The bar reaches a little
        into both panes so that it is easy to grab. */
    void layout (juce::Component* sizedPane, juce::Component* bar, juce::Component* otherPane) const;

private:
    friend class SplitterBar;

    int extent() const noexcept;
    int clamp (int value) const noexcept;
    void request (int value);

    bool sideBySide;
    int barThickness;
    int requested;
    int actual = 0;
    bool fromEnd;
    juce::Rectangle<int> area;
    int minimum;
    int limit = noLimit;
};

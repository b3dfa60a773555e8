#pragma once

namespace juce
{
class MouseEvent;
}

/** The one mouse input source that holds a draggable widget, from its mouse-down to its mouse-up;
    the other sources are ignored meanwhile. [message thread] */
class PointerCapture
{
public:
    static constexpr int none = -1;

    void reset() noexcept { index = none; }

    /** Takes the hold for the event's source when nobody holds it. */
    bool capture (const juce::MouseEvent& e) noexcept;

    /** Gives the hold up when the event's source holds it. */
    bool release (const juce::MouseEvent& e) noexcept;

    bool isHeldBy (const juce::MouseEvent& e) const noexcept;

    /** The same rules by source index (`juce::MouseInputSource::getIndex`). */
    bool capture (int sourceIndex) noexcept;
    bool release (int sourceIndex) noexcept;
    bool isHeldBy (int sourceIndex) const noexcept { return index == sourceIndex; }

    int getIndex() const noexcept { return index; }

private:
    int index = none;
};

/*
 * Tracks which mouse input source holds a widget; the event overloads pass the source's index to
 * the integer overloads, which hold one index or none.
 */
#include "toolkit/widgets/PointerCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

bool PointerCapture::capture (const juce::MouseEvent& e) noexcept { return capture (e.source.getIndex()); }

bool PointerCapture::release (const juce::MouseEvent& e) noexcept { return release (e.source.getIndex()); }

bool PointerCapture::isHeldBy (const juce::MouseEvent& e) const noexcept { return isHeldBy (e.source.getIndex()); }

bool PointerCapture::capture (int sourceIndex) noexcept
{
    // A second source pressing while another holds is refused, and the first keeps the hold.
    if (index != none)
        return false;

    index = sourceIndex;
    return true;
}

bool PointerCapture::release (int sourceIndex) noexcept
{
    // Only the holder may release; for example, with source 0 holding, release (1) returns false
    // and source 0 keeps the hold.
    if (index == none || index != sourceIndex)
        return false;

    index = none;
    return true;
}

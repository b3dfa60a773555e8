/*
 * Turns a left-button drag on the bar into position requests on the shared layout. Mouse-down
 * records the starting position, each drag adds the pointer's travel to it and mouse-up ends the
 * drag. Only the source that pressed first is followed.
 */
#include "toolkit/widgets/SplitterBar.h"

SplitterBar::SplitterBar (SplitLayout& l) : layout (l)
{
    capture.reset();
    setAlwaysOnTop (true);
    setMouseCursor (layout.isSideBySide() ? juce::MouseCursor::LeftRightResizeCursor
                                          : juce::MouseCursor::UpDownResizeCursor);
}

void SplitterBar::mouseDown (const juce::MouseEvent& e)
{
    if (! capture.capture (e) || ! e.mods.isLeftButtonDown())
        return;

    dragStart = layout.getPosition();
    listeners.call (&Listener::splitterDragStarted, this);
}

void SplitterBar::mouseDrag (const juce::MouseEvent& e)
{
    if (! capture.isHeldBy (e) || ! e.mods.isLeftButtonDown())
        return;

    const auto distance = layout.isSideBySide() ? e.getDistanceFromDragStartX() : e.getDistanceFromDragStartY();
    // A layout sized from the end grows as the pointer moves back; for example, start 200 with the
    // pointer 30 to the right gives p 170.
    const auto p = layout.isFromEnd() ? dragStart - distance : dragStart + distance;
    // The minimum and limit apply as in setPosition, but listeners get the unclamped p.
    const auto v = p < layout.minimum ? layout.minimum : juce::jmin (layout.limit, p);

    layout.request (v);
    listeners.call (&Listener::splitterMoved, this, p);
}

void SplitterBar::mouseUp (const juce::MouseEvent& e)
{
    if (! capture.release (e) || ! e.mods.isLeftButtonDown())
        return;

    listeners.call (&Listener::splitterDragEnded, this);
}

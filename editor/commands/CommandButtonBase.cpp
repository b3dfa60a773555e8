/*
 * Implements the press, release, hover and keyboard behaviour of command buttons. A PointerCapture
 * lets one mouse source hold the button, and a release inside the inset content rectangle, or the
 * Return key, invokes it. invoke forwards the widget id to the command handler when one is found.
 * The hover, down and Tab-focus flags only trigger repaints; painting reads them through the
 * accessors.
 */
#include "editor/commands/CommandButtonBase.h"

#include "core/interfaces/UICommandHandler.h"
#include "toolkit/theme/Theme.h"

#include <algorithm>

namespace
{
/** Touch has no hover: only mouse and pen move the pointer over a button without pressing it. */
bool canHover (const juce::MouseEvent& e) { return e.source.isMouse() || e.source.isPen(); }

/** The part of an inset that fits in what remains; negative insets count as none. */
int limitInset (int inset, int remaining) { return std::clamp (inset, 0, std::max (0, remaining)); }
} // namespace

CommandButtonBase::CommandButtonBase() { setWantsKeyboardFocus (true); }

CommandButtonBase::~CommandButtonBase() = default;

void CommandButtonBase::invoke()
{
    // Without a handler, invoking does nothing.
    if (auto* handler = getUICommandHandler())
        handler->handleCommand (getWidgetId(), 0);
}

void CommandButtonBase::setInsets (int top, int right, int bottom, int left)
{
    insetTop = top;
    insetRight = right;
    insetBottom = bottom;
    insetLeft = left;
    repaint();
}

juce::Rectangle<int> CommandButtonBase::getContentBounds() const
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto left = limitInset (insetLeft, width);
    // The right inset gets only what the left inset left over: width 10, left 8 and right 5 give a
    // right inset of 2 and a content width of 0.
    const auto right = limitInset (insetRight, width - left);
    const auto top = limitInset (insetTop, height);
    const auto bottom = limitInset (insetBottom, height - top);
    return { left, top, width - left - right, height - top - bottom };
}

void CommandButtonBase::mouseEnter (const juce::MouseEvent& e)
{
    if (! canHover (e))
        return;

    over = true;
    repaint();
}

void CommandButtonBase::mouseExit (const juce::MouseEvent& e)
{
    if (! canHover (e))
        return;

    over = false;
    repaint();
}

void CommandButtonBase::mouseDown (const juce::MouseEvent& e) { handlePress (e.source.getIndex()); }

void CommandButtonBase::mouseUp (const juce::MouseEvent& e) { handleRelease (e.source.getIndex(), e.position); }

void CommandButtonBase::handlePress (int sourceIndex)
{
    if (! heldSource.capture (sourceIndex))
        return;

    // Pressing clears the hover state, and only a later mouseEnter sets it again.
    over = false;
    down = true;
    repaint();
}

void CommandButtonBase::handleRelease (int sourceIndex, juce::Point<float> position)
{
    if (! heldSource.release (sourceIndex))
        return;

    down = false;
    repaint();

    // Rectangle::contains takes the left and top edges in and leaves the right and bottom out.
    if (getContentBounds().toFloat().contains (position))
        invoke();
}

bool CommandButtonBase::keyPressed (const juce::KeyPress& key)
{
    // Returning false for other keys, or while disabled, lets the key pass on to the parent
    // components.
    if (! isEnabled() || key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    invoke();
    return true;
}

void CommandButtonBase::focusGained (FocusChangeType cause)
{
    // Focus that arrives by a click or by code clears the flag, so the highlight is not shown
    // then.
    focusShown = cause == focusChangedByTabKey;
    repaint();
}

// focusShown is left as it is; paintFocusHighlight also checks hasKeyboardFocus, so this repaint
// alone removes the highlight.
void CommandButtonBase::focusLost (FocusChangeType) { repaint(); }

void CommandButtonBase::paintFocusHighlight (juce::Graphics& g)
{
    if (focusShown && isEnabled() && hasKeyboardFocus (true))
        g.fillAll (theme::colour (2));
}

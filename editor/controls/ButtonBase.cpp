/*
 * Drives the button's state from JUCE mouse and component callbacks. PointerCapture admits one
 * left-button press at a time, down and over track what is drawn, and the three pure hooks let
 * subclasses act on press, release and click. Losing enablement, visibility or the parent clears
 * the drawn press, so the button never stays stuck down.
 */
#include "editor/controls/ButtonBase.h"

#include "core/undo/AbstractAction.h"
#include "core/undo/ActionHandler.h"

#include <utility>

ButtonBase::ButtonBase() = default;
ButtonBase::~ButtonBase() = default;

void ButtonBase::setInsets (int top, int right, int bottom, int left)
{
    insetTop = top;
    insetRight = right;
    insetBottom = bottom;
    insetLeft = left;
    repaint();
}

juce::Rectangle<int> ButtonBase::getContentBounds() const
{
    const auto width = getWidth();
    const auto height = getHeight();
    // Example: width 20 with left 15 and right 10 keeps left at 15, limits right to 5, and gives a
    // content width of 0. A negative inset is raised to 0.
    const auto left = juce::jlimit (0, width, insetLeft);
    const auto right = juce::jlimit (0, width - left, insetRight);
    const auto top = juce::jlimit (0, height, insetTop);
    const auto bottom = juce::jlimit (0, height - top, insetBottom);
    return { left, top, width - left - right, height - top - bottom };
}

void ButtonBase::mouseEnter (const juce::MouseEvent&)
{
    over = true;
    repaint();
}

void ButtonBase::mouseExit (const juce::MouseEvent&)
{
    over = false;
    repaint();
}

void ButtonBase::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! e.mods.isLeftButtonDown() || ! pointerCapture.capture (e))
        return;

    down = true;
    repaint();
    buttonPressed (e);
}

void ButtonBase::mouseDrag (const juce::MouseEvent& e)
{
    // JUCE sends no exit while a button is held, only after the release; the click must know
    // whether the mouse is still over the button when it comes up.
    if (! pointerCapture.isHeldBy (e))
        return;

    const auto inside = contains (e.getPosition());
    if (inside != over)
    {
        over = inside;
        repaint();
    }
}

void ButtonBase::mouseUp (const juce::MouseEvent& e)
{
    if (! pointerCapture.release (e))
        return;

    // over is taken from the release position, so buttonReleased and buttonClicked can tell
    // whether the press ended inside the button.
    over = contains (e.getPosition());

    // A button disabled while held still comes up, so that it does not stay drawn pressed.
    down = false;
    repaint();

    // A disabled button, or a release without the left button, gets only this bookkeeping; no hook
    // runs.
    if (! isEnabled() || ! e.mods.isLeftButtonDown())
        return;

    // buttonReleased may delete the button; the safe pointer then reads null and the click is
    // skipped.
    const juce::Component::SafePointer<ButtonBase> self (this);
    buttonReleased (e);

    if (self != nullptr)
        buttonClicked (e);
}

void ButtonBase::enablementChanged()
{
    // Only the drawing is lifted here; the capture stays held, so the coming mouseUp still
    // releases it.
    if (! isEnabled() && down)
    {
        down = false;
        repaint();
    }
}

void ButtonBase::visibilityChanged()
{
    if (! isShowing())
        abandonPress();
}

void ButtonBase::parentHierarchyChanged()
{
    if (! isShowing())
        abandonPress();
}

void ButtonBase::abandonPress()
{
    pointerCapture.reset();
    over = false;

    if (down)
    {
        down = false;
        repaint();
    }
}

void ButtonBase::performChange (std::shared_ptr<AbstractAction> action, bool meld)
{
    if (auto* handler = getActionHandler(); handler != nullptr && action != nullptr)
        handler->performAction (std::move (action), meld);
}

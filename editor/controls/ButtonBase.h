#pragma once

#include "core/params/UsesParameters.h"
#include "editor/widgets/ActionInvoker.h"
#include "editor/widgets/Widget.h"
#include "toolkit/widgets/PointerCapture.h"

#include <memory>

class AbstractAction;

/**
    Mouse handling shared by the parameter-bound buttons: a press by the left button of one input
    source at a time, a release wherever the mouse is, and the over flag that decides what the
    click does. Subclasses turn press, release and click into one undoable parameter change, which
    they hand to the ActionHandler: a button never leaves a host gesture open between mouse events.
    Message thread only.
*/
class ButtonBase : public Widget, public ActionInvoker, public UsesParameters
{
public:
    ButtonBase();
    ~ButtonBase() override;

    /** Stores the insets (note the order) and repaints; see getContentBounds. */
    void setInsets (int top, int right, int bottom, int left);
    /** The local bounds less the insets, each inset limited to what the ones before it left over
        (left, then right, of the width; top, then bottom, of the height). */
    juce::Rectangle<int> getContentBounds() const;

    /** True between an accepted press and its release. */
    bool isDown() const noexcept { return down; }
    /** True while the mouse is over the button (during a press: while it is inside the bounds). */
    bool isOver() const noexcept { return over; }
    /** When set, the change happens at the press instead of at the click. */
    bool isActOnPress() const noexcept { return actOnPress; }
    void setActOnPress (bool shouldActOnPress) noexcept { actOnPress = shouldActOnPress; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

protected:
    /** An accepted press of the left button. */
    virtual void buttonPressed (const juce::MouseEvent& e) = 0;
    /** The release of an accepted press, wherever the mouse is. */
    virtual void buttonReleased (const juce::MouseEvent& e) = 0;
    /** Follows buttonReleased unless that deleted the button. */
    virtual void buttonClicked (const juce::MouseEvent& e) = 0;

    /** Performs the action through the injected ActionHandler, which records it as one undo step
        (melded into the previous one when allowed and recent). Nothing happens without a handler
        or an action. */
    void performChange (std::shared_ptr<AbstractAction> action, bool meld);

private:
    /** Forgets a press whose release can no longer arrive (the button left the screen). */
    void abandonPress();

    bool actOnPress = false;
    bool down = false;
    bool over = false;
    int insetLeft = 0;
    int insetRight = 0;
    int insetTop = 0;
    int insetBottom = 0;
    PointerCapture pointerCapture;
};

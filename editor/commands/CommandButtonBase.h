#pragma once

#include "editor/widgets/UsesUICommandHandler.h"
#include "editor/widgets/Widget.h"
#include "toolkit/widgets/PointerCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A push button of the editor that does not edit a parameter: a click, or Return while it has
    the keyboard focus, invokes it. The base sends its widget id as a user-interface command.
    One pointer holds the button from its press to its release; others are ignored meanwhile.
    Message thread only.
*/
class CommandButtonBase : public Widget, public UsesUICommandHandler, public juce::SettableTooltipClient
{
public:
    /** The button wants the keyboard focus. */
    CommandButtonBase();
    ~CommandButtonBase() override;

    /** Runs the button's command; the base sends (widget id, 0) to the command handler. */
    virtual void invoke();

    /** Stores the insets (note the order) and repaints. A click counts only when released inside
        the content rectangle that the insets leave. */
    void setInsets (int top, int right, int bottom, int left);

    /** The local bounds less the insets; an inset never takes more than what is left of the
        width or height after the insets before it (left, then right; top, then bottom). */
    juce::Rectangle<int> getContentBounds() const;

    bool isOver() const noexcept { return over; }
    bool isDown() const noexcept { return down; }
    /** The index of the mouse input source that pressed the button, -1 when none does. */
    int getHeldSource() const noexcept { return heldSource.getIndex(); }
    /** The keyboard focus arrived by the Tab key. */
    bool isShowingFocus() const noexcept { return focusShown; }

    /** The press rule by source index: taken unless another source holds the button. */
    void handlePress (int sourceIndex);
    /** The release rule by source index: only the holding source releases the button, and it
        invokes it when the position (local) lies inside the content rectangle. */
    void handleRelease (int sourceIndex, juce::Point<float> position);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

protected:
    /** Fills the whole button with the accent colour while the focus came by the Tab key and the
        enabled button (or a child) still has it. */
    void paintFocusHighlight (juce::Graphics& g);

private:
    bool over = false;
    bool down = false;
    PointerCapture heldSource;
    int insetTop = 0;
    int insetRight = 0;
    int insetBottom = 0;
    int insetLeft = 0;
    bool focusShown = false;
};

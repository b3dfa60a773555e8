/*
 * Ties a header button to the undo handler: a click calls undo or redo, and the per-frame callback
 * polls canUndo or canRedo into available. paint records what it drew in drawnAvailable, so
 * onFrame repaints only when the polled state differs from the one on screen. The three icons load
 * on the first paint.
 */
#include "editor/commands/UndoRedoButton.h"

#include "core/undo/UndoHandler.h"
#include "toolkit/svg/IconLoader.h"

UndoRedoButton::UndoRedoButton (PerFrame& framesToUse, UndoHandler& undoHandlerToUse)
    : frames (framesToUse), undoHandler (undoHandlerToUse)
{
    frames.addListener (this);
}

UndoRedoButton::~UndoRedoButton() { frames.removeListener (this); }

WidgetTypeRegistry::BoundMaker UndoRedoButton::makeMaker (PerFrame& frames, UndoHandler& undoHandler)
{
    // The lambda captures the referenced objects themselves, so every button it builds binds to
    // the same frame list and undo handler.
    return [&frames, &undoHandler] {
        return std::unique_ptr<Widget> (std::make_unique<UndoRedoButton> (frames, undoHandler));
    };
}

void UndoRedoButton::invoke()
{
    if (isRedo)
        undoHandler.redo();
    else
        undoHandler.undo();
}

void UndoRedoButton::onFrame()
{
    available = isRedo ? undoHandler.canRedo() : undoHandler.canUndo();

    if (available != drawnAvailable)
        repaint();
}

void UndoRedoButton::paint (juce::Graphics& g)
{
    paintFocusHighlight (g);

    if (normalIcon == nullptr)
    {
        const juce::String path = isRedo ? "framework/redo.svg" : "framework/undo.svg";
        unavailableIcon = gfx::loadIcon (path, juce::Colour (unavailableColour));
        normalIcon = gfx::loadIcon (path, juce::Colour (normalColour));
        overIcon = gfx::loadIcon (path, juce::Colour (overColour));
    }

    // Unavailability wins over hover, so the dimmed icon shows even under the mouse.
    const auto* icon = ! available ? unavailableIcon.get() : isOver() ? overIcon.get() : normalIcon.get();
    if (icon != nullptr)
        icon->drawWithin (g, getContentBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

    drawnAvailable = available;
}

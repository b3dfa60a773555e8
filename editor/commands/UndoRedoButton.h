#pragma once

#include "editor/commands/CommandButtonBase.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "toolkit/perframe/PerFrame.h"

#include <memory>

class UndoHandler;

/**
    The header's undo or redo button (widget type 13). A click undoes or redoes through the undo
    handler whether or not anything can be; the picture follows the handler's availability, polled
    once per editor frame, and is repainted only when it changes. Not buffered to an image.
*/
class UndoRedoButton : public CommandButtonBase, public PerFrame::Listener
{
public:
    static constexpr int typeId = 13;

    /** Both must outlive the button; it is a frame listener for its whole life. */
    UndoRedoButton (PerFrame& frames, UndoHandler& undoHandler);
    ~UndoRedoButton() override;

    /** The bound maker of the type registry, holding both services by reference. */
    static WidgetTypeRegistry::BoundMaker makeMaker (PerFrame& frames, UndoHandler& undoHandler);

    /** Makes it the redo button; set before the first paint, which picks the icons once. */
    void setRedo (bool shouldBeRedo) noexcept { isRedo = shouldBeRedo; }
    bool isRedoButton() const noexcept { return isRedo; }

    /** The result of the last poll. */
    bool isAvailable() const noexcept { return available; }
    /** The availability the last paint showed. */
    bool isDrawnAvailable() const noexcept { return drawnAvailable; }

    /** Redo when this is the redo button, else undo. */
    void invoke() override;

    void onFrame() override;
    void paint (juce::Graphics& g) override;

    static constexpr juce::uint32 unavailableColour = 0x40d8d8d8;
    static constexpr juce::uint32 normalColour = 0xffd8d8d8;
    static constexpr juce::uint32 overColour = 0xffc0c0c0;

private:
    PerFrame& frames;
    UndoHandler& undoHandler;
    bool isRedo = false;
    bool available = false;
    bool drawnAvailable = false;
    std::unique_ptr<juce::Drawable> unavailableIcon;
    std::unique_ptr<juce::Drawable> normalIcon;
    std::unique_ptr<juce::Drawable> overIcon;
};

#pragma once

#include "editor/text/InlineEditor.h"
#include "toolkit/perframe/PerFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Player;

/**
    The stand-alone program's tempo display: a metronome icon and the tempo in BPM. A vertical drag
    changes the tempo (5 units per BPM, whole BPM unless Shift is held), a click opens a field for
    typing it. The tempo belongs to the stand-alone Player, not to the parameters: its changes are
    neither undoable nor stored with presets. Without a Player the field only shows. Message
    thread only.
*/
class TempoWidget : public juce::Component, public InlineEditor::Listener, public PerFrame::Listener
{
public:
    /** Finds the Player to follow and steer, null when there is none. */
    using PlayerFinder = std::function<Player*()>;

    static constexpr double minimumDragTempo = 1.0;
    static constexpr double maximumDragTempo = 999.0;
    static constexpr double minimumTypedTempo = 30.0;
    static constexpr double maximumTypedTempo = 255.0;

    /** Registers with perFrame (not owned, may be null) until destruction. darkFooter draws light
        text and icons. Without a finder the widget uses the stand-alone main window's Player. */
    TempoWidget (PerFrame* perFrame, bool darkFooter, PlayerFinder findPlayer = {});
    ~TempoWidget() override;

    /** Opens the typing field over the whole widget with the shown tempo selected. */
    void showValueEditor();

    double getTempo() const noexcept { return tempo; }
    bool isHovered() const noexcept { return hovered; }
    bool isValueEditorOpen() const noexcept { return valueEditor.getTextEditor() != nullptr; }
    InlineEditor& getValueEditor() noexcept { return valueEditor; }
    const juce::Font& getFont() const noexcept { return font; }

    /** The display colour of the tempo text. */
    juce::Colour getTextColour() const noexcept;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void onFrame() override;
    void textEntered (InlineEditor* editor, bool changed, juce::String text) override;

private:
    Player* findPlayer() const;

    PerFrame* perFrame;
    InlineEditor valueEditor { this };
    bool darkFooter;
    double tempo = 120.0;
    double dragStartTempo = 120.0;
    bool hovered = false;
    juce::Font font;
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Drawable> hoverIcon;

    PlayerFinder playerFinder;
    bool pointerMoved = false;

    JUCE_DECLARE_NON_COPYABLE (TempoWidget)
};

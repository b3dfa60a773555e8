#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class UICommandHandler;

/**
    The pill-shaped field in the editor's header that shows the current preset's name. A click or
    Return opens the preset browser and the mouse wheel steps through the presets, all through the
    processor's command handler; the field holds no other link to the processor. Message thread
    only.
*/
class ProgramNameComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** Command ids sent to the handler, always with argument 0. */
    static constexpr int previousPresetCommand = 1001;
    static constexpr int nextPresetCommand = 1002;
    static constexpr int browsePresetsCommand = 1019;

    /** The handler is not owned; null makes the field inert. */
    explicit ProgramNameComponent (UICommandHandler* commandHandler);

    /** Shows the text; repaints only when it differs from the one shown. */
    void setPresetName (const juce::String& text);

    const juce::String& getPresetName() const noexcept { return presetName; }
    const juce::Font& getFont() const noexcept { return font; }
    bool isHovered() const noexcept { return hovered; }
    bool isShowingKeyboardFocus() const noexcept { return focusFromKeyboard; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    UICommandHandler* commandHandler;
    juce::Font font;
    juce::String presetName;
    bool hovered = false;
    bool focusFromKeyboard = false;

    JUCE_DECLARE_NON_COPYABLE (ProgramNameComponent)
};

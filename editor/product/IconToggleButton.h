#pragma once

#include "editor/controls/ToggleButtonBase.h"

#include <memory>

/**
    An on/off button of the product drawn from recoloured icons: one drawable for each of off,
    off-over, off-down, on, on-over and on-down. The state picks its row; down wins over over.
    A missing drawable draws nothing, so a button whose on icons were never given is blank while
    on. Message thread only.
*/
class IconToggleButton : public ToggleButtonBase
{
public:
    IconToggleButton();
    ~IconToggleButton() override;

    /** Replaces the three drawables of the off state (normalState, over, down) and repaints. */
    void setOffDrawables (std::unique_ptr<juce::Drawable> normalState, std::unique_ptr<juce::Drawable> overState,
                          std::unique_ptr<juce::Drawable> downState);
    /** Replaces the three drawables of the on state (normalState, over, down) and repaints. */
    void setOnDrawables (std::unique_ptr<juce::Drawable> normalState, std::unique_ptr<juce::Drawable> overState,
                         std::unique_ptr<juce::Drawable> downState);

    /** Each state's drawables made from one packaged icon in three colours. Throws
        std::runtime_error when the package holds no such icon, changing nothing. */
    void setOffIcon (const juce::String& path, juce::Colour normalState, juce::Colour overState,
                     juce::Colour downState);
    void setOnIcon (const juce::String& path, juce::Colour normalState, juce::Colour overState, juce::Colour downState);

    /** The drawable the button shows in its present state, or null. */
    const juce::Drawable* getCurrentDrawable() const noexcept;

    /** The chosen drawable stretched over the bounds less 2 units on every side. */
    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Drawable> off;
    std::unique_ptr<juce::Drawable> offOver;
    std::unique_ptr<juce::Drawable> offDown;
    std::unique_ptr<juce::Drawable> on;
    std::unique_ptr<juce::Drawable> onOver;
    std::unique_ptr<juce::Drawable> onDown;
};

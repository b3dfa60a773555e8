#pragma once

#include "editor/controls/ToggleButtonBase.h"

/**
    An on/off button drawn from bitmaps: the pressed image while held, else the on image while on,
    else the hover image while the mouse is over it (when there is one), else the off image, each
    stretched over the content bounds. Message thread only.
*/
class WexButton : public ToggleButtonBase
{
public:
    /** Takes the off, on and pressed images of the "plugin" package; no hover image. */
    WexButton();
    ~WexButton() override;

    /** Replaces all four images; an invalid image draws nothing (the hover image is skipped). */
    void setImages (const juce::Image& offImage, const juce::Image& onImage, const juce::Image& downImage,
                    const juce::Image& overImage);

    const juce::Image& getOffImage() const noexcept { return off; }
    const juce::Image& getOnImage() const noexcept { return on; }
    const juce::Image& getDownImage() const noexcept { return down; }
    const juce::Image& getOverImage() const noexcept { return over; }

    void paint (juce::Graphics& g) override;

private:
    juce::Image off;
    juce::Image on;
    juce::Image over;
    juce::Image down;
};

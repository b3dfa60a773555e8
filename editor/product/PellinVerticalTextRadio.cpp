/*
 * Paints the selector's text turned a quarter turn, centred along the component's height.
 */
#include "editor/product/PellinVerticalTextRadio.h"

PellinVerticalTextRadio::PellinVerticalTextRadio() = default;
PellinVerticalTextRadio::~PellinVerticalTextRadio() = default;

juce::AffineTransform PellinVerticalTextRadio::getTextTransform() const noexcept
{
    // Rotating by -pi/2 maps (x, y) to (y, -x), which lands above the top edge; adding the height
    // gives (y, H - x), so text running along x in 0 to H rises from the bottom to the top.
    return juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
        .translated (0.0f, static_cast<float> (getHeight()));
}

void PellinVerticalTextRadio::paint (juce::Graphics& g)
{
    // The saved state drops the transform when paint returns, so nothing painted after this is
    // turned.
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (getTextTransform());

    // In the turned space the height runs along x and the width along y.
    g.setColour (getSelectorTextColour());
    g.setFont (textFont);
    g.drawText (getSelectorText(), juce::Rectangle<int> (0, 0, getHeight(), getWidth()), juce::Justification::centred,
                true);
}

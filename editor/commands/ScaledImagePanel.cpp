/*
 * Picks one image from a list of borrowed pointers on each paint, comparing image heights with the
 * panel's height in physical pixels. It then stretches that image over the whole panel with
 * high-quality resampling.
 */
#include "editor/commands/ScaledImagePanel.h"

#include <utility>

ScaledImagePanel::ScaledImagePanel() = default;

ScaledImagePanel::~ScaledImagePanel() = default;

std::unique_ptr<Widget> ScaledImagePanel::create() { return std::make_unique<ScaledImagePanel>(); }

void ScaledImagePanel::setImages (std::vector<const juce::Image*> images)
{
    imageList = std::move (images);
    repaint();
}

const juce::Image* ScaledImagePanel::chooseImage() const
{
    const juce::Image* chosen = nullptr;

    if (imageList.empty())
    {
        chosen = &getImage();
    }
    else
    {
        // Example: a panel 40 high at scale 2 gives a target of 80, so images 32, 64 and 128 high
        // yield the 128 one. If 64 were the largest, it would be kept as the last non-null entry.
        const auto target = static_cast<int> (getApproximateScaleFactorForComponent (this) * float (getHeight()));

        for (const auto* image : imageList)
        {
            if (image == nullptr)
                continue;

            chosen = image;

            if (image->getHeight() >= target)
                break;
        }
    }

    // An empty list falls back to the inherited shown image. A list of only nulls, or an invalid
    // pick, draws nothing.
    return chosen != nullptr && chosen->isValid() ? chosen : nullptr;
}

void ScaledImagePanel::paint (juce::Graphics& g)
{
    // The saved state puts the resampling quality back after the draw.
    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (const auto* image = chooseImage())
        g.drawImage (*image, 0, 0, getWidth(), getHeight(), 0, 0, image->getWidth(), image->getHeight());
}

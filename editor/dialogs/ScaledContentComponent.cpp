/*
 * Wraps one owned component and draws it scaled through a transform, so the content lays itself
 * out in unscaled coordinates while the wrapper takes the scaled size.
 */
#include "editor/dialogs/ScaledContentComponent.h"

// A scale of zero or below becomes 1.0, which also keeps the divisions in resized defined.
ScaledContentComponent::ScaledContentComponent (std::unique_ptr<juce::Component> contentToOwn, double s)
    : content (std::move (contentToOwn)), scale (s > 0.0 ? s : 1.0)
{
    content->setTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
    setSize (static_cast<int> (content->getWidth() * scale), static_cast<int> (content->getHeight() * scale));
    addAndMakeVisible (*content);
}

ScaledContentComponent::~ScaledContentComponent() = default;

void ScaledContentComponent::resized()
{
    // Undoes the scale so the transformed content fills the wrapper: at scale 1.5 a 300-wide
    // wrapper gives content 200 wide, drawn 300 wide.
    content->setBounds (0, 0, static_cast<int> (getWidth() / scale), static_cast<int> (getHeight() / scale));
}

/*
 * Fills its area with one colour and, when asked, draws an accent line along the bottom and has
 * the shadower cast a shadow around it.
 */
#include "toolkit/widgets/HeaderComponent.h"

HeaderComponent::HeaderComponent (bool castShadow, juce::Colour f, bool accent)
    : shadower (std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colour (0x90000000), 4, { 0, 0 }))),
      fill (f),
      accentLine (accent)
{
    setInterceptsMouseClicks (false, true);

    if (castShadow)
        shadower->setOwner (this);
}

HeaderComponent::~HeaderComponent() { shadower.reset(); }

void HeaderComponent::paint (juce::Graphics& g)
{
    g.fillAll (fill);

    if (accentLine)
    {
        // The line is 2 units thick, or the whole height when the component is lower than that.
        const auto t = juce::jmin (2, getHeight());
        g.setColour (juce::Colour (0xff1a9dc8));
        g.fillRect (0, getHeight() - t, getWidth(), t);
    }
}

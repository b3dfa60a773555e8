/*
 * Paints the voice dot as an ellipse filling its bounds; setOn repaints only when the state really
 * changes.
 */
#include "editor/product/VoiceStateDisplay.h"

#include "editor/product/ProductLook.h"

VoiceStateDisplay::VoiceStateDisplay (int voiceIndexToUse) : voiceIndex (voiceIndexToUse)
{
    jassert (voiceIndex >= 0 && voiceIndex < 5);
}

void VoiceStateDisplay::setOn (bool on)
{
    if (on == isOn)
        return;

    isOn = on;
    repaint();
}

void VoiceStateDisplay::paint (juce::Graphics& g)
{
    // Every voice uses the same dark grey while it is off.
    g.setColour (isOn ? productColour (voiceIndex) : juce::Colour (0xff404040));
    g.fillEllipse (getLocalBounds().toFloat());
}

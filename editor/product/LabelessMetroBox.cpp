/*
 * Paints the drop-down as a rounded dark pill with the current choice's short text centred on it,
 * then lets MetroBox paint over it.
 */
#include "editor/product/LabelessMetroBox.h"

#include "core/params/ParameterReader.h"
#include "editor/product/ProductLook.h"

LabelessMetroBox::LabelessMetroBox() { setSize (defaultWidth, defaultHeight); }

LabelessMetroBox::~LabelessMetroBox() = default;

juce::String LabelessMetroBox::getShownText()
{
    auto* reader = getParameterReader();
    // With no reader or a negative parameter index there is no choice to name, so the pill is
    // drawn without text.
    if (reader == nullptr || getParameterIndex() < 0)
        return {};

    return reader->getShortChoiceText (getParameterIndex(), getCurrentChoice());
}

void LabelessMetroBox::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff0e0f19));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    g.setColour (textColour);
    g.setFont (regularFont());
    g.drawText (getShownText(), getLocalBounds(), juce::Justification::centred, false);

    // MetroBox paints last, on top of the pill and its text.
    MetroBox::paint (g);
}

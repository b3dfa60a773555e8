/*
 * A MetroTextLabel with size flags 0, centred justification, semibold font and fixed text colour.
 */
#include "editor/product/PellinParamLabel.h"

#include "editor/product/ProductLook.h"

PellinParamLabel::PellinParamLabel() : MetroTextLabel (0)
{
    setJustification (juce::Justification::centred);
    setFont (semiboldFont());
    setTextColour (juce::Colour (0xffe0e0e0));
}

PellinParamLabel::~PellinParamLabel() = default;

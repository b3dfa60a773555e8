/*
 * Only sets the big label font and white text on MetroTextLabel.
 */
#include "editor/product/PellinBigLabel.h"

#include "editor/product/ProductLook.h"

PellinBigLabel::PellinBigLabel (int labelSizeFlags) : MetroTextLabel (labelSizeFlags)
{
    setFont (bigLabelFont());
    setTextColour (juce::Colours::white);
}

PellinBigLabel::~PellinBigLabel() = default;

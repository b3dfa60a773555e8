/*
 * Paints a choice button as its choice text. The text is asked of the bound parameter reader on
 * every paint, and its colour is picked from selection and hover.
 */
#include "editor/product/TextSelectorBase.h"

#include "core/params/ParameterReader.h"
#include "editor/product/ProductLook.h"

TextSelectorBase::TextSelectorBase() : textFont (bigLabelFont()) {}

TextSelectorBase::~TextSelectorBase() = default;

juce::String TextSelectorBase::getSelectorText()
{
    auto* reader = getParameterReader();
    // An unbound selector (no reader, or a negative index) returns an empty string instead of
    // querying the reader.
    if (reader == nullptr || getParameterIndex() < 0)
        return {};

    return reader->getChoiceText (getParameterIndex(), getOwnChoice()).toUpperCase();
}

juce::Colour TextSelectorBase::getSelectorTextColour() const noexcept
{
    if (isSelected())
        return juce::Colours::white;

    return isOver() ? juce::Colour (0xff808080) : juce::Colour (0xff606060);
}

void TextSelectorBase::paint (juce::Graphics& g)
{
    g.setColour (getSelectorTextColour());
    g.setFont (textFont);
    g.drawText (getSelectorText(), getLocalBounds(), juce::Justification::centred, false);
}

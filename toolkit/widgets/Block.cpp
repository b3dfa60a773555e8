/*
 * Paints its whole area in one colour, and is marked opaque only when that colour has full alpha.
 */
#include "toolkit/widgets/Block.h"

namespace components
{
Block::Block (juce::Colour c) : colour (c)
{
    setOpaque (colour.isOpaque());
    setInterceptsMouseClicks (false, true);
}

void Block::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillRect (getLocalBounds().toFloat());
}
} // namespace components

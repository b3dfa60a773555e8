/*
 * Supplies the registry's two knob makers and the knob filmstrips, loaded from the shared image
 * cache by path; each image that loads and is valid is kept, so zero to three strips come back.
 */
#include "editor/rotary/RotaryMakers.h"

#include "editor/rotary/RotaryBase.h"
#include "editor/rotary/WexRotary.h"
#include "storage/packages/ImageResourceHolder.h"

#include <stdexcept>

std::unique_ptr<Widget> createRotaryBase() { return std::make_unique<RotaryBase>(); }

std::unique_ptr<Widget> createWexRotary() { return std::make_unique<WexRotary>(); }

std::vector<juce::Image> loadKnobFilmstrips()
{
    std::vector<juce::Image> strips;

    // Smallest first, as WexRotary::chooseFilmstrip takes the first tall-enough strip.
    for (const auto* path : { "plugin/rotary--sm.png", "plugin/rotary--md.png", "plugin/rotary--lg.png" })
    {
        try
        {
            if (const auto* image = ImageResourceHolder::getInstance()->get (path);
                image != nullptr && image->isValid())
                strips.push_back (*image);
        }
        catch (const std::runtime_error&)
        {
            // A missing strip costs resolution only; the knob draws from the strips it has.
        }
    }

    return strips;
}

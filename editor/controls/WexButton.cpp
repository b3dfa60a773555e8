/*
 * Draws an on/off button from bitmaps. The constructor loads three of them from the package, and
 * setImages can replace all four. A missing packaged image is logged and left invalid rather than
 * stopping construction. paint picks one image and stretches it over the content bounds.
 */
#include "editor/controls/WexButton.h"

#include "storage/log/LogFile.h"
#include "storage/packages/ImageResourceHolder.h"

#include <stdexcept>

namespace
{
/** The packaged image, or an invalid one (logged) when the package lacks it: a button without
    its picture is better than an editor that cannot open. */
juce::Image packagedImage (const char* path)
{
    // A null result from the holder also falls through to the invalid image.
    try
    {
        if (const auto* image = ImageResourceHolder::getInstance()->get (path))
            return *image;
    }
    catch (const std::runtime_error& e)
    {
        // With no log the failure is only swallowed.
        if (auto* log = logging::getLog())
            log->write (juce::String ("Button image missing: ") + e.what());
    }

    return {};
}
} // namespace

// The hover image starts invalid, so hovering shows nothing new until setImages gives one.
WexButton::WexButton()
    : off (packagedImage ("plugin/button_off.png")),
      on (packagedImage ("plugin/button_on.png")),
      down (packagedImage ("plugin/button_depressed.png"))
{}

WexButton::~WexButton() = default;

void WexButton::setImages (const juce::Image& offImage, const juce::Image& onImage, const juce::Image& downImage,
                           const juce::Image& overImage)
{
    off = offImage;
    on = onImage;
    down = downImage;
    over = overImage;
    repaint();
}

void WexButton::paint (juce::Graphics& g)
{
    const auto* image = &off;

    // The on state outranks hover: an on button shows the on image even under the mouse.
    if (isDown())
        image = &down;
    else if (getToggleState())
        image = &on;
    else if (isOver() && over.isValid())
        image = &over;

    // An invalid chosen image draws nothing; it does not fall back to the off image.
    if (! image->isValid())
        return;

    const auto area = getContentBounds();
    // The whole source image is mapped onto the area, so its proportions are not kept.
    g.drawImage (*image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image->getWidth(),
                 image->getHeight());
}

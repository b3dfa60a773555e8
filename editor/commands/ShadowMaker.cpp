/*
 * Keeps a map from size key to shadow geometry, and for a control creates a component in the
 * control's parent that stretches the shadow picture over the registered offset and size. The
 * shadow holds only the path and opacity; it looks up the picture through the image resource
 * holder each time it paints.
 */
#include "editor/commands/ShadowMaker.h"

#include "storage/packages/ImageResourceHolder.h"

#include <stdexcept>

void ShadowMaker::registerShadow (int sizeKey, const juce::String& imagePath, int x, int y, int width, int height,
                                  float opacity)
{
    shadows[sizeKey] = Shadow { imagePath, x, y, width, height, opacity };
}

const ShadowMaker::Shadow* ShadowMaker::findShadow (int sizeKey) const
{
    const auto found = shadows.find (sizeKey);
    return found != shadows.end() ? &found->second : nullptr;
}

juce::Component* ShadowMaker::addShadowTo (juce::Component* control, int sizeKey)
{
    /** The shadow picture stretched over its bounds; clicks pass through to the controls. */
    class RotaryShadow : public juce::Component
    {
    public:
        RotaryShadow (const juce::String& path, float alpha) : imagePath (path), opacity (alpha)
        {
            // Buffered, so the lookup and the stretched draw run only when the cached image has to
            // be redrawn.
            setBufferedToImage (true);
            setInterceptsMouseClicks (false, false);
        }

        void paint (juce::Graphics& g) override
        {
            const juce::Image* image = nullptr;

            // A missing resource leaves the control without a shadow rather than ending the editor.
            try
            {
                image = ImageResourceHolder::getInstance()->get (imagePath);
            }
            catch (const std::runtime_error&)
            {
                return;
            }

            // A null or invalid image from the holder leaves the shadow's area blank.
            if (image == nullptr || ! image->isValid())
                return;

            g.setOpacity (opacity);
            g.drawImage (*image, 0, 0, getWidth(), getHeight(), 0, 0, image->getWidth(), image->getHeight());
        }

    private:
        juce::String imagePath;
        float opacity;
    };

    const auto* geometry = findShadow (sizeKey);
    auto* parent = control != nullptr ? control->getParentComponent() : nullptr;

    if (geometry == nullptr || parent == nullptr)
        return nullptr;

    auto* shadow = new RotaryShadow (geometry->imagePath, geometry->opacity);
    // Example: a control at (100, 50) with a shadow of x -4, y 6, 60 by 60 gets a shadow at (96,
    // 56), 60 by 60. The position is read once, so the shadow does not follow a control that is
    // moved later.
    shadow->setBounds (control->getX() + geometry->x, control->getY() + geometry->y, geometry->width, geometry->height);
    parent->addAndMakeVisible (shadow, 0);
    return shadow;
}

#pragma once

#include "editor/commands/ImagePanel.h"

#include <memory>
#include <vector>

/** Shows, stretched over its area, the first image of its list that is at least as high as the
    panel is on screen (the last one when none is), so that the same picture rendered at several
    sizes stays sharp at every display scale (widget type 23). Without a list it stretches the image
    of its ImagePanel. */
class ScaledImagePanel : public ImagePanel
{
public:
    static constexpr int typeId = 23;

    ScaledImagePanel();
    ~ScaledImagePanel() override;

    /** The plain maker of the type registry. */
    static std::unique_ptr<Widget> create();

    /** Replaces the list; the owner keeps the images alive and lists them by increasing height.
        Null entries are passed over. */
    void setImages (std::vector<const juce::Image*> images);

    /** The image the panel draws at its current display scale, null when none is valid. */
    const juce::Image* chooseImage() const;

    void paint (juce::Graphics& g) override;

private:
    std::vector<const juce::Image*> imageList;
};

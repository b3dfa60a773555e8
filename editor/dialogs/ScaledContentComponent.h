#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Shows one owned component scaled by a factor: the content keeps its own unscaled size in its
    coordinates and fills the wrapper exactly. [message thread] */
class ScaledContentComponent : public juce::Component
{
public:
    /** Takes ownership of content and sizes itself to content's size times scale. */
    ScaledContentComponent (std::unique_ptr<juce::Component> content, double scale);
    ~ScaledContentComponent() override;

    juce::Component& getContent() noexcept { return *content; }
    double getScale() const noexcept { return scale; }

    void resized() override;

private:
    std::unique_ptr<juce::Component> content;
    double scale;

    JUCE_DECLARE_NON_COPYABLE (ScaledContentComponent)
};

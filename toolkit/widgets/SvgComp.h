#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace brel
{
/** Shows one drawable, such as a logo, scaled into its bounds with its aspect ratio kept and
    centred. [message thread] */
class SvgComp : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit SvgComp (std::unique_ptr<juce::Drawable> drawable);

    /** Height over width of the drawable, so that a caller can size the component to it; 0 for
        a drawable without width. */
    float getAspectRatio() const;

    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgComp)
};
} // namespace brel

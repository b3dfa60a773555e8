#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A filled band, optionally casting a shadow on what lies beside it and optionally underlined by
    an accent line. Its children take clicks; the band itself does not. [message thread] */
class HeaderComponent : public juce::Component
{
public:
    HeaderComponent (bool castShadow, juce::Colour fill, bool accentLine);
    ~HeaderComponent() override;

    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<juce::DropShadower> shadower;
    juce::Colour fill;
    bool accentLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};

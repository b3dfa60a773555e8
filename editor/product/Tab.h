#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A section panel of the product editor: a caption tab at the top-left that slopes down into a
    body with rounded corners, the lower part of the body slightly lighter below a curve.

    Clicks that hit no child pass through to whatever lies behind the panel. The panel owns its
    children: its destructor deletes every child still attached. Message thread only.
*/
class Tab : public juce::Component
{
public:
    /** The height of the caption tab above the body. */
    static constexpr float captionHeight = 26.0f;

    /** The tab width is the x of the middle of the caption's sloping right edge. */
    explicit Tab (float tabWidth);
    ~Tab() override;

    Tab (const Tab&) = delete;
    Tab& operator= (const Tab&) = delete;

    void resized() override;
    void paint (juce::Graphics& g) override;

    float getTabWidth() const noexcept { return tabWidth; }
    const juce::Path& getHeaderPath() const noexcept { return headerPath; }
    const juce::Path& getBodyPath() const noexcept { return bodyPath; }
    const juce::Path& getShadePath() const noexcept { return shadePath; }

private:
    float tabWidth;
    juce::Path headerPath;
    juce::Path bodyPath;
    juce::Path shadePath;
};

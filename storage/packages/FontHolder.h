#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** The font height of a size step: 14.5 × 2^(step / 13). */
float getFontSize (int step);

/** The packaged typefaces, loaded on first use and kept until shut-down. Any thread may ask; the
    holder's lock is held while a typeface loads. Every font it returns has height 14.5. */
class FontHolder : public juce::DeletedAtShutdown
{
public:
    FontHolder() = default;
    ~FontHolder() override;

    FontHolder (const FontHolder&) = delete;
    FontHolder& operator= (const FontHolder&) = delete;

    juce::Font getLightTypeface();
    juce::Font getRegularTypeface();
    juce::Font getSemiboldTypeface();
    juce::Font getBoldTypeface();

    /** The font of the preset and partset lists: the regular typeface. */
    juce::Font getListTypeface();

    /** The typeface of "plugin/" + family + ".ttf", such as "Oswald". */
    juce::Font getTypeface (const juce::String& family);

    /** A typeface from a packaged font file; throws what SharedResources::getResource throws. */
    static juce::Typeface::Ptr loadTypeface (const juce::String& path);

    static constexpr float defaultHeight = 14.5f;

    JUCE_DECLARE_SINGLETON (FontHolder, false)

private:
    juce::Font fontFrom (juce::Typeface::Ptr& slot, const juce::String& path);

    juce::CriticalSection lock;
    juce::Typeface::Ptr light, regular, semibold, bold;
    std::map<juce::String, juce::Typeface::Ptr> families;
};

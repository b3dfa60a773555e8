/*
 * Loads packaged font files through SharedResources into typefaces kept in the holder's slots, and
 * returns fonts at the default height.
 */
#include "storage/packages/FontHolder.h"

#include "storage/packages/SharedResources.h"

#include <cmath>

// Every 13 steps doubles the size: step 0 gives 14.5, step 13 gives 29 and step -13 gives 7.25.
float getFontSize (int step) { return static_cast<float> (14.5 * std::pow (2.0, static_cast<double> (step) / 13.0)); }

JUCE_IMPLEMENT_SINGLETON (FontHolder)

FontHolder::~FontHolder() { clearSingletonInstance(); }

juce::Typeface::Ptr FontHolder::loadTypeface (const juce::String& path)
{
    auto* shared = SharedResources::create();

    if (shared == nullptr)
        throw std::runtime_error ("Could not find file " + path.toStdString());

    const auto resource = shared->getResource (path);
    return juce::Typeface::createSystemTypefaceFor (resource.data, resource.size);
}

juce::Font FontHolder::fontFrom (juce::Typeface::Ptr& slot, const juce::String& path)
{
    const juce::ScopedLock sl (lock);

    // The slot refers to a member, so a loaded typeface is kept. If loading throws, the slot stays
    // null and the next call tries again.
    if (slot == nullptr)
        slot = loadTypeface (path);

    return juce::Font (slot).withHeight (defaultHeight);
}

juce::Font FontHolder::getLightTypeface() { return fontFrom (light, "plugin/Font-Light.ttf"); }
juce::Font FontHolder::getRegularTypeface() { return fontFrom (regular, "plugin/Font-Regular.ttf"); }
juce::Font FontHolder::getSemiboldTypeface() { return fontFrom (semibold, "plugin/Font-Semibold.ttf"); }
juce::Font FontHolder::getBoldTypeface() { return fontFrom (bold, "plugin/Font-Bold.ttf"); }
juce::Font FontHolder::getListTypeface() { return getRegularTypeface(); }

juce::Font FontHolder::getTypeface (const juce::String& family)
{
    // The lock is taken here because operator[] may insert into the map. fontFrom locks again,
    // which JUCE's re-entrant CriticalSection allows.
    const juce::ScopedLock sl (lock);
    return fontFrom (families[family], "plugin/" + family + ".ttf");
}

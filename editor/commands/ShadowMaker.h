#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/**
    Puts shadow pictures behind controls while a layout is built. Each size key names a packaged
    image, its placement relative to the control (in the parent's units) and its opacity. The
    shadows it makes belong to the controls' parents and do not refer back to it. Message thread
    only.
*/
class ShadowMaker
{
public:
    struct Shadow
    {
        juce::String imagePath;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        float opacity = 1.0f;
    };

    /** Sets (or replaces) the shadow of the key. */
    void registerShadow (int sizeKey, const juce::String& imagePath, int x, int y, int width, int height,
                         float opacity);

    /** The shadow of exactly this key, null when it has none. */
    const Shadow* findShadow (int sizeKey) const;

    /** Adds the key's shadow to the control's parent, offset from the control's current position,
        behind every sibling, and shows it; the parent owns it. Returns it, or null with nothing
        added when the key has no shadow or the control has no parent. */
    juce::Component* addShadowTo (juce::Component* control, int sizeKey);

private:
    std::map<int, Shadow> shadows;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class URLs;

/** The two icons in front of a preset's name: a star for favourites, a page for the others. */
class PresetRowIcons
{
public:
    /** Loads both icons from the framework package; throws when a resource is missing. */
    PresetRowIcons();
    ~PresetRowIcons();

    PresetRowIcons (const PresetRowIcons&) = delete;
    PresetRowIcons& operator= (const PresetRowIcons&) = delete;

    /** Draws the favourite icon when the favourites hold the URL (ignoring case), else the
        document icon, fitted into the 16 by 16 square at (3, 3) of the row. */
    void draw (juce::Graphics& g, const URLs& favourites, const juce::String& url) const;

    const juce::Drawable& getDocument() const noexcept { return *document; }
    const juce::Drawable& getFavourite() const noexcept { return *favourite; }

private:
    std::unique_ptr<juce::Drawable> document;
    std::unique_ptr<juce::Drawable> favourite;
};

/** Draws the name column of a row, or a whole tile, in its own coordinates: the display name
    from x 24 when the area is wider than 30, and the preset's icon always. */
void paintPresetName (juce::Graphics& g, const PresetRowIcons& icons, const URLs& favourites, const juce::String& url,
                      const juce::String& text, const juce::Font& font, int width, int height);

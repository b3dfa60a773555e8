/*
 * Loads a document icon and a favourite icon once, each tinted with a theme colour, and for each
 * row draws one of them according to whether the favourites hold the row's URL. paintPresetName
 * draws the name text to the right of that icon, then the icon itself.
 */
#include "browser/views/PresetRowIcons.h"

#include "core/util/Rectangles.h"
#include "storage/library/URLs.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"

PresetRowIcons::PresetRowIcons()
    : document (gfx::loadIcon ("framework/document.svg", theme::colour (14))),
      favourite (gfx::loadIcon ("framework/favourite.svg", theme::colour (16)))
{}

PresetRowIcons::~PresetRowIcons()
{
    // Released in the reverse order of loading.
    favourite.reset();
    document.reset();
}

void PresetRowIcons::draw (juce::Graphics& g, const URLs& favourites, const juce::String& url) const
{
    const auto& icon = favourites.contains (url) ? *favourite : *document;
    const auto fitted = fitRectangle (icon.getDrawableBounds(), { 3.0f, 3.0f, 16.0f, 16.0f }, 3);
    icon.drawWithin (g, fitted, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void paintPresetName (juce::Graphics& g, const PresetRowIcons& icons, const URLs& favourites, const juce::String& url,
                      const juce::String& text, const juce::Font& font, int width, int height)
{
    // Areas 30 pixels wide or less show only the icon; the text starts at x 24, past the icon's
    // square, which ends at x 19.
    if (width > 30)
    {
        g.setColour (theme::colour (5));
        g.setFont (font);
        g.drawText (text, 24, 0, width - 24, height, juce::Justification::centredLeft, true);
    }

    icons.draw (g, favourites, url);
}

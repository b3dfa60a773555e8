#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace gfx
{
/** A copy of the packaged SVG at path whose group "icon" is filled with the colour; an SVG
    without that group comes back unchanged. Throws std::runtime_error when the path names no
    packaged SVG document. [message thread] */
std::unique_ptr<juce::Drawable> loadIcon (const juce::String& path, juce::Colour colour);

/** A copy of the packaged SVG at path with each named group filled in its colour, in list
    order, so later pairs win where groups overlap. [message thread] */
std::unique_ptr<juce::Drawable> loadSvg (const juce::String& path,
                                         const std::vector<std::pair<juce::String, juce::Colour>>& groupColours);
} // namespace gfx

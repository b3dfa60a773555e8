#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace theme
{
/** The palette shared by every window: 0 window background, 1 panel background, 2 accent,
    4 focus blue, 5 text white, 9 and 10 icons; any index outside 0 to 16 gives orange so that a
    wrong index is easy to see on screen. */
juce::Colour colour (unsigned index);

/** The background of alternate table rows: odd rows are darker. */
juce::Colour rowColour (int row);

/** The colour of a set (palette 4) or unset mark. */
juce::Colour markColour (bool on);

/** The packaged regular typeface at the given height; falls back to JUCE's default font only if
    the font holder cannot be made (asked while it is being created). */
juce::Font regularFont (float height = 14.5f);

/** The packaged bold typeface at the given height. */
juce::Font boldFont (float height);
} // namespace theme

/** Fills a list, tree or shortcut row's background in the selected or the plain colour. */
void fillSelectionRect (juce::Graphics& g, juce::Rectangle<float> area, bool selected);

/** Enables or disables the editor and shows all of its text at full or half strength. */
void setTextEditorEnabled (juce::TextEditor& editor, bool enabled);

/** Two triangles pointing up and down with a two-unit gap on the centre line, as combo boxes and
    flat drop-downs draw their arrows. */
juce::Path createUpDownArrowPath (juce::Rectangle<int> area);

#pragma once

#include "browser/views/PresetView.h"

/** The found presets as a table with the sortable columns "Name", "Author" and "Modified". The
    column layout and sort order are read from the settings (which may be null) under
    "PresetBrowserListView" when the view is made and written back when it is destroyed. */
std::unique_ptr<PresetView> makeListView (presetfinder::Presets& presets, const URLs& favourites,
                                          keyboard::Shortcuts& shortcuts, PresetManagerPage* manager,
                                          juce::PropertySet* settings);

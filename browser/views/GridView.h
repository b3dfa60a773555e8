#pragma once

#include "browser/views/PresetView.h"

/** The found presets as equal tiles in the finder's order. Delete and select-all are the
    shortcuts' "edit--delete" and "edit--select-all". */
std::unique_ptr<PresetView> makeGridView (presetfinder::Presets& presets, const URLs& favourites,
                                          keyboard::Shortcuts& shortcuts, PresetManagerPage* manager);

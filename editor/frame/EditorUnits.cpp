/*
 * Makes a scale usable: NaN, infinity, zero or negatives give 1; 5.0 clamps to 4.0.
 */
#include "editor/frame/EditorUnits.h"

#include <algorithm>
#include <cmath>

namespace editorunits
{
double sanitiseScale (double scale) noexcept
{
    if (! std::isfinite (scale) || scale <= 0.0)
        return 1.0;

    return std::clamp (scale, minScale, maxScale);
}
} // namespace editorunits

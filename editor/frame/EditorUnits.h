#pragma once

/** The editor is designed in units of an 862 by 645 area and shown scaled. */
namespace editorunits
{
constexpr int designWidth = 862;
constexpr int designHeight = 645;
constexpr double minScale = 0.5;
constexpr double maxScale = 4.0;

/** A stored or requested scale made safe to use: a value that is not a positive finite number
    gives 1, anything else is clamped to the allowed range. */
double sanitiseScale (double scale) noexcept;
} // namespace editorunits

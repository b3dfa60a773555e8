/*
 * Turns numbers into text with fixed decimals; floats are first rounded in single precision and
 * then printed with snprintf. The trimming variants strip zeros after the decimal separator, along
 * with a separator left bare.
 */
#include "core/util/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace
{
/** Rounding happens in single precision on purpose: values come from 32-bit parameters, and a
    typed 0.125 must show as 0.13, which only holds when x * 10^n is exactly representable. */
double roundToDecimals (float x, int decimals) noexcept
{
    const auto p = std::pow (10.0f, static_cast<float> (decimals));
    const float v = x * p;
    const float r = v >= 0.0f ? std::floor (v + 0.5f) : std::ceil (v - 0.5f);
    const float scaled = r / p;
    // A zero result, including -0.0f from a small negative input, becomes +0.0: -0.001 at 2
    // decimals prints as 0.00.
    return scaled == 0.0f ? 0.0 : static_cast<double> (scaled);
}

juce::String trimTrailingZeros (std::string text)
{
    // Text with neither '.' nor ',' is an integer whose trailing zeros count, so "100" comes back
    // as it is.
    if (text.find_first_of (".,") == std::string::npos)
        return juce::String (text);

    while (! text.empty() && text.back() == '0')
        text.pop_back();
    if (! text.empty() && (text.back() == '.' || text.back() == ','))
        text.pop_back();
    return juce::String (text);
}

std::string printFixed (double v, int decimals)
{
    char buffer[64];
    const auto n = std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, v);
    if (n < 0)
        return {};
    // snprintf returns the length it would have written; the min cuts that to what fits in the
    // 64-byte buffer.
    return std::string (buffer, std::min (static_cast<size_t> (n), sizeof (buffer) - 1));
}
} // namespace

juce::String formatNumber (float x, int decimals)
{
    return juce::String (printFixed (roundToDecimals (x, decimals), decimals));
}

juce::String formatFiveDecimals (float x) { return trimTrailingZeros (printFixed (roundToDecimals (x, 5), 5)); }

juce::String formatFixed (double x, int decimals)
{
    std::ostringstream stream;
    stream << std::fixed << std::setprecision (decimals) << x;
    return trimTrailingZeros (stream.str());
}

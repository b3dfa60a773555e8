#include "engine/graph/Pitch.h"

#include <cstdint>
#include <cstring>

float pitchToFrequency (float x) noexcept
{
    const float a = x * 5.3333335f - 0.41666666f;

    // Round a - 0.5 to the nearest integer (ties to even) with the 1.5 * 2^23 trick: the sum's
    // mantissa then holds the integer in its low bits.
    const float rounded = (a - 0.5f) + 12582912.0f;
    int32_t bits;
    std::memcpy (&bits, &rounded, sizeof bits);
    const int32_t n = (bits & 0x7fffff) - 0x400000;

    const float f = a - static_cast<float> (n);
    const float p = 1.0f + f * (0.69606566f + f * (0.22449434f + f * 0.079440236f));

    // Scale by 2^n by adding n to the exponent field. Unsigned, so that an n far outside the
    // float's range wraps as the vector forms' integer adds do rather than overflowing.
    uint32_t pbits;
    std::memcpy (&pbits, &p, sizeof pbits);
    pbits += static_cast<uint32_t> (n) << 23;
    float scaled;
    std::memcpy (&scaled, &pbits, sizeof scaled);
    return 440.0f * scaled;
}

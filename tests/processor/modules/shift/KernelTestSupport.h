#pragma once

#include <juce_core/juce_core.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

/** What the shift module's kernel tests share: the kernels promise the same bits in every form,
    so results are compared as bit patterns. */
namespace kernel_tests
{
inline uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

/** n samples of white noise between -1 and 1 from a generator seeded with seed. */
inline std::vector<float> whiteNoise (int n, int seed)
{
    std::vector<float> v (static_cast<size_t> (n));
    juce::Random random (seed);
    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;
    return v;
}

/** A test name from a case's description: its letters and digits. */
struct CaseName
{
    template <typename Info>
    std::string operator() (const Info& info) const
    {
        std::string name;
        for (const char* p = info.param.what; *p != 0; ++p)
            if (std::isalnum (static_cast<unsigned char> (*p)))
                name += *p;
        return name;
    }
};
} // namespace kernel_tests

#pragma once

// Helpers for the unit-generator tests: run a module in a real engine through EngineHarness, read
// its output flags, and drive its per-sample (tick) kernel the way a feedback cycle does.

#include "engine/graph/Module.h"
#include "engine/simd/SimdLevel.h"
#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace ugtest
{
using Flags = testing_modules::TestSignal::Flags;

/** The three output flags of port i after the last sub-block. */
struct PortFlags
{
    bool zero;
    bool constant;
    bool changing;

    bool operator== (const PortFlags& o) const
    {
        return zero == o.zero && constant == o.constant && changing == o.changing;
    }
};

inline PortFlags flagsOf (const Module* m, int port = 0)
{
    const auto& p = m->getOutput (port);
    return { p.zero, p.constant, p.changing };
}

inline std::ostream& operator<< (std::ostream& os, const PortFlags& f)
{
    return os << "{zero " << f.zero << ", constant " << f.constant << ", changing " << f.changing << "}";
}

constexpr PortFlags zeroFlags { true, true, false };
constexpr PortFlags constantFlags { false, true, false };
constexpr PortFlags changingFlags { false, false, true };
constexpr PortFlags noFlags { false, false, false };

/** Adds a module of the type at the index and returns it as the unit generator's class. */
template <typename UG>
UG* addUG (testing_modules::EngineHarness& h, int type, int index)
{
    auto* m = dynamic_cast<UG*> (h.add (type, index));
    EXPECT_NE (m, nullptr) << "type " << type << " did not create the expected class";
    return m;
}

/** Runs the module's tick kernel k times over the sources' current buffers, as a feedback run
    does, and returns the k samples written to output port. The module must have been configured
    by a render first; its inputs are re-resolved so that they read from the buffer starts. */
inline std::vector<float> tickSamples (Module* m, int k, int port = 0)
{
    m->resetOutputs();
    m->bindAndConfigure();
    for (int i = 0; i < k; ++i)
        m->tick();
    const float* b = m->getOutputBuffer (port);
    return std::vector<float> (b, b + k);
}

/** Renders n samples in blocks of blockSize and returns every host output channel, joined. */
inline std::vector<std::vector<float>> renderChannels (testing_modules::EngineHarness& h, int n, int blockSize)
{
    std::vector<std::vector<float>> result;
    for (int done = 0; done < n; done += blockSize)
    {
        const auto block = h.renderAll (std::min (blockSize, n - done));
        result.resize (block.size());
        for (size_t c = 0; c < block.size(); ++c)
            result[c].insert (result[c].end(), block[c].begin(), block[c].end());
    }
    return result;
}

/** What an input of a module on a feedback cycle read from a source whose output was `source`:
    the same samples when the source runs earlier in the order, else each sample one late (the
    source's last sample before the first render being 0). */
inline std::vector<float> asReadOnCycle (const Module* reader, const Module* source, std::vector<float> samples)
{
    if (source->getOrderRank() >= reader->getOrderRank())
    {
        samples.insert (samples.begin(), 0.0f);
        samples.pop_back();
    }
    return samples;
}

/** A signal of n samples from f (i). */
template <typename F>
std::vector<float> makeSignal (int n, F f)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = f (i);
    return v;
}
/** n samples of fixed-seed noise in [-scale, scale), with a not-a-number, both infinities and both
    zeros among them (where n allows) so that every path meets them. */
inline std::vector<float> edgyNoise (int n, unsigned seed, float scale = 2.0f)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = scale * (2.0f * static_cast<float> (seed >> 8) / 16777216.0f - 1.0f);
    }
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 0.0f, -0.0f };
    for (size_t k = 0; k < std::size (specials) && 37 * (k + 1) < v.size(); ++k)
        v[37 * (k + 1)] = specials[k];
    return v;
}

/** Renders total samples of host output 0 of what build (harness) sets up, in blocks of many
    lengths (every remainder of the vector widths), once at each SIMD level this processor has, a
    fresh engine each time, and expects every level's samples to be the scalar level's to the
    bit. For unit generators whose vector paths stand beside scalar ones. */
template <typename Build>
void expectEverySimdLevelGivesTheScalarBits (Build&& build, int total = 700)
{
    const int blocks[] = { 1, 2, 3, 4, 5, 7, 8, 9, 13, 15, 16, 17, 31, 32, 33, 64, 100, 128 };
    std::vector<float> scalar;
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        if (! scope.isExact())
            continue;
        SCOPED_TRACE (simdLevelName (level));
        testing_modules::EngineHarness h;
        build (h);
        std::vector<float> out;
        for (size_t k = 0; static_cast<int> (out.size()) < total; ++k)
        {
            const int n = std::min (blocks[k % std::size (blocks)], total - static_cast<int> (out.size()));
            const auto block = h.render (n, n);
            out.insert (out.end(), block.begin(), block.end());
        }
        if (level == SimdLevel::scalar)
        {
            scalar = out;
            continue;
        }
        ASSERT_EQ (out.size(), scalar.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (std::memcmp (&out[i], &scalar[i], sizeof (float)), 0)
                << "sample " << i << ": " << out[i] << " against " << scalar[i];
    }
}
} // namespace ugtest

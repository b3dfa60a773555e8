#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string_view>

/**
    The instruction sets the engine's and the product's vector paths are written for, narrowest
    first. Each level is a set of features that every one of those paths may rely on:

    - scalar: the plain loops, where a kernel has them; a kernel whose narrowest form is SSE2
      (the x86-64 baseline) keeps that form here.
    - sse2: SSE2.
    - avx2: AVX2 with FMA, the vector part of x86-64-v3.
    - avx512: AVX-512 F and VL on top of avx2.

    Every kernel gives the same floats at every level; the level only decides how fast they come.
    The processor is probed once; the active level starts as the processor's own, or lower when
    the environment variable PELLIN_SIMD_LEVEL names a lower one ("scalar", "sse2", "avx2" or
    "avx512"; a level above the processor's is clamped to it, anything else is ignored), so that a
    whole program can be run on the narrower paths.
*/
enum class SimdLevel
{
    scalar,
    sse2,
    avx2,
    avx512
};

constexpr std::array<SimdLevel, 4> allSimdLevels { SimdLevel::scalar, SimdLevel::sse2, SimdLevel::avx2,
                                                   SimdLevel::avx512 };

/** The lower-case name that PELLIN_SIMD_LEVEL takes for the level. */
const char* simdLevelName (SimdLevel level) noexcept;

/** The level a name stands for ("scalar", "sse2", "avx2", "avx512", exactly), or none. */
std::optional<SimdLevel> parseSimdLevel (std::string_view name) noexcept;

/** The widest level this processor runs (probed on the first call). */
SimdLevel cpuSimdLevel() noexcept;

/** The level a process starts at, given the value of PELLIN_SIMD_LEVEL (null when unset) and
    the processor's level: the named level, clamped to the processor's; the processor's level
    when the value names none. */
SimdLevel startSimdLevel (const char* environmentValue, SimdLevel cpu) noexcept;

/** The active level as an int, for activeSimdLevel(); written only by the start-up in
    SimdLevel.cpp and by ScopedSimdLevel. Constant-initialised to the scalar level, which every
    processor runs and which gives the same output, so that code running in a static initialiser
    before the start level is set is served too. */
extern std::atomic<int> activeSimdLevelSlot;

/** [any thread] The level every vector path asks for; never above cpuSimdLevel(). One relaxed
    load, cheap enough for every call of a kernel. */
inline SimdLevel activeSimdLevel() noexcept
{
    return static_cast<SimdLevel> (activeSimdLevelSlot.load (std::memory_order_relaxed));
}

/**
    [not audio thread] Sets the active level for the lifetime of the object and restores the one
    it found; a level above the processor's is clamped to it (see isExact()). For tests and
    benchmarks that compare the paths.

    The level is process-wide: a processor running on another thread meanwhile switches paths
    with it (safely, and to the same output), and two scopes on different threads would restore
    each other's levels out of order. Use it from one thread, nested scopes inside one another.
    Modules that choose their path when they are built (ShiftModule, PitchTracker) keep the
    choice they made; build them inside the scope.
*/
class ScopedSimdLevel
{
public:
    explicit ScopedSimdLevel (SimdLevel level) noexcept;
    ~ScopedSimdLevel();
    ScopedSimdLevel (const ScopedSimdLevel&) = delete;
    ScopedSimdLevel& operator= (const ScopedSimdLevel&) = delete;

    /** Whether the level asked for is the active one (false when the processor lacks it). */
    bool isExact() const noexcept { return exact; }

private:
    SimdLevel previous;
    bool exact;
};

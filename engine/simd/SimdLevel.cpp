/*
 * Picks the vector instruction level that kernels run at. The processor's best level is probed
 * once. Before main() it is capped by any level named in the PELLIN_SIMD_LEVEL environment
 * variable and stored in an atomic, which ScopedSimdLevel can override for a scope.
 */
#include "engine/simd/SimdLevel.h"

#include <atomic>
#include <cstdlib>

namespace
{
SimdLevel probeCpu() noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Also from a static initialiser, which may run before the runtime has probed the processor.
    // The probe counts a feature only when the system also saves its registers.
    __builtin_cpu_init();
    // AVX2 counts only when FMA is present too, and AVX-512 needs AVX2 plus the VL extension.
    const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    if (avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        return SimdLevel::avx512;
    if (avx2)
        return SimdLevel::avx2;
# if defined(__SSE2__)
    if (__builtin_cpu_supports ("sse2"))
        return SimdLevel::sse2;
# endif
#endif
    return SimdLevel::scalar;
}

// Sets the start level before main(), so that the audio thread never runs the probe.
[[maybe_unused]] const bool started = [] {
    activeSimdLevelSlot.store (static_cast<int> (startSimdLevel (std::getenv ("PELLIN_SIMD_LEVEL"), cpuSimdLevel())),
                               std::memory_order_relaxed);
    return true;
}();
} // namespace

std::atomic<int> activeSimdLevelSlot { static_cast<int> (SimdLevel::scalar) };

const char* simdLevelName (SimdLevel level) noexcept
{
    switch (level)
    {
        case SimdLevel::scalar:
            return "scalar";
        case SimdLevel::sse2:
            return "sse2";
        case SimdLevel::avx2:
            return "avx2";
        case SimdLevel::avx512:
            return "avx512";
    }
    return "scalar";
}

std::optional<SimdLevel> parseSimdLevel (std::string_view name) noexcept
{
    for (const auto level : allSimdLevels)
        if (name == simdLevelName (level))
            return level;
    return std::nullopt;
}

SimdLevel cpuSimdLevel() noexcept
{
    // The probe runs once, on the first call, under C++'s thread-safe static initialisation; later
    // calls return the cached level.
    static const SimdLevel level = probeCpu();
    return level;
}

SimdLevel startSimdLevel (const char* environmentValue, SimdLevel cpu) noexcept
{
    if (environmentValue == nullptr)
        return cpu;
    const auto named = parseSimdLevel (environmentValue);
    if (! named.has_value())
        return cpu;
    // A named level is used only when it compares below the processor's, so the variable can lower
    // the level but not raise it; unknown names are ignored.
    return *named < cpu ? *named : cpu;
}

ScopedSimdLevel::ScopedSimdLevel (SimdLevel level) noexcept
    : previous (activeSimdLevel()), exact (level <= cpuSimdLevel())
{
    activeSimdLevelSlot.store (static_cast<int> (exact ? level : cpuSimdLevel()), std::memory_order_relaxed);
}

ScopedSimdLevel::~ScopedSimdLevel()
{
    // Restores the level that was active at construction, so nested scopes must end in reverse
    // order.
    activeSimdLevelSlot.store (static_cast<int> (previous), std::memory_order_relaxed);
}

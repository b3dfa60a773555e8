#include "engine/ugens/BlockKernels.h"

namespace blockKernels
{
namespace
{
// The loops are written once and compiled for each target; the compiler widens them.
#define PELLIN_BLOCK_KERNELS(suffix, attributes)                                                                       \
 attributes void add##suffix (float* dst, const float* a, const float* b, int n) noexcept                              \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
   dst[i] = a[i] + b[i];                                                                                               \
 }                                                                                                                     \
 attributes void addConstant##suffix (float* dst, const float* a, float c, int n) noexcept                             \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
   dst[i] = a[i] + c;                                                                                                  \
 }                                                                                                                     \
 attributes void multiply##suffix (float* dst, const float* a, const float* b, int n) noexcept                         \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
   dst[i] = a[i] * b[i];                                                                                               \
 }                                                                                                                     \
 attributes void scale##suffix (float* dst, const float* a, float g, int n) noexcept                                   \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
   dst[i] = a[i] * g;                                                                                                  \
 }                                                                                                                     \
 attributes void clamp##suffix (float* dst, const float* a, float lower, float upper, int n) noexcept                  \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
  {                                                                                                                    \
   const float x = a[i];                                                                                               \
   dst[i] = x > lower ? (upper > x ? x : upper) : lower;                                                               \
  }                                                                                                                    \
 }

PELLIN_BLOCK_KERNELS (Plain, )
#if defined(__x86_64__) && defined(__GNUC__)
// AVX2 without FMA: products and sums stay separate operations.
PELLIN_BLOCK_KERNELS (Avx2, __attribute__ ((target ("avx2"))))
# define PELLIN_HAS_AVX2_KERNELS 1
#endif
#undef PELLIN_BLOCK_KERNELS

struct Table
{
    void (*add) (float*, const float*, const float*, int) noexcept;
    void (*addConstant) (float*, const float*, float, int) noexcept;
    void (*multiply) (float*, const float*, const float*, int) noexcept;
    void (*scale) (float*, const float*, float, int) noexcept;
    void (*clamp) (float*, const float*, float, float, int) noexcept;
};

constexpr Table plain { &addPlain, &addConstantPlain, &multiplyPlain, &scalePlain, &clampPlain };
#if defined(PELLIN_HAS_AVX2_KERNELS)
constexpr Table avx2 { &addAvx2, &addConstantAvx2, &multiplyAvx2, &scaleAvx2, &clampAvx2 };
#endif

bool canRun (int implementation) noexcept
{
    if (implementation == 0)
        return true;
#if defined(PELLIN_HAS_AVX2_KERNELS)
    if (implementation == 1)
    {
        // Also from a static initialiser, which may run before the runtime has probed the CPU.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
    }
#endif
    return false;
}

const Table* tableFor (int implementation) noexcept
{
#if defined(PELLIN_HAS_AVX2_KERNELS)
    if (implementation == 1)
        return &avx2;
#endif
    return &plain;
}

// Constant-initialised to the plain kernels, so that even a static initialiser elsewhere finds
// working ones; the widest ones the processor runs are picked before main() runs, so the audio
// thread only ever reads this.
const Table* current = &plain;

struct PickWidest
{
    PickWidest() noexcept { current = tableFor (canRun (1) ? 1 : 0); }
};
const PickWidest pickWidest;
} // namespace

void add (float* dst, const float* a, const float* b, int n) noexcept { current->add (dst, a, b, n); }
void addConstant (float* dst, const float* a, float c, int n) noexcept { current->addConstant (dst, a, c, n); }
void multiply (float* dst, const float* a, const float* b, int n) noexcept { current->multiply (dst, a, b, n); }
void scale (float* dst, const float* a, float g, int n) noexcept { current->scale (dst, a, g, n); }
void clamp (float* dst, const float* a, float lower, float upper, int n) noexcept
{
    current->clamp (dst, a, lower, upper, n);
}

bool selectForTesting (int implementation) noexcept
{
    if (! canRun (implementation))
        return false;
    current = tableFor (implementation);
    return true;
}

int getNumImplementations() noexcept { return 2; }
} // namespace blockKernels

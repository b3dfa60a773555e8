#pragma once

/**
    Element-wise loops over port buffers shared by the basic unit generators. Each element is one
    IEEE operation (or a comparison and selection), so every implementation gives the same bits;
    the widest one the processor runs is picked once, on first use.
*/
namespace blockKernels
{
/** [audio thread] dst[i] = a[i] + b[i]. */
void add (float* dst, const float* a, const float* b, int n) noexcept;
/** [audio thread] dst[i] = a[i] + c. */
void addConstant (float* dst, const float* a, float c, int n) noexcept;
/** [audio thread] dst[i] = a[i] * b[i]. */
void multiply (float* dst, const float* a, const float* b, int n) noexcept;
/** [audio thread] dst[i] = a[i] * g. */
void scale (float* dst, const float* a, float g, int n) noexcept;
/** [audio thread] dst[i] = a[i] > lower ? (upper > a[i] ? a[i] : upper) : lower. */
void clamp (float* dst, const float* a, float lower, float upper, int n) noexcept;

/** The implementations, for tests: 0 plain (SSE2 on x86-64), 1 AVX2, 2 AVX-512F, each where the
    processor has it. Returns false for one the processor cannot run. */
bool selectForTesting (int implementation) noexcept;
int getNumImplementations() noexcept;
} // namespace blockKernels

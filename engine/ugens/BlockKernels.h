#pragma once

/**
    Element-wise loops over port buffers shared by the basic unit generators. Each element is one
    IEEE operation (or a comparison and selection), so every implementation gives the same bits;
    each call takes the widest one the active SIMD level allows (see SimdLevel).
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
} // namespace blockKernels

/*
 * Compiles the lane-wise loops of FeedbackPath.h with AVX-512F enabled, so the compiler may widen
 * them. Each element runs the same operations in the same order, so these give the same bits as
 * the plain forms. The caller must choose them only where the processor has AVX-512F.
 */
#include "processor/modules/shift/FeedbackPath.h"

#if defined(__SSE2__)
namespace shiftKernels
{
__attribute__ ((target ("avx512f"))) float premixedSumsWide (float a0, float a1, float previous, const float* in,
                                                             const float* gains, const float* sum, float* to,
                                                             int r) noexcept
{
    return premixedSums (a0, a1, previous, in, gains, sum, to, r);
}

__attribute__ ((target ("avx512f"))) void feedbackSumsWide (const float* in, const float* gains, const float* sum,
                                                            float* to, int r) noexcept
{
    feedbackSums (in, gains, sum, to, r);
}

__attribute__ ((target ("avx512f"))) void productsWide (const float* gains, const float* sum, float* to, int r) noexcept
{
    products (gains, sum, to, r);
}
} // namespace shiftKernels
#endif

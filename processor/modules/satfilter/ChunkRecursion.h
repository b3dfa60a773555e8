#pragma once

#include "processor/modules/satfilter/Chunk.h"

#if defined(__GNUC__) && defined(__x86_64__)
namespace satfilter
{
/** [audio thread] One chunk of the sixteen lanes' recursion on a processor with AVX-512, its inputs prepared
    and its chosen outputs written beside it. The preparation is scheduled for at most six
    filters, as many as a batch runs together. */
void recurseWide (WideState& s, WideChunk& c, const WideRows& rows, int n) noexcept;

/** [audio thread] The same recursion in vectors four-lane vectors (1 to 4), its inputs already transposed
    into c; the chosen outputs go to c.chosen, and all three to c.lp, c.bp and c.hp when
    everyOutput. */
void recurseSse (WideState& s, WideChunk& c, int vectors, bool everyOutput, int n) noexcept;

/** [audio thread] recurseSse() in vectors eight-lane vectors (1 or 2), for processors with AVX2. */
void recurseAvx2 (WideState& s, WideChunk& c, int vectors, bool everyOutput, int n) noexcept;
} // namespace satfilter
#endif

#include "engine/graph/Buffers.h"

#include <cstdlib>
#include <cstring>

void* allocAligned (size_t bytes) noexcept
{
    void* block = nullptr;
    // Cache-line alignment: a block's wide loads and stores never straddle two lines.
    if (posix_memalign (&block, 64, bytes == 0 ? 64 : bytes) != 0)
        return nullptr;
    return block;
}

void freeAligned (void* block) noexcept { std::free (block); }

void copyBuffer (void* dst, const void* src, size_t bytes) noexcept { std::memcpy (dst, src, bytes); }

void fillBuffer (float* dst, float value, int count) noexcept
{
    // Unrolled so that the compiler emits wide stores for the bulk of the buffer.
    int i = 0;
    for (; i + 16 <= count; i += 16)
        for (int k = 0; k < 16; ++k)
            dst[i + k] = value;
    for (; i < count; ++i)
        dst[i] = value;
}

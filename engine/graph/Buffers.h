#pragma once

#include <cstddef>

/** Samples in every port buffer and the longest sub-block the engine processes. */
constexpr int portBufferSize = 256;

/** 64-byte (cache-line) aligned block from the system's aligned allocation, or null on failure. */
void* allocAligned (size_t bytes) noexcept;

/** Frees a block from allocAligned; null is ignored. */
void freeAligned (void* block) noexcept;

/** [audio thread] Plain copy of bytes bytes. */
void copyBuffer (void* dst, const void* src, size_t bytes) noexcept;

/** [audio thread] Writes value into count floats. */
void fillBuffer (float* dst, float value, int count) noexcept;

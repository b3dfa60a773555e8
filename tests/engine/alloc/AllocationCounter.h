#pragma once

#include <atomic>
#include <cstddef>

/** Counts every allocation in a test executable that links the allocation_counter target: each
    form of the global operator new, and malloc, calloc, realloc, posix_memalign, aligned_alloc,
    memalign and valloc called from the executable's code and static libraries (see
    AllocationCounter.cpp). A test can so prove that a stretch of code allocates nothing. */
namespace allocation_counter
{
extern std::atomic<long> count;

/** Allocations made while f runs. */
template <typename Function>
long countDuring (Function&& f)
{
    const long before = count.load();
    f();
    return count.load() - before;
}
} // namespace allocation_counter

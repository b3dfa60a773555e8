/*
 * Replaces the global allocation functions so that every allocation goes through malloc and, while
 * the calling thread is counting, adds one to a per-thread tally; start resets that tally and stop
 * ends counting and returns it.
 */
#include "bench/core/util/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// thread_local, so each thread counts only its own allocations.
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    // Zero bytes are requested as one, so a zero-size new does not throw just because malloc may
    // return null for 0.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace allocationcounter
{
void start() noexcept
{
    allocations = 0;
    counting = true;
}

long stop() noexcept
{
    counting = false;
    return allocations;
}
} // namespace allocationcounter

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn a thrown bad_alloc into a null return.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

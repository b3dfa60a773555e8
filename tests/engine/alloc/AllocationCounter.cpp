#include "tests/engine/alloc/AllocationCounter.h"

#include <cstdlib>
#include <new>

std::atomic<long> allocation_counter::count { 0 };

void* operator new (std::size_t size)
{
    allocation_counter::count.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }

void operator delete (void* p) noexcept { std::free (p); }

void operator delete[] (void* p) noexcept { std::free (p); }

void operator delete (void* p, std::size_t) noexcept { std::free (p); }

void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

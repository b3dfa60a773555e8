#include "tests/engine/alloc/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// Two kinds of allocation are counted, each in the way that holds both in a plain build and
// under AddressSanitizer:
//
// - C++: every global operator new and delete is replaced below (plain, array, nothrow,
//   over-aligned and sized forms), so no form falls through to the library's uncounted one.
//   They allocate with the C functions and release with free(), so whatever allocator lies
//   underneath (glibc's, or the sanitizer's) sees matching malloc/free pairs and never an
//   operator delete for memory that it did not hand out through operator new.
//
// - C: malloc and its relatives are wrapped at link time (ld --wrap, set by the
//   allocation_counter target): every call from the executable's own objects and static
//   libraries (engine, processor, JUCE) reaches the __wrap_ function here, which counts and
//   calls __real_, the actual function. Defining malloc itself would also catch calls made
//   inside shared libraries, but it replaces the sanitizer's interceptors (it then misses
//   every allocation, and frees what it did not allocate) and needs glibc-internal entry
//   points to forward to; wrapping behaves the same in both builds. The audio-thread code
//   is all linked statically, so what it allocates is seen.

std::atomic<long> allocation_counter::count { 0 };

// The linker's names for the wrapped functions: __real_X is the original, __wrap_X replaces it.
extern "C"
{
    void* __real_malloc (std::size_t size);
    void* __real_calloc (std::size_t n, std::size_t size);
    void* __real_realloc (void* p, std::size_t size);
    int __real_posix_memalign (void** result, std::size_t alignment, std::size_t size);
    void* __real_aligned_alloc (std::size_t alignment, std::size_t size);
    void* __real_memalign (std::size_t alignment, std::size_t size);
    void* __real_valloc (std::size_t size);
}

namespace
{
void countOne() noexcept { allocation_counter::count.fetch_add (1, std::memory_order_relaxed); }

void* tryAllocate (std::size_t size, std::size_t alignment) noexcept
{
    if (size == 0)
        size = 1;
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return __real_malloc (size);

    void* p = nullptr;
    return __real_posix_memalign (&p, std::max (alignment, sizeof (void*)), size) == 0 ? p : nullptr;
}

void* allocateOrThrow (std::size_t size, std::size_t alignment)
{
    countOne();
    for (;;)
    {
        if (void* p = tryAllocate (size, alignment))
            return p;
        auto* handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* allocateOrNull (std::size_t size, std::size_t alignment) noexcept
{
    try
    {
        return allocateOrThrow (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

std::size_t plain() noexcept { return __STDCPP_DEFAULT_NEW_ALIGNMENT__; }

std::size_t aligned (std::align_val_t alignment) noexcept { return static_cast<std::size_t> (alignment); }
} // namespace

//==============================================================================
extern "C"
{
    void* __wrap_malloc (std::size_t size)
    {
        countOne();
        return __real_malloc (size);
    }

    void* __wrap_calloc (std::size_t n, std::size_t size)
    {
        countOne();
        return __real_calloc (n, size);
    }

    void* __wrap_realloc (void* p, std::size_t size)
    {
        countOne();
        return __real_realloc (p, size);
    }

    int __wrap_posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        countOne();
        return __real_posix_memalign (result, alignment, size);
    }

    void* __wrap_aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countOne();
        return __real_aligned_alloc (alignment, size);
    }

    void* __wrap_memalign (std::size_t alignment, std::size_t size)
    {
        countOne();
        return __real_memalign (alignment, size);
    }

    void* __wrap_valloc (std::size_t size)
    {
        countOne();
        return __real_valloc (size);
    }
}

//==============================================================================
void* operator new (std::size_t size) { return allocateOrThrow (size, plain()); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size, plain()); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, plain()); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, plain()); }

void* operator new (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, aligned (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, aligned (a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, aligned (a));
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, aligned (a));
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

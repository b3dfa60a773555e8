/*
 * Checks that the counter sees each way a test might allocate. Each entry of a table of named
 * lambdas allocates once and frees, and countDuring must report exactly 1 for it. Separate tests
 * check that a realloc which grows a block counts once, and that the over-aligned operator new
 * forms return addresses on the boundary they were asked for. Every pointer is written into a
 * volatile sink, so the optimiser cannot drop an allocation whose result is never read.
 */
#include "tests/engine/alloc/AllocationCounter.h"
#include "engine/graph/Buffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
// Every pointer passes through here, so the compiler can drop no allocation as unused.
void* volatile sink = nullptr;

void keep (void* p) noexcept { sink = p; }

// When 64 exceeds __STDCPP_DEFAULT_NEW_ALIGNMENT__, new Wide and new Wide[] resolve to the
// align_val_t overloads, so these cases cover the aligned forms.
struct alignas (64) Wide
{
    float values[16];
};

struct Case
{
    const char* name;
    // A captureless lambda converts to this plain function pointer, which is why the table entries
    // capture nothing.
    void (*allocateAndFree)();
};

const Case cases[] = {
    { "malloc",
      [] {
          void* p = std::malloc (24);
          keep (p);
          std::free (p);
      } },
    { "calloc",
      [] {
          void* p = std::calloc (3, 8);
          keep (p);
          std::free (p);
      } },
    { "realloc of nothing",
      [] {
          // realloc of a null pointer acts as malloc but passes only through the realloc wrapper,
          // so it still counts once rather than twice.
          void* p = std::realloc (nullptr, 24);
          keep (p);
          std::free (p);
      } },
    { "posix_memalign",
      [] {
          void* p = nullptr;
          // On failure p stays nullptr, and the free below is then given a null pointer.
          if (posix_memalign (&p, 64, 256) == 0)
              keep (p);
          std::free (p);
      } },
    { "aligned_alloc",
      [] {
          void* p = std::aligned_alloc (64, 256);
          keep (p);
          std::free (p);
      } },
    { "memalign",
      [] {
          void* p = memalign (64, 256);
          keep (p);
          std::free (p);
      } },
    { "the engine's aligned buffers",
      [] {
          // The case expects the engine's aligned allocate and free pair to count as exactly one
          // allocation.
          void* p = allocAligned (1024);
          keep (p);
          freeAligned (p);
      } },
    { "new",
      [] {
          auto* p = new int (3);
          keep (p);
          delete p;
      } },
    { "new[]",
      [] {
          auto* p = new int[8];
          keep (p);
          delete[] p;
      } },
    { "nothrow new",
      [] {
          auto* p = new (std::nothrow) int (3);
          keep (p);
          delete p;
      } },
    { "nothrow new[]",
      [] {
          auto* p = new (std::nothrow) int[8];
          keep (p);
          delete[] p;
      } },
    { "aligned new",
      [] {
          auto* p = new Wide();
          keep (p);
          delete p;
      } },
    { "aligned new[]",
      [] {
          auto* p = new Wide[2];
          keep (p);
          delete[] p;
      } },
    { "aligned nothrow new",
      [] {
          auto* p = new (std::nothrow) Wide();
          keep (p);
          delete p;
      } },
    { "operator new called directly, aligned",
      [] {
          // A 128-byte alignment is passed by hand, so the request goes through the posix_memalign
          // branch of the counted allocator.
          void* p = ::operator new (100, std::align_val_t { 128 });
          keep (p);
          ::operator delete (p, std::align_val_t { 128 });
      } },
};
} // namespace

TEST (AllocationCounter, SeesEveryWayOfAllocating)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // SCOPED_TRACE adds the case name to any failure, because all cases share this single
        // EXPECT.
        EXPECT_EQ (allocation_counter::countDuring (c.allocateAndFree), 1);
    }
}

TEST (AllocationCounter, SeesAReallocThatMovesABlock)
{
    void* p = std::malloc (16);
    keep (p);
    const long counted = allocation_counter::countDuring ([&p] {
        // Growing 16 bytes to 1 << 20 = 1048576 makes the block likely to move, and the realloc
        // must still count once, not once per internal allocate and copy.
        p = std::realloc (p, 1 << 20);
        keep (p);
    });
    // Only the realloc is inside countDuring; the initial malloc and this free are outside it.
    std::free (p);
    EXPECT_EQ (counted, 1);
}

TEST (AllocationCounter, AlignedAllocationsHonourTheirAlignment)
{
    auto* wide = new Wide[3];
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (wide) % alignof (Wide), 0u);
    delete[] wide;

    // 256 is well above the default new alignment, so this exercises the nothrow aligned path and
    // checks the address modulo 256.
    void* p = ::operator new (100, std::align_val_t { 256 }, std::nothrow);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (p) % 256, 0u);
    ::operator delete (p, std::align_val_t { 256 }, std::nothrow);
}

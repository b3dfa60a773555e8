#pragma once

#include <atomic>
#include <cstddef>

/** Counts every global operator new in this test executable (the replacement lives in
    AllocationCounter.cpp), so a test can prove that a stretch of code allocates nothing. */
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

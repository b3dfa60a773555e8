#pragma once

/**
    Counts the heap allocations made by one thread while it is counting. The benchmark binary
    replaces the global allocation functions to do so; other threads are not counted.
*/
namespace allocationcounter
{
/** Starts counting on the calling thread, from 0. */
void start() noexcept;
/** Stops counting on the calling thread and returns the number of allocations since start. */
long stop() noexcept;
} // namespace allocationcounter

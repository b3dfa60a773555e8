#pragma once

#include <atomic>
#include <cstdint>

/**
    Positions of a multi-writer, single-reader ring. Positions count items since construction and
    only grow; position p lives in slot p modulo the capacity. They are 64-bit so that they never
    wrap: at a billion items a second that would take centuries.

    Writers reserve a run of positions, fill the slots, then commit. Commits become visible to the
    reader strictly in reservation order, without gaps: a writer that reserved later waits for every
    earlier one to commit.
*/
class FifoIndex
{
public:
    using Position = std::int64_t;

    explicit FifoIndex (int capacity) noexcept;

    /** First of n consecutive reserved positions, or -1 when fewer than n are free. Any thread. */
    Position tryReserve (int n) noexcept;
    /** Publishes the n positions that begin at start; returns once they are published. Any thread. */
    void commit (Position start, int n) noexcept;

    /** [audio thread] True when nothing committed is left to read. */
    bool isEmpty() const noexcept { return committed.load() < read.load(); }
    /** [audio thread] The next position the reader will take. */
    Position readPosition() const noexcept { return read.load(); }
    /** [audio thread] The last committed position; positions up to it may be read. */
    Position committedPosition() const noexcept { return committed.load(); }
    /** [audio thread] Hands n read slots back to the writers. */
    void advanceRead (int n) noexcept { read.fetch_add (n); }

    int getCapacity() const noexcept { return capacity; }

private:
    const int capacity;
    // Each position on its own cache line: writers hammer reserved and committed, the reader read.
    alignas (64) std::atomic<Position> read { 0 };
    alignas (64) std::atomic<Position> committed { -1 };
    alignas (64) std::atomic<Position> reserved { 0 };
};

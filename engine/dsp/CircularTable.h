#pragma once

#include <memory>

/** A small table of floats read at a real-valued position that wraps around the table. */
class CircularTable
{
public:
    /** [not audio thread] size := n, n zeroed entries, last position 0. */
    void allocate (int n);

    void set (int i, float v) noexcept { table[static_cast<size_t> (i)] = v; }
    float get (int i) const noexcept { return table[static_cast<size_t> (i)]; }
    int getSize() const noexcept { return size; }

    /** [audio thread] The entry nearest to x (x not negative; halves round up), wrapping. */
    float lookupNearest (float x) noexcept;

    /** [audio thread] Linear interpolation between the entries around x, wrapping. */
    float lookupInterpolated (float x) noexcept;

    /** The position of the last lookup. */
    float getLastPosition() const noexcept { return lastPosition; }

private:
    int size = 0;
    std::unique_ptr<float[]> table;
    float lastPosition = 0.0f;
};

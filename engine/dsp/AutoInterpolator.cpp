/*
 * Implements the two-phase delay line. restartFilling binds the six strategy slots to guarded
 * reads and filling writes. becomeFull, reached when the write index first wraps, rebinds them to
 * direct reads and ring writes. The interpolator reads the same buffers that setBuffers hands
 * over, so the writes here are what it interpolates. lastWritten marks the newest filled slot for
 * the guards. Only the Interpolator4 instantiation is compiled here.
 */
#include "engine/dsp/AutoInterpolator.h"

#include <initializer_list>

template <typename Interp>
AutoInterpolator<Interp>::AutoInterpolator() noexcept
{
    // Binding the slots at construction means the strategy calls never go through null member
    // pointers.
    restartFilling();
}

template <typename Interp>
void AutoInterpolator<Interp>::setBuffers (int numSlots, float* leftBuffer, float* rightBuffer) noexcept
{
    writeIndex = 0;
    lastWritten = 0;
    capacity = numSlots;
    left = leftBuffer;
    right = rightBuffer;
    // A new buffer always starts in the filling phase, even when the previous one was full.
    restartFilling();
    // The interpolator gets the same capacity and pointers, so it reads exactly what the writes
    // store.
    interpolator.setTable (capacity, left, right);
}

template <typename Interp>
void AutoInterpolator<Interp>::clear() noexcept
{
    writeIndex = 0;
    lastWritten = 0;
    restartFilling();

    // A wrapped read in [0, 1) takes its y-1 from the last slot, so both ends must be silent.
    for (float* buffer : { left, right })
    {
        if (buffer == nullptr)
            continue;
        // With capacity 10, slots 0 to 3 and 6 to 9 are zeroed; the checks against capacity and i
        // >= 1 keep small buffers in range. The middle keeps its old samples, which the filling
        // writes clear four ahead of themselves.
        for (int i = 0; i < 4 && i < capacity; ++i)
            buffer[i] = 0.0f;
        for (int i = capacity - 1; i >= capacity - 4 && i >= 1; --i)
            buffer[i] = 0.0f;
    }
}

template <typename Interp>
void AutoInterpolator<Interp>::restartFilling() noexcept
{
    readWrappedSlot = &AutoInterpolator::guardedReadWrapped;
    readSlot = &AutoInterpolator::guardedRead;
    readStereoWrappedSlot = &AutoInterpolator::guardedReadStereoWrapped;
    readStereoSlot = &AutoInterpolator::guardedReadStereo;
    writeSlot = &AutoInterpolator::fillingWrite;
    writeStereoSlot = &AutoInterpolator::fillingWriteStereo;
}

template <typename Interp>
void AutoInterpolator<Interp>::becomeFull() noexcept
{
    // From here on no call tests the phase, until restartFilling runs through clear or setBuffers.
    readWrappedSlot = &AutoInterpolator::directReadWrapped;
    readSlot = &AutoInterpolator::directRead;
    readStereoWrappedSlot = &AutoInterpolator::directReadStereoWrapped;
    readStereoSlot = &AutoInterpolator::directReadStereo;
    writeSlot = &AutoInterpolator::ringWrite;
    writeStereoSlot = &AutoInterpolator::ringWriteStereo;
}

// The guard compares the position strictly with the slot written last: a read needs the samples
// at i and i + 1 both written. A position that is not a number fails the test and reads 0.
template <typename Interp>
float AutoInterpolator<Interp>::guardedReadWrapped (float x) noexcept
{
    // After writes to slots 0 to 5, lastWritten is 5: x = 4.7 reads, while x = 5.0 gives 0.
    return x < static_cast<float> (lastWritten) ? interpolator.readWrapped (x) : 0.0f;
}

template <typename Interp>
float AutoInterpolator<Interp>::guardedRead (float x) noexcept
{
    return x < static_cast<float> (lastWritten) ? interpolator.read (x) : 0.0f;
}

template <typename Interp>
void AutoInterpolator<Interp>::guardedReadStereoWrapped (float x, float& l, float& r) noexcept
{
    if (x < static_cast<float> (lastWritten))
        interpolator.readStereoWrapped (x, l, r);
    else
        l = r = 0.0f;
}

template <typename Interp>
void AutoInterpolator<Interp>::guardedReadStereo (float x, float& l, float& r) noexcept
{
    if (x < static_cast<float> (lastWritten))
        interpolator.readStereo (x, l, r);
    else
        l = r = 0.0f;
}

template <typename Interp>
float AutoInterpolator<Interp>::directReadWrapped (float x) noexcept
{
    return interpolator.readWrapped (x);
}

template <typename Interp>
float AutoInterpolator<Interp>::directRead (float x) noexcept
{
    return interpolator.read (x);
}

template <typename Interp>
void AutoInterpolator<Interp>::directReadStereoWrapped (float x, float& l, float& r) noexcept
{
    interpolator.readStereoWrapped (x, l, r);
}

template <typename Interp>
void AutoInterpolator<Interp>::directReadStereo (float x, float& l, float& r) noexcept
{
    interpolator.readStereo (x, l, r);
}

// Clearing the slot four ahead keeps the invariant of the filling phase: every slot from
// lastWritten + 1 to lastWritten + 4 that exists holds 0.
template <typename Interp>
void AutoInterpolator<Interp>::fillingWrite (float v) noexcept
{
    left[writeIndex] = v;
    if (writeIndex + 4 < capacity)
        left[writeIndex + 4] = 0.0f;
    lastWritten = writeIndex;
    // With capacity 8, the write at index 7 sets lastWritten to 7, moves the index to 8, switches
    // to the full phase and wraps the index to 0.
    if (++writeIndex >= capacity)
    {
        becomeFull();
        writeIndex -= capacity;
    }
}

template <typename Interp>
void AutoInterpolator<Interp>::fillingWriteStereo (float l, float r) noexcept
{
    left[writeIndex] = l;
    right[writeIndex] = r;
    // Stereo writes store into the right buffer, so they need a non-null right buffer; mono writes
    // never touch it.
    if (writeIndex + 4 < capacity)
    {
        left[writeIndex + 4] = 0.0f;
        right[writeIndex + 4] = 0.0f;
    }
    lastWritten = writeIndex;
    if (++writeIndex >= capacity)
    {
        becomeFull();
        writeIndex -= capacity;
    }
}

template <typename Interp>
void AutoInterpolator<Interp>::ringWrite (float v) noexcept
{
    // Ring writes leave lastWritten alone, so it keeps capacity - 1 from the last filling write.
    left[writeIndex] = v;
    if (++writeIndex >= capacity)
        writeIndex -= capacity;
}

template <typename Interp>
void AutoInterpolator<Interp>::ringWriteStereo (float l, float r) noexcept
{
    left[writeIndex] = l;
    right[writeIndex] = r;
    if (++writeIndex >= capacity)
        writeIndex -= capacity;
}

// The member definitions live only in this file, so any other interpolator type needs its own
// instantiation here.
template class AutoInterpolator<Interpolator4>;

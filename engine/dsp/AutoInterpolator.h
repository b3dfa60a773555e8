#pragma once

#include "engine/dsp/Interpolator4.h"

/**
    A delay-line buffer written one sample (or one stereo pair) at a time and read at fractional
    positions through an interpolator.

    Until the buffer has been filled once, reads that reach past the last written sample give 0
    and every write clears the slot four places ahead, so reads never meet samples left from
    before the last clear. The write that fills the last slot rebinds the six strategy slots, once,
    to unguarded reads and ring writes: the per-sample calls never test the phase.

    The owner allocates the buffers, hands them over with setBuffers() and frees them. One thread
    uses the object at a time.
*/
template <typename Interp>
class AutoInterpolator
{
public:
    AutoInterpolator() noexcept;

    /** Takes over (not owns) the buffers and restarts filling; right may be null for mono use. */
    void setBuffers (int numSlots, float* leftBuffer, float* rightBuffer) noexcept;

    /** [audio thread] Starts the line over: counters to 0, filling phase, edge slots zeroed. */
    void clear() noexcept;

    /** [audio thread] Binds the six slots to the filling-phase strategies. */
    void restartFilling() noexcept;

    /** [audio thread] The strategy slots. */
    float readWrapped (float x) noexcept { return (this->*readWrappedSlot) (x); }
    float read (float x) noexcept { return (this->*readSlot) (x); }
    void readStereoWrapped (float x, float& l, float& r) noexcept { (this->*readStereoWrappedSlot) (x, l, r); }
    void readStereo (float x, float& l, float& r) noexcept { (this->*readStereoSlot) (x, l, r); }
    void write (float v) noexcept { (this->*writeSlot) (v); }
    void writeStereo (float l, float r) noexcept { (this->*writeStereoSlot) (l, r); }

    /** [audio thread] The reads and the write of a filled line, without the strategy call: only
        valid while isFull(). Owners that check once per block call these per sample. */
#if defined(__GNUC__)
    __attribute__ ((always_inline))
#endif
    void
    readStereoWrappedFilled (float x, float& l, float& r) const noexcept
    {
        interpolator.readStereoWrapped (x, l, r);
    }
    void writeStereoFilled (float l, float r) noexcept
    {
        left[writeIndex] = l;
        right[writeIndex] = r;
        if (++writeIndex >= capacity)
            writeIndex -= capacity;
    }

    /** [audio thread] For owners that write a filled line's buffers themselves, sample after
        sample as writeStereoFilled() would: where the next write goes. Only valid while isFull(). */
    void setWriteIndexFilled (int index) noexcept { writeIndex = index; }

    int getWriteIndex() const noexcept { return writeIndex; }
    int getLastWritten() const noexcept { return lastWritten; }
    int getCapacity() const noexcept { return capacity; }
    /** True once the buffer has been filled and reads are no longer guarded. */
    bool isFull() const noexcept { return writeSlot == &AutoInterpolator::ringWrite; }

private:
    using ReadFn = float (AutoInterpolator::*) (float) noexcept;
    using ReadStereoFn = void (AutoInterpolator::*) (float, float&, float&) noexcept;
    using WriteFn = void (AutoInterpolator::*) (float) noexcept;
    using WriteStereoFn = void (AutoInterpolator::*) (float, float) noexcept;

    float guardedReadWrapped (float x) noexcept;
    float guardedRead (float x) noexcept;
    void guardedReadStereoWrapped (float x, float& l, float& r) noexcept;
    void guardedReadStereo (float x, float& l, float& r) noexcept;
    float directReadWrapped (float x) noexcept;
    float directRead (float x) noexcept;
    void directReadStereoWrapped (float x, float& l, float& r) noexcept;
    void directReadStereo (float x, float& l, float& r) noexcept;
    void fillingWrite (float v) noexcept;
    void fillingWriteStereo (float l, float r) noexcept;
    void ringWrite (float v) noexcept;
    void ringWriteStereo (float l, float r) noexcept;
    void becomeFull() noexcept;

    Interp interpolator;
    int writeIndex = 0;
    int lastWritten = 0;
    int capacity = 0;
    float* left = nullptr;
    float* right = nullptr;
    ReadFn readWrappedSlot = nullptr;
    ReadFn readSlot = nullptr;
    ReadStereoFn readStereoWrappedSlot = nullptr;
    ReadStereoFn readStereoSlot = nullptr;
    WriteFn writeSlot = nullptr;
    WriteStereoFn writeStereoSlot = nullptr;
};

#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

/**
    Runs handleAsyncCallback on the message thread at the next timer tick after any thread raised
    the pending flag. Any number of triggers between two ticks fold into one call.
*/
class AsyncCallback : public juce::Timer
{
public:
    /** [message thread] Starts the timer; an interval of 0 or less becomes 1 ms. */
    explicit AsyncCallback (int intervalMs);
    ~AsyncCallback() override;

    /** Raises the pending flag. Any thread, the audio thread included: no lock, no allocation. */
    void trigger() noexcept { pending.store (1, std::memory_order_seq_cst); }

    /** [message thread] Takes the pending flag and runs the handler when it was raised. May be
        called directly to deliver a pending notification before the next tick. */
    void timerCallback() override;

    /** True while a trigger waits for the next tick. Any thread. */
    bool isPending() const noexcept { return pending.load() != 0; }

protected:
    /** [message thread] */
    virtual void handleAsyncCallback() = 0;

private:
    std::atomic<std::uint8_t> pending { 0 };
};

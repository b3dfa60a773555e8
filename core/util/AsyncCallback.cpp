#include "core/util/AsyncCallback.h"

AsyncCallback::AsyncCallback (int intervalMs) { startTimer (intervalMs > 0 ? intervalMs : 1); }

AsyncCallback::~AsyncCallback() { stopTimer(); }

void AsyncCallback::timerCallback()
{
    // A trigger that arrives while the handler runs raises the flag again for the next tick.
    if (pending.exchange (0, std::memory_order_seq_cst) == 1)
        handleAsyncCallback();
}

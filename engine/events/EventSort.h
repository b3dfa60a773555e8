#pragma once

#include "engine/events/EngineEvent.h"

/** [audio thread] Sorts [first, last) by time, stably and in place: events of equal time keep
    their list order. Never allocates, locks or throws; O(n log n). Lists of 8 events or more
    use a 512-event scratch cache on the calling thread's stack, about 27 KB. */
void sortEvents (EngineEvent* first, EngineEvent* last) noexcept;

#pragma once

#include "engine/events/EngineEvent.h"

/** [audio thread] Sorts [first, last) by time, stably and in place; allocates nothing. */
void sortEvents (EngineEvent* first, EngineEvent* last) noexcept;

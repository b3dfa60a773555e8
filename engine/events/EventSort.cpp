#include "engine/events/EventSort.h"

void sortEvents (EngineEvent* first, EngineEvent* last) noexcept
{
    // Insertion sort: stable and allocation-free.
    for (auto* i = first + (first == last ? 0 : 1); i < last; ++i)
    {
        const auto e = *i;
        auto* j = i;
        for (; j > first && EngineEvent::isEarlier (e, *(j - 1)); --j)
            *j = *(j - 1);
        *j = e;
    }
}

/*
 * Keeps one handler per index in a map and calls it, when present, with its own index passed back.
 */
#include "core/params/ParameterChangeHandlers.h"

void ParameterChangeHandlers::add (int index, Handler handler) { handlers.emplace (index, std::move (handler)); }

void ParameterChangeHandlers::call (int index, int samplePosition, float dspValue) const
{
    const auto it = handlers.find (index);
    if (it != handlers.end())
        it->second (index, samplePosition, dspValue);
}

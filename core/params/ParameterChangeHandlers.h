#pragma once

#include <functional>
#include <map>

/**
    The processor's value-change functions, one per parameter index. Filled during construction
    and only read afterwards, so call needs no lock.
*/
class ParameterChangeHandlers
{
public:
    using Handler = std::function<void (int index, int samplePosition, float dspValue)>;

    /** An index that already has a function keeps its first one. */
    void add (int index, Handler handler);

    /** Calls the index's function, if any. Runs on the thread that set the parameter, the audio
        thread included: one lookup, no allocation. */
    void call (int index, int samplePosition, float dspValue) const;

private:
    std::map<int, Handler> handlers;
};

/*
 * Keeps the last reported value of each parameter. On each update it compares the reader's current
 * values with those, and for every index that moved it notifies the matching entries.
 */
#include "core/params/ParameterMonitor.h"

#include "core/params/ParameterReader.h"
#include "core/util/NumberMath.h"

#include <algorithm>

ParameterMonitor::ParameterMonitor (ParameterReader& readerToPoll)
    : reader (readerToPoll), count (readerToPoll.getNumParameters())
{
    // std::max keeps a negative count from turning into a huge size_t. The count read here is
    // fixed, so parameters added later are never polled.
    lastSeen.reserve (static_cast<size_t> (std::max (count, 0)));
    for (int i = 0; i < count; ++i)
        lastSeen.push_back (reader.getValue (i));
}

void ParameterMonitor::addListener (Listener* listener) { entries.push_back ({ listener, true, {} }); }

void ParameterMonitor::addListener (Listener* listener, int index)
{
    entries.push_back ({ listener, false, { index } });
}

void ParameterMonitor::addListener (Listener* listener, const std::set<int>& indices)
{
    entries.push_back ({ listener, false, indices });
}

void ParameterMonitor::removeListener (Listener* listener)
{
    entries.erase (
        std::remove_if (entries.begin(), entries.end(), [listener] (const Entry& e) { return e.listener == listener; }),
        entries.end());
}

bool ParameterMonitor::update()
{
    bool changed = false;
    for (int i = 0; i < count; ++i)
    {
        const auto v = reader.getValue (i);
        auto& last = lastSeen[static_cast<size_t> (i)];
        // Drifts below the threshold are not stored, so they add up until one is seen.
        if (approximatelyEqual (v, last))
            continue;

        last = v;
        changed = true;
        // Entries are checked in registration order. An entry with all set matches every index,
        // and the others match only the indices they hold.
        for (const auto& e : entries)
            if (e.all || e.indices.count (i) != 0)
                e.listener->parameterValueChanged (i, v);
    }
    return changed;
}

#pragma once

#include <set>
#include <vector>

class ParameterReader;

/**
    Polls every parameter value and tells its listeners which ones moved by 1e-6 or more since
    they were last reported. Message thread only; listeners must not register or unregister while
    update is notifying them.
*/
class ParameterMonitor
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterValueChanged (int index, float normalisedValue) = 0;
    };

    /** Reads the parameter count and every current value; the reader must outlive the monitor. */
    explicit ParameterMonitor (ParameterReader& reader);

    /** Every call adds an entry; a listener added twice is told twice. */
    void addListener (Listener* listener);
    void addListener (Listener* listener, int index);
    void addListener (Listener* listener, const std::set<int>& indices);
    /** Removes every entry of the listener. */
    void removeListener (Listener* listener);

    /** Polls all values and notifies; true when at least one value changed. */
    bool update();

private:
    struct Entry
    {
        Listener* listener;
        bool all;
        std::set<int> indices;
    };

    ParameterReader& reader;
    int count;
    std::vector<float> lastSeen;
    std::vector<Entry> entries;
};

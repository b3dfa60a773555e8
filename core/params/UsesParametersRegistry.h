#pragma once

#include <unordered_map>
#include <vector>

class UsesParameters;

/** Which widgets are bound to each parameter. Message thread only; owns no widget. */
class UsesParametersRegistry
{
public:
    /** Appends the widget to the index's list; no duplicate test. */
    void add (int index, UsesParameters* widget);
    /** Removes the widget's first entry from every index's list; empty lists are dropped. */
    void remove (UsesParameters* widget);
    /** Tells every widget bound to index, in the order they were added. A widget's callback may
        bind and unbind widgets: those unbound meanwhile are not told, those bound meanwhile are
        told from the next change on. */
    void parameterChanged (int index, float normalisedValue);

    /** Number of widgets bound to index. */
    int getNumBound (int index) const;
    /** Number of indices with at least one widget. */
    int getNumIndices() const noexcept { return static_cast<int> (widgets.size()); }

private:
    bool isBound (int index, const UsesParameters* widget) const;

    std::unordered_map<int, std::vector<UsesParameters*>> widgets;
};

/*
 * Collects parameter indices through chained calls, each appending to one vector in call order.
 * Duplicates are kept, and the list is never empty because the constructor takes the first index.
 */
#pragma once

#include <cstddef>
#include <vector>

/** A list of parameter indices built in one expression: IndexList (1) (27) (53). */
class IndexList
{
public:
    explicit IndexList (int first) : indices { first } {}

    IndexList& operator() (int index)
    {
        indices.push_back (index);
        return *this;
    }

    const std::vector<int>& get() const noexcept { return indices; }
    auto begin() const noexcept { return indices.begin(); }
    auto end() const noexcept { return indices.end(); }
    std::size_t size() const noexcept { return indices.size(); }

private:
    std::vector<int> indices;
};

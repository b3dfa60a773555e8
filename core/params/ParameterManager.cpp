/*
 * Collects every parameter name into a vector in index order; a negative count gives an empty
 * list.
 */
#include "core/params/ParameterManager.h"

std::vector<juce::String> getParameterNames (const ParameterManager& manager)
{
    std::vector<juce::String> names;
    const auto count = manager.getNumParameters();
    names.reserve (static_cast<size_t> (std::max (count, 0)));
    for (int i = 0; i < count; ++i)
        names.push_back (manager.getName (i));
    return names;
}

/*
 * On a cache hit, get returns the stored pointer. On a miss, it loads the bytes through
 * SharedResources, decodes them with the subclass's create and stores the result, even a null one.
 */
#include "storage/packages/ResourceHolder.h"

#include "storage/packages/SharedResources.h"

#include <stdexcept>

template <typename T>
T* ResourceHolder<T>::get (const juce::String& path)
{
    const juce::ScopedLock sl (lock);

    if (const auto found = cache.find (path); found != cache.end())
        return found->second.get();

    auto* shared = SharedResources::create();

    if (shared == nullptr)
        throw std::runtime_error ("Could not find file " + path.toStdString());

    const auto resource = shared->getResource (path);
    auto object = create (resource.data, resource.size);
    auto* result = object.get();
    cache[path] = std::move (object);
    return result;
}

// get is defined only in this file, so these three types are the only ones the holders can use.
template class ResourceHolder<juce::String>;
template class ResourceHolder<juce::Image>;
template class ResourceHolder<juce::DrawableComposite>;

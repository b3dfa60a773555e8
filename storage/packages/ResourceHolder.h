#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

/** A cache of objects made from packaged resources, keyed by resource path (compared with case).
    Each path is loaded and decoded once; the objects stay until the holder is deleted at shut-down.
    Any thread may ask; the holder's lock is held for the whole lookup, loading included. */
template <typename T>
class ResourceHolder
{
public:
    virtual ~ResourceHolder() = default;

    /** The cached object for the path, owned by the cache; null when its bytes could not be decoded
        (an earlier failure is not retried). Throws std::runtime_error "Could not find file ..." when
        the path names no resource, and then caches nothing. */
    T* get (const juce::String& path);

protected:
    /** Makes the object from the resource's bytes; may return null. */
    virtual std::unique_ptr<T> create (const void* data, size_t size) = 0;

    juce::CriticalSection lock;

private:
    struct PathOrder
    {
        bool operator() (const juce::String& a, const juce::String& b) const { return a.compare (b) < 0; }
    };

    std::map<juce::String, std::unique_ptr<T>, PathOrder> cache;
};

extern template class ResourceHolder<juce::String>;
extern template class ResourceHolder<juce::Image>;
extern template class ResourceHolder<juce::DrawableComposite>;

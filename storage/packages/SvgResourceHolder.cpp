/*
 * Parses packaged SVG bytes into drawables for the holder's cache and hands out owned copies.
 */
#include "storage/packages/SvgResourceHolder.h"

#include <stdexcept>

JUCE_IMPLEMENT_SINGLETON (SvgResourceHolder)

SvgResourceHolder::~SvgResourceHolder() { clearSingletonInstance(); }

std::unique_ptr<juce::Drawable> SvgResourceHolder::getCopy (const juce::String& path)
{
    // The lock is held across get and the copy. JUCE's re-entrant CriticalSection lets get lock it
    // again.
    const juce::ScopedLock sl (lock);
    auto* drawable = get (path);

    if (drawable == nullptr)
        throw std::runtime_error ("The icon " + path.toStdString() + " could not be read; it is not an SVG document.");

    return drawable->createCopy();
}

std::unique_ptr<juce::DrawableComposite> SvgResourceHolder::create (const void* data, size_t size)
{
    auto drawable = juce::Drawable::createFromImageData (data, size);

    // Only a DrawableComposite is kept, and release comes before rewrapping so only one owner
    // deletes it. Any other result is deleted along with drawable, and null is returned.
    if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get()))
    {
        drawable.release();
        return std::unique_ptr<juce::DrawableComposite> (composite);
    }

    return {};
}

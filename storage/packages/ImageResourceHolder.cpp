/*
 * Decodes packaged image bytes with JUCE's format detection; the holder caches each result by
 * path.
 */
#include "storage/packages/ImageResourceHolder.h"

JUCE_IMPLEMENT_SINGLETON (ImageResourceHolder)

ImageResourceHolder::~ImageResourceHolder() { clearSingletonInstance(); }

std::unique_ptr<juce::Image> ImageResourceHolder::create (const void* data, size_t size)
{
    return std::make_unique<juce::Image> (juce::ImageFileFormat::loadFrom (data, size));
}

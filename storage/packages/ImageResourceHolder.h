#pragma once

#include "storage/packages/ResourceHolder.h"

/** Packaged PNG images; bytes of an unknown format give an invalid image. */
class ImageResourceHolder : public ResourceHolder<juce::Image>, public juce::DeletedAtShutdown
{
public:
    ImageResourceHolder() = default;
    ~ImageResourceHolder() override;

    JUCE_DECLARE_SINGLETON (ImageResourceHolder, false)

protected:
    std::unique_ptr<juce::Image> create (const void* data, size_t size) override;
};

#pragma once

#include "storage/packages/ResourceHolder.h"

/** Packaged SVG icons parsed into drawables. Callers that recolour or move an icon take a copy. */
class SvgResourceHolder : public ResourceHolder<juce::DrawableComposite>, public juce::DeletedAtShutdown
{
public:
    SvgResourceHolder() = default;
    ~SvgResourceHolder() override;

    /** The cached drawable, owned by the cache; null when the bytes are not an SVG document. */
    juce::DrawableComposite* getSvgDrawable (const juce::String& path) { return get (path); }

    /** A copy owned by the caller. Throws std::runtime_error when the path names no resource or
        its bytes are not an SVG document, so callers never receive a null icon. */
    std::unique_ptr<juce::Drawable> getCopy (const juce::String& path);

    JUCE_DECLARE_SINGLETON (SvgResourceHolder, false)

protected:
    std::unique_ptr<juce::DrawableComposite> create (const void* data, size_t size) override;
};

/*
 * Fetches a copy of a packaged SVG from the SvgResourceHolder singleton and fills named groups of
 * that copy through applyToGroup, one FillGroupAction per group. The result of applyToGroup is
 * ignored, so a missing group just leaves the copy as it was.
 */
#include "toolkit/svg/IconLoader.h"

#include "storage/packages/SvgResourceHolder.h"
#include "toolkit/svg/DrawableSearch.h"

namespace gfx
{
namespace
{
std::unique_ptr<juce::Drawable> copyOf (const juce::String& path)
{
    auto* holder = SvgResourceHolder::getInstance();

    // A missing holder is reported as an exception that names the path.
    if (holder == nullptr)
        throw std::runtime_error ("Could not find file " + path.toStdString());

    return holder->getCopy (path);
}
} // namespace

std::unique_ptr<juce::Drawable> loadIcon (const juce::String& path, juce::Colour colour)
{
    auto copy = copyOf (path);
    FillGroupAction fill (colour);
    applyToGroup (copy.get(), "icon", fill);
    return copy;
}

std::unique_ptr<juce::Drawable> loadSvg (const juce::String& path,
                                         const std::vector<std::pair<juce::String, juce::Colour>>& groupColours)
{
    auto copy = copyOf (path);

    for (const auto& [id, colour] : groupColours)
    {
        FillGroupAction fill (colour);
        applyToGroup (copy.get(), id, fill);
    }

    return copy;
}
} // namespace gfx

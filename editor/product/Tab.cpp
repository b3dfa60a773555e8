#include "editor/product/Tab.h"

namespace
{
constexpr float cornerSize = 6.0f;
/** The control points of a corner curve sit at this share of its size, close to a quarter circle. */
constexpr float cornerControl = 0.45f;
/** The caption slopes down over this width either side of the tab width. */
constexpr float slopeHalfWidth = 25.0f;
constexpr float slopeHandle = 8.333333f;

const juce::Colour headerColour { 0xff292b30 };
const juce::Colour bodyColour { 0xff24252f };
} // namespace

Tab::Tab (float tabWidthToUse) : tabWidth (tabWidthToUse) { setInterceptsMouseClicks (false, true); }

Tab::~Tab() { deleteAllChildren(); }

void Tab::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const float t = tabWidth;

    // Panels smaller than two corners shrink the corner so that it still fits.
    const bool narrow = w * 0.5f < cornerSize;
    const float g = narrow ? w * 0.5f : cornerSize;
    const float gc = narrow ? g * cornerControl : cornerSize * cornerControl;
    const bool low = h * 0.5f < cornerSize;
    const float l = low ? h * 0.5f : cornerSize;
    const float lc = low ? l * cornerControl : cornerSize * cornerControl;

    headerPath.clear();
    headerPath.startNewSubPath (0.0f, l);
    headerPath.cubicTo (0.0f, lc, gc, 0.0f, g, 0.0f);
    headerPath.lineTo (t - slopeHalfWidth, 0.0f);
    headerPath.cubicTo (t - slopeHalfWidth + slopeHandle, 0.0f, t - slopeHandle, 6.5f, t, 13.0f);
    headerPath.cubicTo (t + slopeHandle, 19.5f, t + slopeHalfWidth - slopeHandle, captionHeight, t + slopeHalfWidth,
                        captionHeight);
    // Reaches a little into the body so that no seam shows between caption and body.
    headerPath.lineTo (t + slopeHalfWidth, 30.0f);
    headerPath.lineTo (0.0f, captionHeight);
    headerPath.closeSubPath();

    // Square at the top-left, where the body joins the caption.
    bodyPath.clear();
    bodyPath.addRoundedRectangle (0.0f, captionHeight, w, h - captionHeight, cornerSize, cornerSize, false, true, true,
                                  true);

    const float bodyHeight = h - captionHeight;
    shadePath.clear();
    shadePath.startNewSubPath (0.0f, captionHeight + bodyHeight * 0.2f);
    shadePath.quadraticTo (0.375f * w, 0.625f * h, w, h - bodyHeight * 0.2f);
    shadePath.lineTo (w, h);
    shadePath.lineTo (0.0f, h);
    shadePath.closeSubPath();
}

void Tab::paint (juce::Graphics& g)
{
    g.setColour (headerColour);
    g.fillPath (headerPath);

    g.setColour (bodyColour.darker (0.09f));
    g.fillPath (bodyPath);

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (bodyPath);
    g.setColour (bodyColour);
    g.fillPath (shadePath);
}

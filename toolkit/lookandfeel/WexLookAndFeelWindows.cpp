/*
 * Paints document window title bars, table headers and call-out box backgrounds, and draws nothing
 * for stretchable layout resizer bars. A title bar gets a vertical gradient, then its icon and
 * name are fitted into the given title space, either left-aligned or centred on the window. A
 * header column paints a hover or pressed shade, three border lines, an optional sort arrow and
 * its name, choosing what fits its width. The call-out shadow is rendered once into the caller's
 * cached image and reused while that image stays non-null.
 */
#include "storage/packages/FontHolder.h"
#include "toolkit/lookandfeel/PaintGuard.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

void WexLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                 bool drawTitleTextOnLeft)
{
    if (! canPaint (g, w, h))
        return;

    const auto isActive = window.isActiveWindow();
    const auto background = window.getBackgroundColour();

    // Shades from the background at the top to a contrasting tone at the bottom; the contrast is
    // stronger for the active window.
    g.setGradientFill (juce::ColourGradient::vertical (
        background, 0.0f, background.contrasting (isActive ? 0.15f : 0.05f), static_cast<float> (h)));
    g.fillRect (window.getLocalBounds());

    // A bold font at 65% of the bar height: a 30-high bar gets 19.5.
    juce::Font font (static_cast<float> (h) * 0.65f, juce::Font::bold);
    g.setFont (font);

    auto textWidth = font.getStringWidth (window.getName());

    // An image without height cannot be scaled to the title's height; it is left out.
    const auto hasIcon = icon != nullptr && icon->getHeight() > 0;
    const auto iconHeight = hasIcon ? static_cast<int> (font.getHeight()) : 0;
    // The icon is scaled to the font height, with 4 units of gap after it. A 32 by 16 icon with
    // iconHeight 19 gives 32 * 19 / 16 = 38, plus 4, so 42. The division is integer.
    const auto iconWidth = hasIcon ? icon->getWidth() * iconHeight / icon->getHeight() + 4 : 0;

    // The text and icon together are limited to the title space.
    textWidth = juce::jmin (titleSpaceW, textWidth + iconWidth);
    // Centred text is centred on the whole window, but never starts left of the title space. The
    // next check pulls it back if it would run past the right end. With w 400, titleSpaceX 30,
    // titleSpaceW 300 and textWidth 120, textX is 140 and the text ends at 260, inside 330.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textWidth) / 2);

    if (textX + textWidth > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textWidth;

    if (hasIcon)
    {
        // The icon of an inactive window is drawn at 0.6 opacity. The later setColour replaces
        // this, so the text is not affected.
        g.setOpacity (isActive ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconHeight) / 2, iconWidth, iconHeight, juce::RectanglePlacement::centred,
                           false);
        // The name starts after the icon, in whatever width is left.
        textX += iconWidth;
        textWidth -= iconWidth;
    }

    // A text colour set on the window or on this look-and-feel wins. Otherwise the text contrasts
    // with the background, more strongly when the window is active.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId) ||
        isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (background.contrasting (isActive ? 0.7f : 0.4f));

    // A name that does not fit is shortened with an ellipsis.
    g.drawText (window.getName(), textX, 0, textWidth, h, juce::Justification::centredLeft, true);
}

// The body is empty, so resizer bars are not painted at all.
void WexLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics&, int, int, bool, bool, bool) {}

void WexLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    if (! canPaint (g, header.getWidth(), header.getHeight()))
        return;

    // The header strip is a darkened version of the column colour, so any area not covered by
    // columns stays darker.
    g.setColour (theme::colour (1).darker (0.2f));
    g.fillRect (header.getLocalBounds());
}

void WexLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&,
                                            const juce::String& columnName, int, int width, int height,
                                            bool isMouseOver, bool isMouseDown, int columnFlags)
{
    if (! canPaint (g, width, height))
        return;

    auto background = theme::colour (1);

    // Pressing brightens a column by 0.08 and hovering alone by 0.04.
    if (isMouseDown)
        background = background.brighter (0.08f);
    else if (isMouseOver)
        background = background.brighter (0.04f);

    g.setColour (background);
    g.fillRect (0, 0, width, height);

    // Lines along the top, bottom and right edge; the left edge relies on the previous column's
    // right line.
    g.setColour (juce::Colour (0xff101010));
    g.fillRect (0, 0, width, 1);
    g.fillRect (0, height - 1, width, 1);
    g.fillRect (width - 1, 0, 1, height);

    g.setColour (theme::colour (5));

    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    // The arrow is 10 units shorter than the column and has no height in columns 10 units high or
    // less, so it is skipped there.
    const auto arrowHeight = juce::jmax (0, height - 10);
    juce::Rectangle<int> textArea;

    if (forwards || backwards)
    {
        juce::Path arrow;
        // A unit triangle whose apex points up for forward sorting and down for backward sorting;
        // it is scaled into arrowArea below.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);

        juce::Rectangle<int> arrowArea;

        // Columns wider than 17 show an 8-wide arrow and text from x 18. Widths 11 to 17 show only
        // an arrow, width - 10 wide. Narrower columns show neither.
        if (width > 17)
        {
            arrowArea = { 5, 5, 8, arrowHeight };
            textArea = { 18, 0, width - 18, height };
        }
        else if (width >= 11)
        {
            arrowArea = { 5, 5, width - 10, arrowHeight };
        }

        if (! arrowArea.isEmpty())
            g.fillPath (arrow,
                        arrow.getTransformToScaleToFit (arrowArea.toFloat(), true, juce::Justification::centred));
    }
    else if (width > 5)
    {
        textArea = { 6, 0, width - 6, height };
    }

    g.setFont (theme::regularFont (FontHolder::defaultHeight));

    if (! textArea.isEmpty())
        g.drawText (columnName, textArea, juce::Justification::centredLeft, false);
}

void WexLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                               juce::Image& cachedImage)
{
    if (! canPaint (g, box.getWidth(), box.getHeight()))
        return;

    // The shadow is rendered only when the caller's image is empty, sized to the box at that
    // moment, and reused on later paints.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedImage);
        // A shadow at 0.7 alpha, radius 8, shifted 2 units down.
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    // An opaque colour is set so the cached shadow image is drawn at full opacity.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    // The box body is a semi-transparent grey fill over the shadow.
    g.setColour (juce::Colour::greyLevel (0.23f).withAlpha (0.9f));
    g.fillPath (path);
}

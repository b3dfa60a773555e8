/*
 * Paints popup menus: the bordered background, items, section headers, and the ideal size of each
 * item. An item is laid out by cutting strips from a working rectangle. First comes an icon or
 * tick column on the left, then a submenu arrow strip on the right, then a 3-unit gap. The rest
 * holds the item text, with any shortcut drawn right-aligned in that same area. Separators stop
 * early and draw only a one-unit line at mid-height.
 */
#include "storage/packages/FontHolder.h"
#include "toolkit/lookandfeel/PaintGuard.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

void WexLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    if (! canPaint (g, width, height))
        return;

    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colour (0xff101010));
    g.drawRect (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 1.0f);
}

void WexLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (! canPaint (g, area.getWidth(), area.getHeight()))
        return;

    if (isSeparator)
    {
        auto r = area;
        // The separator line sits at the vertical middle of the item, in a darkened menu
        // background colour.
        r.removeFromTop (r.getHeight() / 2);
        g.setColour (findColour (juce::PopupMenu::backgroundColourId).darker (0.25f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An explicit text colour overrides the menu's default. A highlighted item overrides both with
    // the highlighted text colour.
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);

    // The reduced opacity applies to everything drawn after it, including the tick, the arrow and
    // the shortcut.
    if (! isActive)
        g.setOpacity (0.4f);

    auto font = getPopupMenuFont();
    // Caps the font so the text fits the row: a 26-unit-high item allows at most 20.
    const auto maxFontHeight = static_cast<float> (area.getHeight()) / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is 5/4 of the row height wide, then shrunk by 6 on every side. A 26-high row
    // gives a 32 by 26 strip and a 20 by 14 area.
    const auto iconArea = r.removeFromLeft ((r.getHeight() * 5) / 4).reduced (6);

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        // The tick gets a further 2-unit margin. It is requested at height 1 and then fitted,
        // proportions kept and centred, into this area.
        const auto tickArea = iconArea.reduced (2).toFloat();

        if (! tickArea.isEmpty())
        {
            const auto tick = getTickShape (1.0f);
            g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true, juce::Justification::centred));
        }
    }

    if (hasSubMenu)
    {
        // The arrow size follows the uncapped menu font's ascent, not the possibly reduced font
        // set above.
        const auto arrowSize = 0.6f * getPopupMenuFont().getAscent();
        // Cuts an arrow-wide strip off the right of the text area; the arrow starts 2 units left
        // of that strip.
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowSize)).getX() - 2);
        const auto centreY = static_cast<float> (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        // A right-pointing triangle arrowSize high and 0.6 times that wide, centred on the row's
        // middle.
        arrow.addTriangle (x, centreY - arrowSize * 0.5f, x, centreY + arrowSize * 0.5f, x + arrowSize * 0.6f, centreY);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut uses a font at 75% of the item font's height and 95% of its width.
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void WexLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 const juce::String& sectionName)
{
    if (! canPaint (g, area.getWidth(), area.getHeight()))
        return;

    // Headers use the bold theme font. The name starts 12 units in and leaves 4 units free on the
    // right.
    g.setFont (theme::boldFont (getFontSize (-1)));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName.toUpperCase(), area.getX() + 12, area.getY(), area.getWidth() - 16, area.getHeight(),
                      juce::Justification::left, 1);
}

void WexLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators always request a fixed 50 by 10.
        idealWidth = 50;
        idealHeight = 10;
        return;
    }

    // Items are at least 28 high. Their width is the text width plus twice the height, so 100
    // units of text in a 28-high item gives 156.
    idealHeight = juce::jmax (28, standardMenuItemHeight);
    idealWidth = getPopupMenuFont().getStringWidth (text) + 2 * idealHeight;
}

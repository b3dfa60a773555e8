/*
 * Paints text buttons, toggle buttons and the tick shape for this look-and-feel. Every drawing
 * method first passes its size to canPaint and draws nothing when that refuses. A text button's
 * background is filled twice through one rounded outline to leave a lighter edge, and its outline
 * is then stroked in a focus or plain colour. drawToggleButton hands the square and its stroked
 * tick to drawTickBox and then draws the label beside it. getTickShape scales a fixed 10 by 10
 * filled tick to a requested height; the menu code draws it at height 1 and fits it to its own
 * area.
 */
#include "storage/packages/FontHolder.h"
#include "toolkit/lookandfeel/PaintGuard.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

namespace
{
// A corner is rounded only when neither side meeting at it is connected; for example, a button
// connected on its left gets square top-left and bottom-left corners.
juce::Path createButtonOutline (const juce::Button& button)
{
    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    juce::Path path;
    // The half-unit inset keeps the 1-unit stroke drawn later, which is centred on the path,
    // inside the button's bounds.
    path.addRoundedRectangle (0.5f, 0.5f, static_cast<float> (button.getWidth()) - 1.0f,
                              static_cast<float> (button.getHeight()) - 1.0f, 5.0f, 5.0f, ! (left || top),
                              ! (right || top), ! (left || bottom), ! (right || bottom));
    return path;
}

// The check mark in a 10 by 10 box; the repeated points belong to the outline as drawn.
juce::Path createUnitTick()
{
    juce::Path tick;
    tick.startNewSubPath (10.0f, 1.655f);
    tick.lineTo (8.757f, 0.0f);
    tick.lineTo (3.729f, 6.691f);
    tick.lineTo (1.243f, 3.383f);
    tick.lineTo (0.0f, 5.038f);
    tick.lineTo (2.486f, 8.346f);
    tick.lineTo (2.486f, 8.346f);
    tick.lineTo (3.729f, 10.0f);
    tick.lineTo (4.972f, 8.346f);
    tick.lineTo (4.972f, 8.346f);
    tick.closeSubPath();
    tick.setUsingNonZeroWinding (true);
    return tick;
}
} // namespace

void WexLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // Disabled buttons draw their body at half alpha. A pressed state takes precedence over hover,
    // so down brightens by 0.06 and hover alone by 0.03.
    auto baseColour = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    if (down)
        baseColour = baseColour.brighter (0.06f);
    else if (highlighted)
        baseColour = baseColour.brighter (0.03f);

    if (! canPaint (g, button.getWidth(), button.getHeight()))
        return;

    const auto outline = createButtonOutline (button);

    // This first fill uses the raw background colour, so the edge highlight ignores both the
    // disabled alpha and the pressed or hover brightening.
    g.setColour (backgroundColour.brighter (0.1f));
    g.fillPath (outline);

    {
        // Clipping to the outline moved down and right leaves the brighter fill as a one-unit
        // highlight along the top and left edges.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setColour (baseColour);
        g.reduceClipRegion (outline, juce::AffineTransform::translation (1.0f, 1.0f));
        g.fillPath (outline);
    }

    // hasKeyboardFocus (true) also counts focus held by a child. A disabled button never shows the
    // focus colour.
    const auto focused = button.hasKeyboardFocus (true) && button.isEnabled();
    g.setColour (focused ? theme::colour (4) : juce::Colour (0xff101010));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void WexLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    if (! canPaint (g, button.getWidth(), button.getHeight()))
        return;

    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (
        button
            .findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The vertical indent is 30% of the height, capped at 4; a 10-unit-high button gets 3.
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    // With width 100, height 24 and font height 15: cornerSize is 12 and fontHeight is 9. The left
    // indent is min (9, 2 + 6) = 8, or 2 + 3 = 5 when connected on the left.
    const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = button.getWidth() - leftIndent - rightIndent;

    // Buttons too narrow for their indents draw no text. Fitted text may wrap onto at most two
    // lines.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

int WexLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    // Adds 16 units of padding to the base width and never returns less than 64.
    return juce::jmax (64, LookAndFeel_V2::getTextButtonWidthToFitText (button, buttonHeight) + 16);
}

void WexLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    if (! canPaint (g, button.getWidth(), button.getHeight()))
        return;

    // The tick size comes from the theme font at the default height, not from the button's own
    // font, so every toggle button gets the same size of box.
    const auto font = theme::regularFont (FontHolder::defaultHeight);
    const auto tickWidth = font.getHeight() * 1.1f;

    drawTickBox (g, button, 4.0f, (static_cast<float> (button.getHeight()) - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (font);

    // Set after the colour, so only the text that follows is dimmed for a disabled button.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The label starts 5 units past the tick width and keeps a 2-unit margin on the right.
    const auto textX = static_cast<int> (tickWidth) + 5;
    g.drawText (button.getButtonText(), textX, 0, button.getWidth() - textX - 2, button.getHeight(),
                juce::Justification::centredLeft, false);
}

void WexLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                  bool enabled, bool, bool)
{
    // Non-finite positions are rejected here because the tick transform below is built from x and
    // y.
    if (! canPaint (g, w, h) || ! std::isfinite (x) || ! std::isfinite (y))
        return;

    // The square is 70% of w, vertically centred in h and left-aligned at x.
    const auto boxSize = w * 0.7f;
    g.setColour (juce::Colour (0xff000000));
    g.drawRect (x, y + (h - boxSize) * 0.5f, boxSize, boxSize, 1.0f);

    if (ticked)
    {
        // The tick is laid out in a 9 by 9 space and mapped by the transform below to w by h at
        // (x, y). Its points reach 6 of 9, which roughly matches the 0.7 width of the square.
        juce::Path tick;
        tick.startNewSubPath (1.5f, 3.0f);
        tick.lineTo (3.0f, 6.0f);
        tick.lineTo (6.0f, 0.0f);

        g.setColour (juce::Colour (enabled ? 0xff000000 : 0xff808080));
        g.strokePath (tick, juce::PathStrokeType (1.2f),
                      juce::AffineTransform::scale (w / 9.0f, h / 9.0f).translated (x, y));
    }
}

juce::Path WexLookAndFeel::getTickShape (float height)
{
    auto tick = createUnitTick();

    // A non-finite or non-positive height yields an empty path. Otherwise the 10-unit tick is
    // scaled in proportion into a height-by-height square.
    if (std::isfinite (height) && height > 0.0f)
        tick.scaleToFit (0.0f, 0.0f, height, height, true);
    else
        tick.clear();

    return tick;
}

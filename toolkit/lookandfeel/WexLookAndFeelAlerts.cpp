/*
 * Draws alert boxes and tooltips, and creates alerts through the base class, tying each to its
 * opener's window. Tooltip text goes through one helper that turns marker-prefixed lines into a
 * balanced text layout; getTooltipBounds measures that layout and drawTooltip builds and draws it
 * again with the same padding, so the box and the text agree.
 */
#include "storage/packages/FontHolder.h"
#include "toolkit/lookandfeel/PaintGuard.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/windows/OpenedWindows.h"

namespace
{
// A tooltip line may start with "%BOLD%", "%NORMAL%" or "%SMALL%" to choose its font; the marker
// itself is not shown. Text between double quotes is never cut into lines.
juce::TextLayout layoutMarkedUpTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::left);

    // Each token becomes its own line; a line with no marker, like one with %NORMAL%, keeps the
    // regular default-height font.
    for (const auto& piece : juce::StringArray::fromTokens (text, "\r\n", "\""))
    {
        auto line = piece;
        auto font = theme::regularFont (FontHolder::defaultHeight);

        if (piece.startsWith ("%BOLD%"))
        {
            // The substring offsets equal the marker lengths: "%BOLD%Title" leaves "Title" in bold
            // at font size 1.
            line = piece.substring (6);
            font = theme::boldFont (getFontSize (1));
        }
        else if (piece.startsWith ("%NORMAL%"))
        {
            line = piece.substring (8);
        }
        else if (piece.startsWith ("%SMALL%"))
        {
            line = piece.substring (7);
            // Small lines are bold too, at font size -3.
            font = theme::boldFont (getFontSize (-3));
        }

        attributed.append (line + "\n", font, colour);
    }

    juce::TextLayout layout;
    // Lines wider than 400 units are wrapped, with their lengths balanced.
    layout.createLayoutWithBalancedLineLengths (attributed, 400.0f);
    return layout;
}
} // namespace

void WexLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& textLayout)
{
    // Only the background, the laid-out text and a one-unit outline are drawn; no icon is painted
    // whatever the icon type.
    if (! canPaint (g, alert.getWidth(), alert.getHeight()))
        return;

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRect (alert.getLocalBounds());

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0.0f, 0.0f, static_cast<float> (alert.getWidth()), static_cast<float> (alert.getHeight()), 1.0f);
}

juce::AlertWindow* WexLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                      const juce::String& button1, const juce::String& button2,
                                                      const juce::String& button3, juce::MessageBoxIconType iconType,
                                                      int numButtons, juce::Component* associatedComponent)
{
    // A null window is returned as it is, untied.
    auto* alert = LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                     associatedComponent);
    // JUCE shows the alert as soon as it has it: it is tied to its component's window before.
    if (alert != nullptr)
        OpenedWindows::tieToOpener (*alert, associatedComponent);
    return alert;
}

int WexLookAndFeel::getAlertWindowButtonHeight() { return 24; }

juce::Rectangle<int> WexLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    // The colour does not affect the size, so black serves for measuring; the 8 adds the 4-unit
    // padding on each side that drawTooltip uses.
    const auto layout = layoutMarkedUpTooltip (tipText, juce::Colours::black);
    const auto w = static_cast<int> (layout.getWidth() + 8.0f);
    const auto h = static_cast<int> (layout.getHeight() + 8.0f);

    const auto centreX = parentArea.getX() + parentArea.getWidth() / 2;
    const auto centreY = parentArea.getY() + parentArea.getHeight() / 2;
    // The tip goes to the side of the pointer away from the parent's centre: with the parent
    // spanning 0 to 1000 and the pointer at 800, a 200-wide tip starts at 588; with the pointer at
    // 300 it starts at 324.
    const auto x = centreX < screenPos.x ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = centreY < screenPos.y ? screenPos.y - (h + 6) : screenPos.y + 6;

    // constrainedWithin then moves the box back inside the parent area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void WexLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    if (! canPaint (g, width, height))
        return;

    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 1.0f);

    // Text starts 4 units in, matching the padding added when the bounds were measured.
    layoutMarkedUpTooltip (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> (4.0f, 4.0f, static_cast<float> (width), static_cast<float> (height)));
}

/*
 * Builds the house style for properties displays. The three fonts are made once from the packaged
 * typefaces. paintRow picks a font, colour and text box from the editor's label flags, then draws
 * the editor's name in its label area. The separator is filled in one fixed colour.
 */
#include "toolkit/theme/PropertiesDisplayStyle.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

namespace
{
class PropertiesDisplayStyle : public PropertiesDisplay::Style
{
public:
    PropertiesDisplayStyle()
        : labelFont (FontHolder::getInstance()->getRegularTypeface().withHeight (getFontSize (0))),
          smallFont (FontHolder::getInstance()->getRegularTypeface().withHeight (getFontSize (-1))),
          boldFont (FontHolder::getInstance()->getBoldTypeface().withHeight (getFontSize (1)))
    {}

    void paintRow (juce::Graphics& g, PropertiesDisplay& display, PropertyEditor& editor, int, bool inGroup) override
    {
        const int flags = editor.getFlags();

        if ((flags & 1) == 0)
            return;

        // Bit 4 is checked before bit 16, so a label with both is bold.
        if ((flags & 4) != 0)
        {
            g.setColour (theme::colour (5));
            g.setFont (boldFont);
        }
        else if ((flags & 16) != 0)
        {
            g.setColour (juce::Colour (0xffe0e0e0));
            g.setFont (smallFont);
        }
        else
        {
            g.setColour (theme::colour (5));
            g.setFont (labelFont);
        }

        const auto label = editor.getLabelArea();
        const int x = label.getX();
        const int y = label.getY();
        const int w = label.getWidth();
        int h = label.getHeight();

        // A tall editor keeps its label on its first line.
        if (h > 30)
            h = std::max (0, display.getRowHeight());

        int textX = 0;
        int textWidth = 0;
        auto justification = juce::Justification::centredLeft;

        // Right-aligned text ends 8 units before the label's right edge: w 100 gives x + 2 to x +
        // 92, and w of 5 or less gives no width.
        if ((flags & 8) != 0)
        {
            textX = x + 2;
            textWidth = w <= 5 ? 0 : std::max (0, w - 10);
            justification = juce::Justification::centredRight;
        }
        else
        {
            // In a group with bit 2 and w 200: indent 28, text from x + 30 and 168 wide. The
            // indent is capped at w.
            const int indent = std::min ((inGroup ? 20 : 2) + ((flags & 2) != 0 ? 8 : 0), w);
            textX = x + indent + 2;
            textWidth = std::max (0, w - indent - 4);
        }

        // Two units are kept clear above and below the text.
        g.drawText (editor.getName(), textX, y + 2, textWidth, std::max (0, h - 4), justification, false);
    }

    void paintBackground (juce::Graphics& g, juce::Rectangle<int> separator) override
    {
        g.setColour (juce::Colour (0xff242424));
        g.fillRect (separator);
    }

private:
    juce::Font labelFont;
    juce::Font smallFont;
    juce::Font boldFont;
};
} // namespace

std::unique_ptr<PropertiesDisplay::Style> createPropertiesDisplayStyle()
{
    return std::make_unique<PropertiesDisplayStyle>();
}

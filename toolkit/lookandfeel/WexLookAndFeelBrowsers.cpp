/*
 * Draws scroll bars, tree disclosure triangles and file browser rows, supplies the folder icon and
 * the up button, and lays out the file browser's children. The folder icon comes from the packaged
 * SVG holder; each row draws a copy recoloured through its group named icon, so the shared
 * drawable keeps its own colours.
 */
#include "storage/log/LogFile.h"
#include "storage/packages/FontHolder.h"
#include "storage/packages/SvgResourceHolder.h"
#include "toolkit/lookandfeel/PaintGuard.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "toolkit/theme/Theme.h"

#include <functional>
#include <stdexcept>

namespace
{
// Fills every shape below the drawable's group "icon"; shapes outside the group keep their colour.
void fillIconGroup (juce::Component& root, juce::Colour colour)
{
    // std::function lets each lambda call itself; a shape ends the descent, and any other
    // component passes the colour on to all its children.
    std::function<void (juce::Component&)> fill = [&] (juce::Component& c) {
        if (auto* shape = dynamic_cast<juce::DrawableShape*> (&c))
            shape->setFill (juce::FillType (colour));
        else
            for (auto* child : c.getChildren())
                fill (*child);
    };

    // Depth-first, checking a node before its children, so the first group named icon in that
    // order wins; without one nothing is filled.
    std::function<juce::Component*(juce::Component&)> find = [&] (juce::Component& c) -> juce::Component* {
        if (c.getName() == "icon")
            return &c;

        for (auto* child : c.getChildren())
            if (auto* found = find (*child))
                return found;

        return nullptr;
    };

    if (auto* group = find (root))
        fill (*group);
}

void logFailure (const juce::String& what)
{
    // Nothing is written when getLog returns null.
    if (auto* log = logging::getLog())
        log->write (what);
}
} // namespace

// There are no arrow buttons, so their drawing hook paints nothing.
bool WexLookAndFeel::areScrollbarButtonsVisible() { return false; }

void WexLookAndFeel::drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool) {}

int WexLookAndFeel::getDefaultScrollbarWidth() { return 12; }

void WexLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    if (! canPaint (g, width, height))
        return;

    // The track is shortened by one unit at each end along the bar's length.
    g.setColour (bar.findColour (juce::ScrollBar::backgroundColourId, true));

    if (isVertical)
        g.fillRect (x, y + 1, width, juce::jmax (0, height - 2));
    else
        g.fillRect (x + 1, y, juce::jmax (0, width - 2), height);

    // An empty thumb leaves just the track.
    if (thumbSize <= 0)
        return;

    const auto thickness = isVertical ? width : height;
    const auto inset = thickness / 4;
    // For a 12-unit bar: inset 3, thin 6, corner 3, and the thumb is 6 shorter than thumbSize; for
    // 13, thin rounds up to 7.
    const auto thin = thickness - thickness / 2;
    const auto corner = static_cast<float> (thin) / 2.0f;

    const auto thumb = isVertical
        ? juce::Rectangle<int> (x + inset, thumbStart + inset, thin, thumbSize - thickness / 2)
        : juce::Rectangle<int> (thumbStart + inset, y + inset, thumbSize - thickness / 2, thin);

    auto colour = bar.findColour (juce::ScrollBar::thumbColourId, true);

    // Hover or press doubles the alpha, capped at 1, so an opaque thumb looks the same.
    if (isMouseOver || isMouseDown)
        colour = colour.withAlpha (juce::jmin (1.0f, colour.getFloatAlpha() * 2.0f));

    g.setColour (colour);
    g.fillRoundedRectangle (thumb.toFloat(), corner);
}

void WexLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                               bool isOpen, bool)
{
    if (! canPaint (g, area.getWidth(), area.getHeight()))
        return;

    // A 7 by 7 box centred on the area and shifted one unit right.
    const auto x0 = area.getX() + area.getWidth() * 0.5f + 1.0f - 3.5f;
    const auto y0 = area.getY() + area.getHeight() * 0.5f - 3.5f;

    juce::Path triangle;

    // Open points down, closed points right.
    if (isOpen)
        triangle.addTriangle (x0, y0, x0 + 7.0f, y0, x0 + 3.5f, y0 + 7.0f);
    else
        triangle.addTriangle (x0, y0, x0 + 7.0f, y0 + 3.5f, x0, y0 + 7.0f);

    g.setColour (theme::colour (9));
    g.fillPath (triangle);
}

bool WexLookAndFeel::areLinesDrawnForTreeView (juce::TreeView&) { return false; }

int WexLookAndFeel::getTreeViewIndentSize (juce::TreeView&) { return 12; }

const juce::Drawable* WexLookAndFeel::getDefaultFolderImage()
{
    // A runtime_error from the holder lookup is logged and answered with null, so folder rows draw
    // no icon.
    try
    {
        if (auto* holder = SvgResourceHolder::getInstance())
            return holder->getSvgDrawable ("framework/folder.svg");
    }
    catch (const std::runtime_error& e)
    {
        logFailure (e.what());
    }

    return nullptr;
}

// With no document image, file rows get an icon only when the display passes one.
const juce::Drawable* WexLookAndFeel::getDefaultDocumentFileImage() { return nullptr; }

juce::AttributedString WexLookAndFeel::createFileChooserHeaderText (const juce::String& title,
                                                                    const juce::String& instructions)
{
    const auto colour = findColour (juce::FileChooserDialogBox::titleTextColourId);

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    // Bold title at size 2 and a blank line, then the instructions at size 1, all centred.
    text.append (title + "\n\n", theme::boldFont (getFontSize (2)), colour);
    text.append (instructions, theme::regularFont (getFontSize (1)), colour);
    return text;
}

void WexLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                         const juce::String& filename, juce::Image* icon,
                                         const juce::String& fileSizeDescription,
                                         const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                                         int, juce::DirectoryContentsDisplayComponent& display)
{
    if (! canPaint (g, width, height))
        return;

    if (isItemSelected)
    {
        // The display's own colour is used when it is a component, so a colour set on it wins over
        // this look-and-feel's.
        if (auto* displayComponent = dynamic_cast<juce::Component*> (&display))
            g.setColour (displayComponent->findColour (juce::DirectoryContentsDisplayComponent::highlightColourId));
        else
            g.setColour (findColour (juce::DirectoryContentsDisplayComponent::highlightColourId));

        g.fillRect (0, 0, width, height);
    }

    const juce::Rectangle<float> iconArea (4.0f, 4.0f, 24.0f, static_cast<float> (juce::jmax (0, height - 8)));
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;

    // The display's own valid icon wins; drawing shrinks it when needed but never enlarges it.
    if (icon != nullptr && icon->isValid())
    {
        g.drawImageWithin (*icon, 4, 4, 24, height - 8, placement, false);
    }
    else if (const auto* image = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
    {
        // Recoloured on a copy: colour 15 for folders, 9 for files.
        const auto copy = image->createCopy();
        fillIconGroup (*copy, theme::colour (isDirectory ? 15 : 9));
        copy->drawWithin (g, iconArea, placement, 1.0f);
    }

    g.setColour (theme::colour (5));
    g.setFont (theme::regularFont (FontHolder::defaultHeight));

    // Folders and rows up to 450 wide show only the name, from x 32 to the right edge.
    if (isDirectory || width <= 450)
    {
        g.drawFittedText (filename, 32, 0, width - 32, height, juce::Justification::centredLeft, 1);
        return;
    }

    // At width 600: sizeX is 420 and dateX 480, so the name spans 32 to 420, the size 420 to 472
    // and the date 480 to 592, both right-aligned.
    const auto sizeX = juce::roundToInt (static_cast<float> (width) * 0.7f);
    const auto dateX = juce::roundToInt (static_cast<float> (width) * 0.8f);

    g.drawFittedText (filename, 32, 0, sizeX - 32, height, juce::Justification::centredLeft, 1);

    g.setColour (juce::Colour (0xffb0b0b0));
    g.setFont (theme::regularFont (getFontSize (-1)));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - dateX - 8, height, juce::Justification::centredRight, 1);
}

juce::Button* WexLookAndFeel::createFileBrowserGoUpButton()
{
    // Ownership of the new button passes to the caller.
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrow;
    // An upward arrow in a 100-unit box: shaft 40 thick, head 100 wide and 50 long.
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath image;
    image.setPath (arrow);
    image.setFill (juce::Colours::white);

    // setImages keeps its own copy, so the local drawable can go out of scope.
    button->setImages (&image);
    return button;
}

void WexLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                 juce::DirectoryContentsDisplayComponent* fileList,
                                                 juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                                 juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    const auto w = browser.getWidth();
    const auto h = browser.getHeight();

    if (currentPathBox != nullptr)
    {
        currentPathBox->setEditableText (false);
        // The path box and the up button share a 22-high row at y 4; the box ends at w - 36, six
        // units before the button, which ends 8 from the right.
        currentPathBox->setBounds (8, 4, w - 44, 22);
    }

    if (goUpButton != nullptr)
        goUpButton->setBounds (w - 30, 4, 22, 22);

    // Without a list, the filename row still sits as if the list ended at h - 30.
    auto listBottom = 30 + h - 60;

    if (auto* listComponent = dynamic_cast<juce::Component*> (fileList))
    {
        listComponent->setBounds (8, 30, w - 16, h - 60);
        listBottom = listComponent->getBottom();
    }

    if (filenameBox != nullptr)
    {
        filenameBox->setBounds (58, listBottom + 4, w - 66, 22);
        // The font also becomes the current one for typed text.
        filenameBox->applyFontToAllText (theme::regularFont (FontHolder::defaultHeight), true);
    }

    // Only the first label child is restyled and renamed; its height becomes 22 but its position
    // is left as it was.
    for (auto* child : browser.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            label->setFont (theme::regularFont (FontHolder::defaultHeight));
            label->setSize (label->getWidth(), 22);
            label->setText ("File:", juce::dontSendNotification);
            break;
        }
    }
}

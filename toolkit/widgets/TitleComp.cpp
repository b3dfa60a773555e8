/*
 * A title bar that owns a RowLayout and a Label. The label is inserted at index 0 with a gap of 8
 * before it, and later items come in through addItem. resized lays the whole row into the bounds.
 * The label paints the bold title and light subtitle as one unwrapped line, and its setters
 * repaint only the label, and only on change.
 */
#include "toolkit/widgets/TitleComp.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

TitleComp::Label::Label() : colour (theme::colour (5)) {}

void TitleComp::Label::paint (juce::Graphics& g)
{
    if (title.isEmpty())
        return;

    auto* fonts = FontHolder::getInstance();
    const auto height = getFontSize (1);

    juce::AttributedString line;
    line.setJustification (juce::Justification::centredLeft);
    line.setWordWrap (juce::AttributedString::none);
    // Both runs share one height; the subtitle follows after a single space.
    line.append (title, fonts->getBoldTypeface().withHeight (height));

    if (subtitle.isNotEmpty())
        line.append (" " + subtitle, fonts->getLightTypeface().withHeight (height));

    line.setColour (colour);

    // Restoring the saved state after drawing keeps the reduced clip from outliving this paint.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (getLocalBounds());
    // The 10000-pixel-wide box keeps the line whole; the clip above cuts it at the label's right
    // edge.
    line.draw (g, juce::Rectangle<float> (0.0f, 0.0f, 10000.0f, static_cast<float> (getHeight())));
}

TitleComp::TitleComp() : row (std::make_unique<RowLayout>()), label (std::make_unique<Label>())
{
    // Opaque, as paint fills the whole bounds.
    setOpaque (true);

    RowLayout::Spec spec (0, -1);
    spec.setGapBefore (8);
    spec.setFill (true);
    row->insert (label.get(), spec, 0);
    addAndMakeVisible (*label);
}

TitleComp::~TitleComp() = default;

void TitleComp::setTitle (const juce::String& text)
{
    // Unchanged text costs no repaint.
    if (text == label->title)
        return;

    label->title = text;
    label->repaint();
}

void TitleComp::setSubtitle (const juce::String& text)
{
    if (text == label->subtitle)
        return;

    label->subtitle = text;
    label->repaint();
}

void TitleComp::setTextColour (juce::Colour c)
{
    if (c == label->colour)
        return;

    label->colour = c;
    label->repaint();
}

void TitleComp::setBackgroundColour (juce::Colour c)
{
    backgroundColour = c;
    repaint();
}

void TitleComp::addItem (juce::Component* item, const RowLayout::Spec& spec, int index)
{
    row->insert (item, spec, index);
    // The row stores the pointer only; the caller keeps ownership.
    addAndMakeVisible (item);
}

void TitleComp::paint (juce::Graphics& g) { g.fillAll (backgroundColour); }

void TitleComp::resized()
{
    row->layout (getLocalBounds());
    repaint();
}

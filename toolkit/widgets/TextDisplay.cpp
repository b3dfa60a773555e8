/*
 * Shows a string, or a placeholder while it is empty, in one of two ways. Single-line mode draws
 * the text with drawText in a band centred vertically. Multi-line mode wraps it into a glyph
 * arrangement at the text area's width, and adds a vertical scroll bar when the glyphs run past
 * the bottom. showEditor lays a TextEditor over the display and makes it modal. Return or a click
 * elsewhere commits, Escape discards, and listeners hear only a committed change. Setters that
 * move or wrap text call updateLayout before repainting.
 */
#include "toolkit/widgets/TextDisplay.h"

#include "storage/packages/FontHolder.h"

#include <cmath>

TextDisplay::TextDisplay() : font (FontHolder::getInstance()->getRegularTypeface()) {}

TextDisplay::~TextDisplay()
{
    // The editor member is destroyed only after this body, so its listener link is cut first.
    if (editor != nullptr)
        editor->removeListener (this);

    // An open editor leaves the display modal; that state ends here with it.
    if (isCurrentlyModal (false))
        exitModalState (0);
}

void TextDisplay::setText (const juce::String& newText)
{
    // There is no equality check and no listener call, so each call relays and repaints.
    text = newText;
    updateLayout();
    repaint();
}

void TextDisplay::setEmptyText (const juce::String& newText)
{
    if (newText == emptyText)
        return;

    emptyText = newText;

    // The placeholder shows only while the text is empty, so otherwise the layout is unchanged.
    if (text.isEmpty())
    {
        updateLayout();
        repaint();
    }
}

void TextDisplay::setFont (const juce::Font& f)
{
    if (f == font)
        return;

    font = f;
    updateLayout();
    repaint();
}

void TextDisplay::setJustification (juce::Justification j)
{
    if (j == justification)
        return;

    justification = j;
    updateLayout();
    repaint();
}

void TextDisplay::setIndents (int left, int top)
{
    leftIndent = left;
    topIndent = top;
    updateLayout();
    repaint();
}

void TextDisplay::setTextColour (juce::Colour c)
{
    if (c == textColour)
        return;

    textColour = c;
    repaint();
}

void TextDisplay::setBackgroundColour (juce::Colour c)
{
    if (c == backgroundColour)
        return;

    backgroundColour = c;
    repaint();
}

void TextDisplay::setScrollBarAllowed (bool allowed)
{
    if (allowed == scrollBarAllowed)
        return;

    scrollBarAllowed = allowed;
    // Only the layout is redone, because the setting decides no more than whether the scroll bar
    // exists.
    updateLayout();
}

int TextDisplay::getSingleLineOffset() const
{
    // Example: a height of 24 and a font height of 15.6 give (24 - 15) / 2 = 4. A font taller than
    // the component gives a negative value, which getTextArea clamps to zero.
    return (getHeight() - static_cast<int> (std::floor (font.getHeight()))) / 2;
}

juce::Rectangle<int> TextDisplay::getTextArea() const
{
    auto area = getLocalBounds();
    // Clamped to the width, so an indent wider than the component leaves an empty area instead of
    // a negative one.
    area.removeFromLeft (juce::jlimit (0, area.getWidth(), leftIndent));

    if (multiLine)
    {
        area.removeFromTop (juce::jlimit (0, area.getHeight(), topIndent));
    }
    else
    {
        // With height 24 and offset 4 the area keeps rows 4 to 20. A negative offset trims
        // nothing.
        const auto a = getSingleLineOffset();
        area.removeFromTop (juce::jlimit (0, area.getHeight(), juce::jmin (getHeight(), a)));
        area.removeFromBottom (juce::jlimit (0, area.getHeight(), a));
    }

    return area;
}

void TextDisplay::layOutGlyphs (float maxWidth)
{
    glyphs.clear();
    // The glyphs sit in component coordinates, with the first baseline at ascent plus topIndent,
    // and are always left-aligned. The justification member applies only to single-line drawing.
    glyphs.addJustifiedText (font, getDisplayedText(), static_cast<float> (leftIndent),
                             font.getAscent() + static_cast<float> (topIndent), juce::jmax (0.0f, maxWidth),
                             juce::Justification::left, 0.0f);
}

void TextDisplay::updateLayout()
{
    // A bar left over from before the setting changed is dropped here.
    if (scrollBar != nullptr && ! scrollBarAllowed)
        scrollBar.reset();

    // Single-line mode keeps no bar and lays out no glyphs; paint draws that text directly.
    if (! multiLine)
    {
        scrollBar.reset();
        return;
    }

    const auto area = getTextArea();
    layOutGlyphs (static_cast<float> (area.getWidth()));

    // The first pass uses the full width. If all glyphs, whitespace included, end above the area's
    // bottom, no bar is needed.
    if (glyphs.getBoundingBox (0, -1, true).getBottom() <= static_cast<float> (area.getBottom()))
    {
        scrollBar.reset();
        return;
    }

    // When bars are not allowed the overflow is simply clipped and barWidth stays zero.
    if (scrollBar == nullptr && scrollBarAllowed)
    {
        scrollBar = std::make_unique<juce::ScrollBar> (true);
        // 16 pixels per step, the unit mouseWheelMove moves in.
        scrollBar->setSingleStepSize (16.0);
        scrollBar->addListener (this);
        addAndMakeVisible (*scrollBar);
    }

    auto barWidth = 0;

    if (scrollBar != nullptr)
    {
        barWidth = juce::jmin (area.getWidth(), getLookAndFeel().getDefaultScrollbarWidth());
        scrollBar->setBounds (area.getRight() - barWidth, area.getY(), barWidth, area.getHeight());
    }

    // The second pass wraps to the narrower width beside the bar, which can add lines, so the
    // range is read only afterwards.
    layOutGlyphs (static_cast<float> (area.getWidth() - barWidth));

    if (scrollBar != nullptr)
    {
        const auto bottom = static_cast<double> (glyphs.getBoundingBox (0, -1, true).getBottom());
        // The range spans 0 to the last glyph's bottom and the visible part is the area's height,
        // keeping the current start. Example: a glyph bottom of 300 and an area height of 100 let
        // the start run from 0 to 200.
        scrollBar->setRangeLimits (0.0, bottom, juce::sendNotificationAsync);
        scrollBar->setCurrentRange (scrollBar->getCurrentRangeStart(), static_cast<double> (area.getHeight()),
                                    juce::sendNotificationAsync);
    }
}

void TextDisplay::paint (juce::Graphics& g)
{
    if (! backgroundColour.isTransparent())
        g.fillAll (backgroundColour);

    g.setColour (textColour);
    g.setFont (font);

    if (multiLine)
    {
        // Shifting the glyphs up by the scroll position brings the visible lines into view.
        const auto shift = scrollBar != nullptr ? static_cast<float> (scrollBar->getCurrentRangeStart()) : 0.0f;
        glyphs.draw (g, juce::AffineTransform::translation (0.0f, -shift));
    }
    else
    {
        // The text is clipped to the centred band and cut with an ellipsis when too long.
        g.drawText (getDisplayedText(), getTextArea(), justification, true);
    }
}

void TextDisplay::resized()
{
    updateLayout();
    repaint();

    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void TextDisplay::scrollBarMoved (juce::ScrollBar*, double) { repaint(); }

void TextDisplay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (scrollBar == nullptr)
        return;

    // A positive deltaY scrolls toward the start. Example: deltaY 0.5 gives -4, four 16-pixel
    // steps up; deltaY 0.05 gives -0.4, which rounds to 0.
    const auto delta = -8.0f * wheel.deltaY;
    auto steps = juce::roundToInt (delta);

    // A small turn of the wheel still moves: a magnitude below one becomes one step.
    if (steps == 0 && delta != 0.0f)
        steps = delta > 0.0f ? 1 : -1;

    scrollBar->moveScrollbarInSteps (steps, juce::sendNotificationAsync);
}

void TextDisplay::showEditor()
{
    // A second call replaces the editor, detaching the old one first.
    if (editor != nullptr)
        editor->removeListener (this);

    editor = std::make_unique<juce::TextEditor> (getName(), 0);
    editor->setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    editor->setColour (juce::TextEditor::textColourId, textColour);
    editor->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff202020));
    editor->getProperties().set ("has-no-highlight", true);
    editor->setIndents (leftIndent - 1, topIndent - 1);
    editor->setMultiLine (multiLine, true);
    editor->setFont (font);
    editor->setScrollbarsShown (false);
    editor->setText (text, false);

    editor->setBounds (getLocalBounds());
    addAndMakeVisible (*editor);
    editor->grabKeyboardFocus();

    // The display goes modal, so a click anywhere else reaches inputAttemptWhenModal and commits.
    enterModalState (false, nullptr, false);
    editor->grabKeyboardFocus();
    // Select-all is posted instead of called, so it runs later from the message loop, after setup
    // ends.
    postCommandMessage (selectAllCommand);
    editor->addListener (this);
}

void TextDisplay::hideEditor (bool commit)
{
    if (editor == nullptr)
        return;

    // Detaching first keeps the editor's key callbacks from re-entering this method while it
    // closes.
    editor->removeListener (this);

    if (isCurrentlyModal (false))
        exitModalState (0);

    // Escape, or text left unchanged, closes the editor without telling listeners.
    if (commit && editor->getText() != text)
    {
        text = editor->getText();
        updateLayout();
        repaint();

        // The editor goes first: a listener may delete this display.
        editor.reset();
        // Listeners get their own String built from the text.
        listeners.call (&Listener::textDisplayChanged, this, juce::String (text));
        return;
    }

    editor.reset();
}

void TextDisplay::handleCommandMessage (int commandId)
{
    // The editor may already be closed when the posted message arrives.
    if (commandId == selectAllCommand && editor != nullptr)
        editor->selectAll();
}

void TextDisplay::inputAttemptWhenModal() { hideEditor (true); }

void TextDisplay::textEditorReturnKeyPressed (juce::TextEditor&) { hideEditor (true); }

void TextDisplay::textEditorEscapeKeyPressed (juce::TextEditor&) { hideEditor (false); }

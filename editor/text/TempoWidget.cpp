/*
 * Shows and edits the stand-alone player's tempo. Each frame onFrame copies the player's tempo
 * into the shown value; a drag sets the player's tempo from the press-time value plus vertical
 * distance, and a click without movement opens an InlineEditor whose committed text is parsed,
 * clamped and sent to the player. The player is looked up on every use.
 */
#include "editor/text/TempoWidget.h"

#include "standalone/Player.h"
#include "standalone/StandaloneAppWindow.h"
#include "storage/packages/FontHolder.h"
#include "toolkit/svg/IconLoader.h"

#include <cmath>

namespace
{
constexpr auto iconPath = "framework/metronome.svg";
constexpr int iconWidth = 22;
constexpr double unitsPerBpm = 5.0;
} // namespace

TempoWidget::TempoWidget (PerFrame* frameList, bool dark, PlayerFinder finder)
    : perFrame (frameList),
      darkFooter (dark),
      font (FontHolder::getInstance()->getRegularTypeface().withPointHeight (11.0f)),
      icon (gfx::loadIcon (iconPath, juce::Colour (dark ? 0xffb0b0b0 : 0xff202020))),
      hoverIcon (gfx::loadIcon (iconPath, juce::Colour (dark ? 0xffa0a0a0 : 0xff303030))),
      playerFinder (std::move (finder))
{
    if (perFrame != nullptr)
        perFrame->addListener (this);
}

TempoWidget::~TempoWidget()
{
    if (perFrame != nullptr)
        perFrame->removeListener (this);
}

Player* TempoWidget::findPlayer() const { return playerFinder ? playerFinder() : StandaloneAppWindow::getPlayer(); }

void TempoWidget::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void TempoWidget::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void TempoWidget::mouseDown (const juce::MouseEvent&)
{
    pointerMoved = false;
    // Starts from the shown tempo but prefers the player's, which is current even if onFrame has
    // not run since its last change.
    dragStartTempo = tempo;

    if (auto* player = findPlayer())
        dragStartTempo = player->getTempo();
}

void TempoWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (e.getPosition() != e.getMouseDownPosition())
        pointerMoved = true;

    // Upward movement raises the tempo; example: start 120, pointer 23 pixels up, 120 + 23 / 5 =
    // 124.6, then 124 without Shift.
    auto t = dragStartTempo - e.getDistanceFromDragStartY() / unitsPerBpm;
    t = juce::jlimit (minimumDragTempo, maximumDragTempo, t);

    if (! e.mods.isShiftDown())
        t = std::trunc (t);

    if (auto* player = findPlayer())
        player->setTempo (t);

    repaint();
}

void TempoWidget::mouseUp (const juce::MouseEvent& e)
{
    // Both checks matter: a drag that returns to its start point still counts as moved.
    if (! pointerMoved && e.getPosition() == e.getMouseDownPosition())
        showValueEditor();
}

void TempoWidget::showValueEditor()
{
    hovered = false;
    // Two decimals, as paint shows it; the editor's default font is then replaced with the
    // widget's.
    valueEditor.show (juce::String (tempo, 2), getLocalBounds(), false, this, true, {});

    if (auto* editor = valueEditor.getTextEditor())
        editor->applyFontToAllText (font);
}

void TempoWidget::textEntered (InlineEditor*, bool changed, juce::String text)
{
    if (! changed)
        return;

    auto x = text.getDoubleValue();

    // "nan" parses as a number; it must not reach the transport.
    if (std::isnan (x))
        x = 0.0;

    // Typed values use a narrower range than drags; example: 300 becomes 255, and nan, zeroed
    // above, becomes 30.
    x = juce::jlimit (minimumTypedTempo, maximumTypedTempo, x);
    tempo = x;

    if (auto* player = findPlayer())
        player->setTempo (x);

    repaint();
}

void TempoWidget::onFrame()
{
    auto* player = findPlayer();

    if (player == nullptr)
        return;

    const auto playerTempo = player->getTempo();

    // Repaints only on a real change, so an unchanged tempo costs no paint per frame.
    if (std::abs (playerTempo - tempo) >= 1e-6)
    {
        tempo = playerTempo;
        repaint();
    }
}

juce::Colour TempoWidget::getTextColour() const noexcept
{
    if (darkFooter)
        return juce::Colour (hovered ? 0xffb0b0b0 : 0xfff0f0f0);

    return juce::Colour (hovered ? 0xff303030 : 0xff202020);
}

void TempoWidget::paint (juce::Graphics& g)
{
    auto textArea = getLocalBounds();
    juce::Rectangle<int> iconArea;

    // Example: 80 wide puts the icon in 0..22 and the text in 22..80; under 22 wide the icon fills
    // the widget and the text area is empty.
    if (getWidth() > iconWidth - 1)
        iconArea = textArea.removeFromLeft (iconWidth);
    else
    {
        iconArea = textArea;
        textArea = textArea.withLeft (textArea.getRight());
    }

    if (auto* drawable = hovered ? hoverIcon.get() : icon.get())
        drawable->drawWithin (g, iconArea.reduced (2).toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

    g.setColour (getTextColour());
    g.setFont (font);
    g.drawText (juce::String (tempo, 2), textArea, juce::Justification::centredLeft, false);
}

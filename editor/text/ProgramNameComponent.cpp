/*
 * Shows the preset name in a rounded field and turns clicks, Return and wheel movement into
 * commands for the handler, sending nothing when the handler is null. Hover and focus state only
 * change how paint draws the text and a keyboard-focus underline.
 */
#include "editor/text/ProgramNameComponent.h"

#include "core/interfaces/UICommandHandler.h"
#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

ProgramNameComponent::ProgramNameComponent (UICommandHandler* handler)
    : commandHandler (handler), font (FontHolder::getInstance()->getRegularTypeface().withHeight (getFontSize (2)))
{
    // Needed for Return to reach keyPressed and for Tab focus to show the underline.
    setWantsKeyboardFocus (true);
}

void ProgramNameComponent::setPresetName (const juce::String& text)
{
    if (text == presetName)
        return;

    presetName = text;
    repaint();
}

void ProgramNameComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ProgramNameComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ProgramNameComponent::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged off the field and released elsewhere is how a user backs out of a click.
    if (commandHandler != nullptr && e.mods.isLeftButtonDown() && getLocalBounds().contains (e.getPosition()))
        commandHandler->handleCommand (browsePresetsCommand, 0);
}

void ProgramNameComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (commandHandler == nullptr)
        return;

    const auto delta = e.mods.isShiftDown() ? wheel.deltaX : wheel.deltaY;
    // Shift makes a horizontal wheel step count; a positive delta selects the previous preset, a
    // negative one the next.
    commandHandler->handleCommand (delta >= 0.0f ? previousPresetCommand : nextPresetCommand, 0);
}

bool ProgramNameComponent::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress (juce::KeyPress::returnKey))
        return false;

    if (commandHandler != nullptr)
        commandHandler->handleCommand (browsePresetsCommand, 0);

    return true;
}

void ProgramNameComponent::focusGained (FocusChangeType cause)
{
    // Only Tab focus counts, so a mouse click that focuses the field draws no underline.
    focusFromKeyboard = cause == focusChangedByTabKey;
    repaint();
}

void ProgramNameComponent::focusLost (FocusChangeType) { repaint(); }

void ProgramNameComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff30323d));
    // A corner radius of half the height rounds the ends fully.
    g.fillRoundedRectangle (bounds, bounds.getHeight() * 0.5f);

    g.setColour (theme::colour (hovered ? 6u : 5u));
    g.setFont (font);
    g.drawText (presetName, getLocalBounds(), juce::Justification::centred, true);

    if (focusFromKeyboard && isEnabled() && hasKeyboardFocus (true))
    {
        const auto textWidth = font.getStringWidthFloat (presetName);
        g.setColour (theme::colour (3u));
        // The underline spans the text, centred, one pixel tall and four above the bottom;
        // example: width 200 and text 80 wide start it at x = 60.
        g.fillRect (juce::Rectangle<float> ((bounds.getWidth() - textWidth) * 0.5f, bounds.getHeight() - 4.0f,
                                            textWidth, 1.0f));
    }
}

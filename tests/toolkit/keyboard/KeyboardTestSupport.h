/*
 * Shared helpers for keyboard tests: short names for modifiers, a builder for key presses, the
 * command table as the processor registers it, and key and mouse input sent through the window's
 * peer the way the system sends it.
 */
#pragma once

#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/keyboard/Shortcuts.h"

namespace keytest
{
// commandModifier is Ctrl on most platforms and Cmd on macOS.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// A text of 0 gives a key press with no character.
inline juce::KeyPress key (int code, int modifiers = 0, juce::juce_wchar text = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), text);
}

/** The system's command table, as the processor registers it. */
inline void registerCommandTable (keyboard::Shortcuts& r)
{
    using juce::KeyPress;
    using M = keyboard::Shortcuts::Mode;
    // Each category's id is passed to the commands registered under it.
    const int file = r.addCategory ("File");
    const int edit = r.addCategory ("Edit");
    const int menu = r.addCategory ("Menu");
    const int browser = r.addCategory ("Browser");
    r.addCommand ("file--new", "New", { key ('n', ctrl) }, file, M::free);
    r.addCommand ("file--open", "Open", { key ('o', ctrl) }, file, M::free);
    r.addCommand ("file--save", "Save", { key ('s', ctrl) }, file, M::free);
    r.addCommand ("file--save-as", "Save As", { key ('s', ctrl | shift) }, file, M::free);
    r.addCommand ("file--prev", "Prev Preset", { key (KeyPress::leftKey, shift | alt) }, file, M::free);
    r.addCommand ("file--next", "Next Preset", { key (KeyPress::rightKey, shift | alt) }, file, M::free);
    r.addCommand ("edit--activate", "Activate", { key (KeyPress::returnKey) }, edit, M::fixed);
    r.addCommand ("edit--alt-activate", "Alternate Activate", { key (KeyPress::returnKey, shift) }, edit, M::fixed);
    // A command may have more than one default key; cut has two.
    r.addCommand ("edit--cut", "Cut", { key ('x', ctrl), key (KeyPress::deleteKey, shift) }, edit, M::keepDefaults);
    r.addCommand ("edit--copy", "Copy", { key ('c', ctrl), key (KeyPress::insertKey, ctrl) }, edit, M::keepDefaults);
    r.addCommand ("edit--paste", "Paste", { key ('v', ctrl), key (KeyPress::insertKey, shift) }, edit, M::keepDefaults);
    r.addCommand ("edit--delete", "Delete", { key (KeyPress::deleteKey), key (KeyPress::backspaceKey) }, edit,
                  M::fixed);
    r.addCommand ("edit--duplicate", "Duplicate", { key ('d', ctrl) }, edit, M::free);
    r.addCommand ("edit--select-all", "Select All", { key ('a', ctrl) }, edit, M::keepDefaults);
    r.addCommand ("edit--cancel", "Cancel", { key (KeyPress::escapeKey) }, edit, M::fixed);
    r.addCommand ("edit--undo", "Undo", { key ('z', ctrl) }, edit, M::keepDefaults);
    r.addCommand ("edit--redo", "Redo", { key ('y', ctrl), key ('z', ctrl | shift) }, edit, M::keepDefaults);
    r.addCommand ("edit--ab", "A/B", { key ('a', shift | alt) }, edit, M::free);
    r.addCommand ("menu--options", "Show Options", { key (44, ctrl) }, menu, M::free);
    r.addCommand ("menu--reset-ui-size", "Reset UI Size", { key (82, ctrl | shift) }, menu, M::free);
    r.addCommand ("menu--toggle-midi-learn", "Toggle MIDI Learn", { key ('m', ctrl) }, menu, M::free);
    r.addCommand ("browser--show-as-list", "Show as List", { key ('l', ctrl) }, browser, M::free);
    r.addCommand ("browser--show-as-grid", "Show as Grid", { key ('g', ctrl) }, browser, M::free);
}

/** Delivers a key press through the window's peer to the component with the keyboard focus. */
inline bool press (juce::Component& anyInWindow, const juce::KeyPress& k)
{
    auto* peer = anyInWindow.getPeer();
    // Returns false when the component has no window or nothing handled the key.
    return peer != nullptr && peer->handleKeyPress (k);
}

/** Plays a click of the main mouse source at a point of the component. */
inline void click (juce::Component& c, juce::Point<int> local)
{
    auto* peer = c.getPeer();

    if (peer == nullptr)
        return;

    // The peer works in coordinates of its top component, so the point is converted from the
    // component's own.
    const auto at = peer->getComponent().getLocalPoint (&c, local).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    // A move with no buttons, then a left-button down and an up, at rising timestamps one
    // millisecond apart.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent (
        juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 1);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            now + 2);
    // Lets results that arrive through the message loop happen before the caller checks them.
    pump (20);
}
} // namespace keytest

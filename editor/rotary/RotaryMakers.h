#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

class Widget;

/** Makers for the widget type registry (WidgetTypeRegistry::PlainMaker): each returns a knob with
    its construction defaults, unbound until the widget factory adds it. */
std::unique_ptr<Widget> createRotaryBase();
std::unique_ptr<Widget> createWexRotary();

/** The product's knob at its three resolutions, smallest first ("plugin/rotary--sm.png",
    "plugin/rotary--md.png", "plugin/rotary--lg.png"), from the shared image cache; a strip that
    cannot be loaded is left out. */
std::vector<juce::Image> loadKnobFilmstrips();

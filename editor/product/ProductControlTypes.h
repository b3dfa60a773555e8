#pragma once

#include <memory>

class Widget;
class WidgetTypeRegistry;

/** Widget type ids of the product's knobs, buttons, text selectors and drop-down. */
namespace productTypes
{
constexpr int highlightedRotary = 1;
constexpr int smallRotary = 0xF0FE;
constexpr int syncButton = 0xF0FC;
constexpr int powerButton = 0xF0FA;
constexpr int textRadioButton = 0xF0F9;
constexpr int lockButton = 0xF0F2;
constexpr int voiceTextRadio = 0xF0F5;
constexpr int verticalTextRadio = 0xF0F6;
/** A second id for the standard knob (the synced delay times use it). */
constexpr int highlightedRotaryAlt = 0xF0F7;
constexpr int groupTextRadio = 0xF0FB;
constexpr int labelessMetroBox = 0xF0F8;
constexpr int modRotary = 0xF0F3;
} // namespace productTypes

/** Plain makers of the product's controls (WidgetTypeRegistry::PlainMaker): each returns the
    control with its construction defaults and default size, unbound until the factory adds it. */
std::unique_ptr<Widget> createHighlightedRotary();
std::unique_ptr<Widget> createSmallRotary();
std::unique_ptr<Widget> createModRotary();
std::unique_ptr<Widget> createPowerButton();
std::unique_ptr<Widget> createSyncButton();
std::unique_ptr<Widget> createLockButton();
std::unique_ptr<Widget> createTextRadioButton();
std::unique_ptr<Widget> createVoiceTextRadio();
std::unique_ptr<Widget> createGroupTextRadio();
std::unique_ptr<Widget> createPellinVerticalTextRadio();
std::unique_ptr<Widget> createLabelessMetroBox();

/** Registers the product's knobs, buttons, text selectors and drop-down under their type ids, with
    the bitmap button (type 2) among them as the product lays its types out. A type id registered
    before keeps its maker. */
void registerProductControlTypes (WidgetTypeRegistry& registry);

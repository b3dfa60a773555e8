/*
 * Maps the product's widget type ids to plain makers. Each create function only constructs one
 * control, so any sizing comes from that control's constructor. registerProductControlTypes passes
 * bare function pointers, so no maker holds any state.
 */
#include "editor/product/ProductControlTypes.h"

#include "editor/controls/ControlTypes.h"
#include "editor/product/GroupTextRadio.h"
#include "editor/product/HighlightedRotary.h"
#include "editor/product/LabelessMetroBox.h"
#include "editor/product/LockButton.h"
#include "editor/product/ModRotary.h"
#include "editor/product/PellinVerticalTextRadio.h"
#include "editor/product/PowerButton.h"
#include "editor/product/SmallRotary.h"
#include "editor/product/SyncButton.h"
#include "editor/product/TextRadioButton.h"
#include "editor/product/VoiceTextRadio.h"
#include "editor/widgets/WidgetTypeRegistry.h"

// This maker backs two ids, highlightedRotary and highlightedRotaryAlt, so both ids build the same
// kind of knob.
std::unique_ptr<Widget> createHighlightedRotary() { return std::make_unique<HighlightedRotary>(); }
std::unique_ptr<Widget> createSmallRotary() { return std::make_unique<SmallRotary>(); }
std::unique_ptr<Widget> createModRotary() { return std::make_unique<ModRotary>(); }
std::unique_ptr<Widget> createPowerButton() { return std::make_unique<PowerButton>(); }
std::unique_ptr<Widget> createSyncButton() { return std::make_unique<SyncButton>(); }
std::unique_ptr<Widget> createLockButton() { return std::make_unique<LockButton>(); }
std::unique_ptr<Widget> createTextRadioButton() { return std::make_unique<TextRadioButton>(); }
std::unique_ptr<Widget> createVoiceTextRadio() { return std::make_unique<VoiceTextRadio>(); }
std::unique_ptr<Widget> createGroupTextRadio() { return std::make_unique<GroupTextRadio>(); }
std::unique_ptr<Widget> createPellinVerticalTextRadio() { return std::make_unique<PellinVerticalTextRadio>(); }
std::unique_ptr<Widget> createLabelessMetroBox() { return std::make_unique<LabelessMetroBox>(); }

// Makes thirteen registrations from twelve distinct makers: eleven defined above plus the shared
// bitmap button's createWexButton.
void registerProductControlTypes (WidgetTypeRegistry& registry)
{
    using Maker = WidgetTypeRegistry::PlainMaker;
    registry.registerType (productTypes::highlightedRotary, Maker { &createHighlightedRotary });
    registry.registerType (productTypes::smallRotary, Maker { &createSmallRotary });
    // wexButtonTypeId and createWexButton come from ControlTypes.h, so the shared bitmap button is
    // registered alongside the product's own controls.
    registry.registerType (wexButtonTypeId, Maker { &createWexButton });
    registry.registerType (productTypes::syncButton, Maker { &createSyncButton });
    registry.registerType (productTypes::powerButton, Maker { &createPowerButton });
    registry.registerType (productTypes::textRadioButton, Maker { &createTextRadioButton });
    registry.registerType (productTypes::lockButton, Maker { &createLockButton });
    registry.registerType (productTypes::voiceTextRadio, Maker { &createVoiceTextRadio });
    registry.registerType (productTypes::verticalTextRadio, Maker { &createPellinVerticalTextRadio });
    // This is a second id for the same maker; each call still builds a separate knob.
    registry.registerType (productTypes::highlightedRotaryAlt, Maker { &createHighlightedRotary });
    registry.registerType (productTypes::groupTextRadio, Maker { &createGroupTextRadio });
    registry.registerType (productTypes::labelessMetroBox, Maker { &createLabelessMetroBox });
    registry.registerType (productTypes::modRotary, Maker { &createModRotary });
}

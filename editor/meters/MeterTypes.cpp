/*
 * Registers the three meter widget types with the registry, binding each maker to the editor's
 * frame list and, for the CPU meter, to the audio state.
 */
#include "editor/meters/MeterTypes.h"

#include "editor/meters/CPUMeterWidget.h"
#include "editor/meters/PolyMeterWidget.h"
#include "editor/meters/WexVUMeter.h"

void registerMeterTypes (WidgetTypeRegistry& types, PerFrame& perFrame, AudioState& audioState)
{
    types.registerType (CPUMeterWidget::typeId, CPUMeterWidget::maker (perFrame, audioState));
    types.registerType (WexVUMeter::typeId, WexVUMeter::maker (perFrame));
    types.registerType (PolyMeterWidget::typeId, PolyMeterWidget::maker (perFrame));
}

#pragma once

class PerFrame;
class WidgetTypeRegistry;
struct AudioState;

/** Registers the CPU meter, the level meter and the voice meter under their widget types, with
    makers bound to the editor's frame list and, for the CPU meter, the processor's audio state. */
void registerMeterTypes (WidgetTypeRegistry& types, PerFrame& perFrame, AudioState& audioState);

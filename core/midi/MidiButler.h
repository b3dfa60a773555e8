#pragma once

#include "core/util/AsyncCallback.h"

#include <atomic>

class ActionHandler;
class MidiMappings;

/**
    Carries a learned controller from the audio thread to the message thread: the audio thread
    captures the last controller seen while learning is on, and the next timer tick maps it to the
    learn target as an undoable action. Learning stays on afterwards so the next control can be
    picked.
*/
class MidiButler final : public AsyncCallback
{
public:
    /** Neither is owned; both must outlive the butler. Starts the 30 ms timer. */
    MidiButler (MidiMappings& mappings, ActionHandler& actionHandler);

    /** [audio thread] Remembers the controller when learning is on; the last one before the next
        tick wins. No lock, no allocation. */
    void captureController (int controller, int channel) noexcept;

protected:
    void handleAsyncCallback() override;

private:
    MidiMappings& mappings;
    ActionHandler& actions;
    std::atomic<int> captured { 0 };
};

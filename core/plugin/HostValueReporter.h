#pragma once

#include "core/util/Broadcaster.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

/**
    Keeps the value the host last knows of each parameter, and tells the host of every parameter
    whose value the plug-in changed without being asked: a preset, program or partset load, A/B, the
    end of an audition, the reset to defaults, undo and redo. A host that keeps its own copy of the
    values (read once, then followed through the wrapper's automation calls) saves that copy beside
    the plug-in's state and puts it back when the project is reopened, so a value it never heard of
    would win over the state.

    The host knows a value when it passed through a parameter's change message, whichever side
    sent it: the host's own set, an edit in the editor, or a report from here. A report is that
    same message for a value already in place, so it sets nothing, adds no undo step and leaves the
    modified mark alone; a host that sets the reported value back finds it unchanged.
*/
class HostValueReporter final : private juce::AudioProcessorParameter::Listener,
                                private Broadcaster::Listener,
                                private juce::AsyncUpdater
{
public:
    /** [message thread] Takes the current values as known to the host and listens to every
        parameter of the processor and to the document's loads. Neither is owned; both must
        outlive the reporter. */
    HostValueReporter (juce::AudioProcessor& processor, Broadcaster& document);
    ~HostValueReporter() override;

    HostValueReporter (const HostValueReporter&) = delete;
    HostValueReporter& operator= (const HostValueReporter&) = delete;

    /** Any thread: the reports follow on the message thread, once whatever changed the values has
        finished; several requests fold into one pass. */
    void reportChangesSoon();
    /** [message thread] Reports now every parameter whose value differs from what the host knows. */
    void reportChanges();
    /** [message thread] The host set the values itself (its state block) and reads them from the
        plug-in: the current values become the known ones and nothing is reported. */
    void takeCurrentAsKnown();

private:
    /** Any thread, the audio thread included: one store, no lock and no allocation. */
    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    /** The document's loads may run on the program loader thread. */
    void changed (Broadcaster*) override;
    void handleAsyncUpdate() override;

    juce::AudioProcessor& processor;
    Broadcaster& document;
    const int count;
    std::unique_ptr<std::atomic<float>[]> known;
};

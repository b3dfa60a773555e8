/*
 * Keeps, for each parameter, the last value the host has seen, and re-sends a parameter's own
 * change message for any value that has moved away from it. The constructor records the current
 * values as the starting point and then listens to every parameter and to the document. Each
 * change message, whatever its source, stores its value through parameterValueChanged. A document
 * broadcast schedules one async pass, and that pass compares the current values with the stored
 * ones.
 */
#include "core/plugin/HostValueReporter.h"

HostValueReporter::HostValueReporter (juce::AudioProcessor& processorToReport, Broadcaster& documentToWatch)
    : processor (processorToReport),
      document (documentToWatch),
      count (processorToReport.getParameters().size()),
      known (std::make_unique<std::atomic<float>[]> (static_cast<size_t> (count)))
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < count; ++i)
    {
        // The value is stored before listening starts, so the first pass finds nothing to report
        // for values the host already read at insertion.
        known[static_cast<size_t> (i)].store (parameters[i]->getValue());
        parameters[i]->addListener (this);
    }
    document.addListener (this);
}

HostValueReporter::~HostValueReporter()
{
    // Cancelled first so that no queued pass calls reportChanges while the listeners below are
    // being detached.
    cancelPendingUpdate();
    document.removeListener (this);
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < count; ++i)
        parameters[i]->removeListener (this);
}

void HostValueReporter::reportChangesSoon() { triggerAsyncUpdate(); }

void HostValueReporter::reportChanges()
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelPendingUpdate();

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < count; ++i)
    {
        auto* parameter = parameters[i];
        const auto value = parameter->getValue();
        // The message comes back here and records the value as known.
        if (value != known[static_cast<size_t> (i)].load())
            parameter->sendValueChangedMessageToListeners (value);
    }
}

void HostValueReporter::takeCurrentAsKnown()
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelPendingUpdate();

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < count; ++i)
        known[static_cast<size_t> (i)].store (parameters[i]->getValue());
}

void HostValueReporter::parameterValueChanged (int index, float newValue)
{
    // A parameter added after construction is outside the range counted then, so its messages are
    // ignored.
    if (index >= 0 && index < count)
        known[static_cast<size_t> (index)].store (newValue);
}

void HostValueReporter::changed (Broadcaster*) { reportChangesSoon(); }

void HostValueReporter::handleAsyncUpdate() { reportChanges(); }

#include "engine/ugens/DelayLineModule.h"

#include "engine/graph/Buffers.h"

#include <cmath>

DelayLineModule::~DelayLineModule() { freeAligned (buffer); }

void DelayLineModule::setSampleRate (float rate)
{
    samplesPerMs = rate / 1000.0f;
    if (! (maxDelayMs > 0.0f))
        return;

    // The product is formed in double: in float a long delay such as 3050 ms at 44100 Hz
    // rounds just below the whole number and the ring comes out one sample short.
    const auto samples = static_cast<float> (static_cast<double> (maxDelayMs) * static_cast<double> (rate) / 1000.0);
    const int n = static_cast<int> (samples);
    if (std::fabs (length - static_cast<float> (n)) <= 1e-6f)
        return;

    freeAligned (buffer);
    buffer = nullptr;
    length = 0.0f;
    writePosition = 0.0f;
    if (n < 1)
        return;

    buffer = static_cast<float*> (allocAligned (static_cast<size_t> (n) * sizeof (float)));
    if (buffer == nullptr)
        return;

    length = static_cast<float> (n);
    fillBuffer (buffer, 0.0f, n);
    bufferClear = true;
}

int DelayLineModule::applySetting (const ModuleSetting& setting)
{
    if (setting.id == settingMaxDelayMs)
        maxDelayMs = static_cast<float> (setting.value);
    return 0;
}

void DelayLineModule::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::value)
        delayOffset = event.floatValue;
}

void DelayLineModule::reset() noexcept
{
    if (buffer != nullptr && ! bufferClear)
        fillBuffer (buffer, 0.0f, static_cast<int> (length));
    bufferClear = true;
    writePosition = 0.0f;
}

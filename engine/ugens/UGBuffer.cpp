#include "engine/ugens/UGBuffer.h"

#include "engine/graph/AudioEngine.h"

bool UGBuffer::configure() noexcept
{
    if (! silenceCheck)
        return true;

    // Compared with == so that -0.0 counts as silence and NaN does not.
    const float* buffer = outputs[0].buffer;
    const int n = engine->getSubBlockLength();
    for (int i = 0; i < n; ++i)
        if (! (buffer[i] == 0.0f))
            return true;

    outputs.setZero (0);
    return true;
}

void UGBuffer::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::silenceCheck)
        silenceCheck = event.getSilenceCheck();
}

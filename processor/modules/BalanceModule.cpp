#include "processor/modules/BalanceModule.h"

#include "processor/modules/ProductModules.h"

BalanceModule::BalanceModule() noexcept
{
    numInputs = 3;
    numOutputs = 2;
}

void BalanceModule::bindPorts()
{
    for (int i = 0; i < 3; ++i)
        inputs.bind (i, in[i]);
    outputs.bind (0, outLeft);
    outputs.bind (1, outRight);
}

bool BalanceModule::configure() noexcept
{
    for (int i = 0; i < 3; ++i)
        stride[i] = inputs.stride (i);
    return true;
}

void BalanceModule::process (int n) noexcept
{
    const float* left = in[0];
    const float* right = in[1];
    const float* balance = in[2];
    const int sl = stride[0], sr = stride[1], sb = stride[2];

    if (mono)
    {
        // Nothing downstream reads the right path of a mono host, but a stale buffer would
        // still be heard by anything that did.
        for (int i = 0; i < n; ++i, left += sl)
        {
            *outLeft++ = *left;
            *outRight++ = 0.0f;
        }
        return;
    }

    constexpr float boost = 1.3333334f;

    if (sb == 0)
    {
        const float b = *balance;
        const float gainLeft = (1.0f - b * b) * boost;
        const float gainRight = (1.0f - (1.0f - b) * (1.0f - b)) * boost;
        for (int i = 0; i < n; ++i, left += sl, right += sr)
        {
            *outLeft++ = *left * gainLeft;
            *outRight++ = *right * gainRight;
        }
        return;
    }

    for (int i = 0; i < n; ++i, left += sl, right += sr, balance += sb)
    {
        const float b = *balance;
        *outLeft++ = *left * (1.0f - b * b) * boost;
        *outRight++ = *right * (1.0f - (1.0f - b) * (1.0f - b)) * boost;
    }
}

void BalanceModule::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == productMessage::monoHost)
        mono = event.intValue != 0;
}

/*
 * Publishes two constant outputs: the chain id, fixed when the ports are bound, and the owning
 * chain's voice value, read again at each configure().
 */
#include "engine/ugens/UGChainState.h"

#include "engine/graph/Chain.h"

void UGChainState::bindPorts()
{
    outputs.bind (0, out0);
    outputs.bind (1, out1);
    chainIndexValue = static_cast<float> (chainId);
}

bool UGChainState::configure() noexcept
{
    // Without an owning chain the voice output is 0.
    voiceValue = ownChain != nullptr ? static_cast<float> (ownChain->getVoiceValue()) : 0.0f;
    outputs.setConstant (0);
    outputs.setConstant (1);
    return true;
}

void UGChainState::process (int) noexcept
{
    outputs.writeConstant (0, chainIndexValue);
    outputs.writeConstant (1, voiceValue);
}

#include "editor/frame/BackBufferKeeper.h"

juce::Component* BackBufferKeeper::findKeptWindow (juce::Component& component)
{
    auto* window = component.getTopLevelComponent();

    if (window == nullptr || ! window->isShowing())
        return nullptr;

    // A window embedded in a host's window has no title bar of its own and no window manager
    // answering its moves.
    auto* peer = window->getPeer();

    if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0)
        return nullptr;

    return window;
}

void BackBufferKeeper::keep (juce::Component& component)
{
    const auto now = juce::Time::getMillisecondCounter();

    if (keptOnce && now - lastKeptMs < intervalMs)
        return;

    if (auto* window = findKeptWindow (component))
    {
        window->repaint (0, 0, 1, 1);
        lastKeptMs = now;
        keptOnce = true;
    }
}

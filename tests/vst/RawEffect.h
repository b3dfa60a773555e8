#pragma once

#include <chrono>
#include <functional>
#include <poll.h>
#include <vector>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

#include <X11/Xlib.h>

/** The calls a host without JUCE makes into a plug-in's effect, shared by the tests' own hosts. */
namespace rawvst
{
inline Vst2::VstIntPtr dispatch (Vst2::AEffect* effect, int opcode, int index = 0, Vst2::VstIntPtr value = 0,
                                 void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

/** The plug-in's state block, as a host saves it with its session; empty when it gives none. */
inline std::vector<char> getState (Vst2::AEffect* effect)
{
    void* data = nullptr;
    const auto size = dispatch (effect, Vst2::effGetChunk, 0, 0, &data);

    if (data == nullptr || size <= 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    return { bytes, bytes + size };
}

/** Gives the plug-in a state block, as a host does when it opens a session. */
inline void setState (Vst2::AEffect* effect, std::vector<char> state)
{
    dispatch (effect, Vst2::effSetChunk, 0, static_cast<Vst2::VstIntPtr> (state.size()), state.data());
}

/** One round of a host's idle timer: effEditIdle (when there is an effect), and the host's own X
    events taken. */
inline void idle (Vst2::AEffect* effect, ::Display* display)
{
    if (effect != nullptr)
        dispatch (effect, Vst2::effEditIdle);

    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
    }
}

/** Idles as a host's timer does until the condition holds or the time is up; returns the
    condition. Wakes early when the X server has news. */
inline bool idleUntil (Vst2::AEffect* effect, ::Display* display, const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds (60))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    for (;;)
    {
        idle (effect, display);

        if (condition())
            return true;

        if (std::chrono::steady_clock::now() > deadline)
            return false;

        pollfd fd { ConnectionNumber (display), POLLIN, 0 };
        ::poll (&fd, 1, 10);
    }
}
} // namespace rawvst

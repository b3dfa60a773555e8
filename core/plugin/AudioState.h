#pragma once

#include <atomic>

/** What the editor's meters read of the audio thread. Every field is stored sequentially
    consistent, so a reader on another thread sees current values without a lock. */
struct AudioState
{
    std::atomic<bool> prepared { false };
    /** Smoothed, 0 to 100. */
    std::atomic<float> cpuLoad { 0.0f };
    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<int> inputChannels { 0 };
    std::atomic<int> outputChannels { 0 };
};

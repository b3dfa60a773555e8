#pragma once

// The whole processor's scenes, in one place for the golden-output test and the processor
// benchmark: how a scene's processor starts, which host blocks it gets, what input, automation
// and preset change it sees, and the hash of everything it puts out.

#include "engine/ugens/UGNoise.h"

#include <cstdint>
#include <memory>
#include <vector>

class PluginProcess;

namespace processor_scenes
{
constexpr double sampleRate = 44100.0;

/** The parameter state a scene's processor starts from. */
enum class Start
{
    defaults,      // every parameter at its default: one plain voice
    busy,          // every voice busy (echo_scenes::applyBusy)
    factoryDefault // the factory program a fresh instance loads, as a host gets it
};

/** [message thread] A processor for stereo at sampleRate, prepared for host blocks of up to
    maxBlock, in the given starting state. The process-wide random state the processor takes is
    fixed first: JUCE's shared generator, from which the grains draw their lengths, and the seed
    of its first noise generator (the LFOs' "Random" shape), which by default is the one the
    first processor of a process gets. So a scene repeats to the bit whatever ran before it. */
std::unique_ptr<PluginProcess> createProcessor (Start start, int maxBlock,
                                                uint32_t firstNoiseSeed = UGNoise::firstSeed);

enum class Automation
{
    none,
    randomParameters // every eighth block, a random parameter to a random value
};

struct Scene
{
    const char* name; // key in the expected-values file: letters, digits and '_'
    Start start;
    int blockSize;  // host block size; 0 draws a size from 1 to the prepared maximum per block
    int blocks;     // host blocks rendered
    int gateBlocks; // the input is noise for this many blocks, then as many of silence, and so on
    Automation automation;
    int presetChangeBlock; // before this block the scene's second factory program is loaded; -1: never
    uint32_t firstNoiseSeed;
};

/** The golden-output scenes, in the order of the expected-values file. */
const std::vector<Scene>& goldenScenes();

/** [message thread] Renders the scene on a new processor and returns a 64-bit FNV-1a hash over
    the bit patterns of every output sample, channel by channel within each block. */
uint64_t renderHash (const Scene& scene);
} // namespace processor_scenes

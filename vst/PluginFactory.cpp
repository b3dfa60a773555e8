#include "processor/PluginProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The processor factory JUCE's wrappers call for every new instance. The core reads the wrapper
    type that JUCE sets just before the call. A constructor that throws frees the memory again and
    the exception leaves here. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new PluginProcess(); }

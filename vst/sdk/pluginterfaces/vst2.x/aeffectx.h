#pragma once
// Forwards JUCE's VST 2 wrapper to Debian's fst headers.
//
// fst declares the speaker arrangement with a flexible array of speakers, while JUCE's
// VstSpeakerConfigurationHolder sizes its allocation as if the struct already held eight
// speakers inline. With fst's layout, any host that exchanges a speaker arrangement makes JUCE
// write past the block it allocated. We rename fst's type while including it and declare the
// arrangement with eight inline speakers, which keeps the binary layout of its first members.
#define VstSpeakerArrangement fstFlexibleVstSpeakerArrangement
// JUCE uses opcodes that fst has not documented yet; without this they are deprecated. fst also
// marks them with #warning, which GCC cannot silence by pragma: targets that include these headers
// compile with -Wno-cpp.
#define FST_DONT_DEPRECATE_UNKNOWN 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <pluginterfaces/fst/aeffectx.h>
#pragma GCC diagnostic pop
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert (sizeof (VstSpeakerArrangement)
                   == sizeof (fstFlexibleVstSpeakerArrangement) + 8 * sizeof (VstSpeakerProperties),
               "the inline arrangement must keep fst's header layout");

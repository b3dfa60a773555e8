#pragma once
// Forwards JUCE's VST 2 wrapper to Debian's fst headers.
//
// fst declares the speaker arrangement with a flexible array of speakers, while JUCE's
// VstSpeakerConfigurationHolder sizes its allocation as if the struct already held eight
// speakers inline. With fst's layout, any host that exchanges a speaker arrangement makes JUCE
// write past the block it allocated. We rename fst's type while including it and declare the
// arrangement with eight inline speakers, which keeps the binary layout of its first members.
#define VstSpeakerArrangement fstFlexibleVstSpeakerArrangement
#include <pluginterfaces/fst/aeffectx.h>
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

// JUCE's VST 2 wrapper sees our forwarding headers exactly as it does here: inside namespace Vst2.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

using namespace juce;
#include <juce_audio_processors/format_types/juce_VSTCommon.h>

TEST (VstSpeakerArrangement, HoldsEightSpeakersInline)
{
    // JUCE allocates max(8, n) - 8 extra speakers beyond sizeof the arrangement.
    EXPECT_GE (sizeof (Vst2::VstSpeakerArrangement), 2 * sizeof (int) + 8 * sizeof (Vst2::VstSpeakerProperties));
    EXPECT_EQ (offsetof (Vst2::VstSpeakerArrangement, speakers), 2 * sizeof (int));
}

TEST (VstSpeakerArrangement, ConfigurationHolderCopiesStereoAndWideLayouts)
{
    for (const auto& set :
         { AudioChannelSet::stereo(), AudioChannelSet::create7point1(), AudioChannelSet::discreteChannels (12) })
    {
        SCOPED_TRACE (set.size());
        const SpeakerMappings::VstSpeakerConfigurationHolder holder (set);
        const auto copy = holder;
        ASSERT_EQ (copy.get().numChannels, set.size());
        for (int i = 0; i < set.size(); ++i)
            EXPECT_EQ (copy.get().speakers[i].type, holder.get().speakers[i].type);
    }
}

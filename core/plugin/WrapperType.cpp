/*
 * Translates JUCE's wrapper enumeration into the system's own wrapper numbers, and turns those
 * numbers into the short names the log prints.
 */
#include "core/plugin/WrapperType.h"

namespace wrapper
{
int toWrapperNumber (juce::AudioProcessor::WrapperType type) noexcept
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST:
            return vst;
        case juce::AudioProcessor::wrapperType_VST3:
            return vst3;
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return audioUnit;
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
            return audioUnitV3;
        case juce::AudioProcessor::wrapperType_AAX:
            return aax;
        case juce::AudioProcessor::wrapperType_Standalone:
            return standalone;
        case juce::AudioProcessor::wrapperType_Unity:
            return unity;
        case juce::AudioProcessor::wrapperType_LV2:
            return lv2;
        // Undefined and any enumerator without a case here both give 0.
        case juce::AudioProcessor::wrapperType_Undefined:
        default:
            return undefined;
    }
}

const char* getWrapperName (int wrapperNumber) noexcept
{
    // Unity and LV2 have numbers but no case here, so they are named "undefined". RTAS has a name,
    // although toWrapperNumber never returns it.
    switch (wrapperNumber)
    {
        case vst:
            return "vst";
        case vst3:
            return "vst3";
        case audioUnit:
            return "au";
        case audioUnitV3:
            return "au3";
        case rtas:
            return "rtas";
        case aax:
            return "aax";
        case standalone:
            return "standalone";
        default:
            return "undefined";
    }
}
} // namespace wrapper

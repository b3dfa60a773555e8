#include "processor/partsets/PartsetKinds.h"

#include "processor/params/ParameterIndex.h"
#include "storage/partsets/PartsetRegistry.h"

namespace
{
std::vector<PartsetDefinition> buildPartsets()
{
    using I = ParameterIndex;
    std::vector<PartsetDefinition> partsets {
        { 0,
          "Grain",
          "Grain",
          360,
          190,
          { { "Envelope", I::grainShape }, { "Range", I::grainRange }, { "Size", I::grainSize } } },
        { 1,
          "Tracking",
          "Tracking",
          260,
          190,
          { { "Speed", I::trackSpeed }, { "LP", I::trackLP }, { "HP", I::trackHP }, { "Channel", I::trackChannel } } },
    };

    static const char* const voiceTitles[I::numVoices] = { "Voice 1", "Voice 2", "Voice 3", "Voice 4", "Voice 5" };
    for (int v = 0; v < I::numVoices; ++v)
    {
        using V = VoiceParameter;
        auto at = [v] (V parameter) { return I::voice (v, parameter); };
        partsets.push_back ({ 2 + v,
                              "Voice",
                              voiceTitles[v],
                              445,
                              95,
                              {
                                  { "Volume", at (V::wetVolume) },
                                  { "Pan", at (V::pan) },
                                  { "Resonance", at (V::fltrRes) },
                                  { "Cutoff", at (V::fltrCutoff) },
                                  { "FilterType", at (V::filterType) },
                                  { "DiatonicTranspose", at (V::diatonicTune) },
                                  { "LinearTranspose", at (V::tune) },
                                  { "ShiftMode", at (V::shiftMode) },
                                  { "Feedback", at (V::feedback) },
                                  { "SyncTime", at (V::syncTime) },
                                  { "DelayTime", at (V::delayTime) },
                                  { "On", at (V::on) },
                              } });
    }
    return partsets;
}
} // namespace

const std::vector<PartsetKindDefinition>& PartsetKinds::getKinds()
{
    static const std::vector<PartsetKindDefinition> kinds {
        { "Grain", "plugin/grain.xml" },
        { "Tracking", "plugin/tracking.xml" },
        { "Voice", "plugin/voice.xml" },
    };
    return kinds;
}

const std::vector<PartsetDefinition>& PartsetKinds::getPartsets()
{
    static const auto partsets = buildPartsets();
    return partsets;
}

std::vector<int> PartsetKinds::getParameterIndices (const PartsetDefinition& partset)
{
    std::vector<int> indices;
    indices.reserve (partset.elements.size());
    for (const auto& element : partset.elements)
        indices.push_back (element.parameterIndex);
    return indices;
}

void PartsetKinds::registerAll (PartsetRegistrar& registrar)
{
    for (const auto& kind : getKinds())
        registrar.setFactoryPartsets (kind);
    for (const auto& partset : getPartsets())
        registrar.registerPartset (partset);
}

void PartsetKinds::registerWith (PartsetRegistry& registry)
{
    for (const auto& partset : getPartsets())
        registry.add ({ partset.id, partset.kindName, getParameterIndices (partset) });
}

/*
 * Builds the product's seven partset definitions once and hands them, with the three partset
 * kinds, to a partset registry. Grain takes id 0 and tracking id 1. A loop adds one voice partset
 * per voice from id 2, all of kind "Voice" with the same attribute names. registerAll feeds an
 * abstract registrar. registerWith fills a PartsetRegistry directly: it loads each kind's factory
 * list from the string resources, then adds each partset as a descriptor. In both, every kind is
 * registered before any partset.
 */
#include "processor/partsets/PartsetKinds.h"

#include "processor/params/ParameterIndex.h"
#include "storage/packages/StringResourceHolder.h"
#include "storage/partsets/PartsetRegistry.h"

#include <stdexcept>

namespace
{
std::vector<PartsetDefinition> buildPartsets()
{
    using I = ParameterIndex;
    // The two numbers after the title are anchorX then anchorY, where the editor opens the
    // browser.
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

    // Only the title and the parameter indices differ between voice partsets. The kind and
    // attribute names are shared, so a saved voice partset matches any voice.
    static const char* const voiceTitles[I::numVoices] = { "Voice 1", "Voice 2", "Voice 3", "Voice 4", "Voice 5" };
    for (int v = 0; v < I::numVoices; ++v)
    {
        using V = VoiceParameter;
        // Maps a voice-relative parameter to its global index for voice v, so the element list
        // below is written once for every voice.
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
    // A function-local static, built on the first call and kept for the program's life, so the
    // returned reference stays valid.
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
    // Factory lists are set before any partset is registered, the order the header promises.
    for (const auto& kind : getKinds())
        registrar.setFactoryPartsets (kind);
    for (const auto& partset : getPartsets())
        registrar.registerPartset (partset);
}

void PartsetKinds::registerWith (PartsetRegistry& registry)
{
    for (const auto& kind : getKinds())
    {
        try
        {
            // A null result means the kind has no embedded list; it is skipped and the partsets
            // below are still added.
            if (const auto* text = StringResourceHolder::getInstance()->get (kind.factoryResource))
                registry.setFactoryPartsets (kind.kindName, *text);
        }
        catch (const std::runtime_error&)
        {
            // A build without the factory lists still offers the user's own partsets.
        }
    }

    for (const auto& partset : getPartsets())
    {
        PartsetDescriptor descriptor;
        descriptor.id = partset.id;
        descriptor.kindName = partset.kindName;
        descriptor.parameterIndices = getParameterIndices (partset);
        // Names are pushed in element order, so attributeNames[i] pairs with parameterIndices[i]
        // from getParameterIndices.
        for (const auto& element : partset.elements)
            descriptor.attributeNames.push_back (element.attributeName);
        descriptor.title = partset.title;
        descriptor.anchorX = partset.anchorX;
        descriptor.anchorY = partset.anchorY;
        registry.add (std::move (descriptor));
    }
}

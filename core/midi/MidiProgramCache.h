#pragma once

#include "core/plugin/PluginCore.h"
#include "core/util/Broadcaster.h"

#include <map>
#include <memory>

/**
    Parsed presets for the MIDI program change list, so that a program change applies a preset
    without touching files. Rebuilt on the thread that changes the list.
*/
class PluginCore::MidiProgramCache final : public Broadcaster::Listener
{
public:
    /** Listens to the programs until destroyed; none of the four is owned. A preset that cannot be
        read is logged to the instance log. */
    MidiProgramCache (presets::MidiPrograms& programs, PresetIO& presetIO, MIDIPresetLoaderThread& loader,
                      const logging::InstanceLog& log);
    ~MidiProgramCache() override;

    /** Refreshes and starts the loader thread once the list has a link. */
    void changed (Broadcaster* sender) override;
    /** Re-reads the links and parses presets not cached yet; drops presets no longer linked. */
    void refresh();

    /** The parsed preset linked to the program, or null. */
    std::shared_ptr<const juce::XmlElement> getPreset (int program) const;
    int getNumCachedPresets() const noexcept { return static_cast<int> (urlToPreset.size()); }

private:
    presets::MidiPrograms& programs;
    PresetIO& presetIO;
    MIDIPresetLoaderThread& loader;
    const logging::InstanceLog& log;
    std::map<int, juce::String> programToUrl;
    std::map<juce::String, std::shared_ptr<const juce::XmlElement>> urlToPreset;
};

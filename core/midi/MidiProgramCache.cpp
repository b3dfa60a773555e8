/*
 * Keeps parsed presets for the MIDI program list in two maps: program number to linked URL, and
 * URL to the parsed XML that every program linking that URL shares. Each change of the program
 * list runs refresh, which resyncs the links, parses only URLs not cached yet and drops presets
 * that no program links. getPreset then answers from memory with two lookups.
 */
#include "core/midi/MidiProgramCache.h"

#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/presets/MidiPrograms.h"
#include "storage/log/InstanceLog.h"
#include "storage/presets/PresetIO.h"

#include <set>
#include <stdexcept>

PluginCore::MidiProgramCache::MidiProgramCache (presets::MidiPrograms& p, PresetIO& io, MIDIPresetLoaderThread& l,
                                                const logging::InstanceLog& instanceLog)
    : programs (p), presetIO (io), loader (l), log (instanceLog)
{
    programs.addListener (this);
}

PluginCore::MidiProgramCache::~MidiProgramCache() { programs.removeListener (this); }

void PluginCore::MidiProgramCache::changed (Broadcaster*)
{
    refresh();

    // An empty list leaves the loader thread alone; it is started only once some program has a
    // link.
    if (! programs.isEmpty())
        loader.startThread();
}

void PluginCore::MidiProgramCache::refresh()
{
    for (int i = 0; i < presets::MidiPrograms::numPrograms; ++i)
    {
        if (programs.hasLink (i))
            programToUrl[i] = programs.getUrl (i);
        else
            programToUrl.erase (i);
    }

    std::set<juce::String> linked;
    for (const auto& [program, url] : programToUrl)
    {
        linked.insert (url);

        // A URL already parsed is kept, so a file is read once however many programs link to it.
        if (urlToPreset.count (url) != 0)
            continue;

        try
        {
            urlToPreset[url] = std::shared_ptr<const juce::XmlElement> (presetIO.loadPreset (url));
        }
        catch (const std::exception& e)
        {
            // Not cached: the next refresh tries again.
            logging::logInstanceMessage (log, "MIDI program list: preset " + url + " not read: " + e.what());
        }
    }

    // Erasing through the returned iterator keeps the walk valid while it drops presets whose URL
    // no program links any more.
    for (auto it = urlToPreset.begin(); it != urlToPreset.end();)
        it = linked.count (it->first) != 0 ? std::next (it) : urlToPreset.erase (it);
}

std::shared_ptr<const juce::XmlElement> PluginCore::MidiProgramCache::getPreset (int program) const
{
    const auto url = programToUrl.find (program);
    if (url == programToUrl.end())
        return nullptr;

    const auto preset = urlToPreset.find (url->second);
    return preset != urlToPreset.end() ? preset->second : nullptr;
}

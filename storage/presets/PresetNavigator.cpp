/*
 * Answers the previous and next preset buttons from one cached URL list. The list is rebuilt
 * through createPresetList only when the current URL is not in it. setList replaces the cache
 * directly, while setFilter changes the exclusions, which take effect at the next rebuild.
 */
#include "storage/presets/PresetNavigator.h"

#include "storage/finder/FolderScan.h"

PresetNavigator::PresetNavigator (const filesystem::PresetFileParser& p, const filesystem::FileSystem& fs,
                                  FactoryPresets& factory)
    : parser (p), fileSystem (fs), factoryPresets (factory)
{}

const URLs* PresetNavigator::getListFor (const juce::String& url)
{
    // The rebuild passes the exclusions, which may be null.
    if (list == nullptr || ! list->contains (url))
        list = createPresetList (url, fileSystem, factoryPresets, parser, exclusions.get());

    // createPresetList may yield null, which makes getNext and getPrevious return empty.
    return list.get();
}

juce::String PresetNavigator::getNext (const juce::String& url)
{
    const auto* urls = getListFor (url);
    return urls != nullptr ? urls->getNext (url) : juce::String();
}

juce::String PresetNavigator::getPrevious (const juce::String& url)
{
    const auto* urls = getListFor (url);
    return urls != nullptr ? urls->getPrevious (url) : juce::String();
}

// A list set here stays in use until a URL outside it arrives.
void PresetNavigator::setList (const juce::StringArray& urls) { list = std::make_unique<URLs> (urls); }

// The cached list is kept; the filter applies from the next rebuild on.
void PresetNavigator::setFilter (const juce::StringArray& urls) { exclusions = std::make_unique<URLs> (urls); }

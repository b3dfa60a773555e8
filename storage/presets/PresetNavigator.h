#pragma once

#include "storage/library/URLs.h"

#include <juce_core/juce_core.h>

#include <memory>

class FactoryPresets;

namespace filesystem
{
class FileSystem;
class PresetFileParser;
} // namespace filesystem

/**
    Answers the editor's previous and next preset buttons: a user preset steps through the presets
    of its folder in scan order, anything else through the factory programs, both wrapping at the
    ends. The list is cached while the current URL stays in it. Message thread only.
*/
class PresetNavigator
{
public:
    /** None is owned; all must outlive the navigator. */
    PresetNavigator (const filesystem::PresetFileParser& parser, const filesystem::FileSystem& fileSystem,
                     FactoryPresets& factoryPresets);

    PresetNavigator (const PresetNavigator&) = delete;
    PresetNavigator& operator= (const PresetNavigator&) = delete;

    /** The URL after the given one; empty when there is no list to step through. */
    juce::String getNext (const juce::String& url);
    /** The URL before the given one; empty when there is no list to step through. */
    juce::String getPrevious (const juce::String& url);

    /** Steps through these URLs (for instance what the browser shows) while they hold the URL. */
    void setList (const juce::StringArray& urls);
    /** Factory presets in this list are left out of lists the navigator builds itself. */
    void setFilter (const juce::StringArray& urls);

private:
    const URLs* getListFor (const juce::String& url);

    const filesystem::PresetFileParser& parser;
    const filesystem::FileSystem& fileSystem;
    FactoryPresets& factoryPresets;
    std::unique_ptr<URLs> list;
    std::unique_ptr<URLs> exclusions;
};

#pragma once

#include "storage/finder/Presets.h"
#include "storage/library/URLs.h"
#include "storage/presets/PresetFileParser.h"

#include <juce_core/juce_core.h>

#include <memory>

class FactoryPresets;

namespace filesystem
{
class FileSystem;
} // namespace filesystem

namespace presetfinder
{
/**
    Fills a found-presets list on the thread "preset-search-thread": from the factory bank, the
    bank the host state delivered, the user library, one folder or a URL list. Every start first
    stops a running search and empties the list, so the list only ever holds the latest request's
    results. Start and stop on the message thread only, and never from a listener of the list
    (those run on the search thread while it delivers).
*/
class FindPresets : private juce::Thread
{
public:
    /** What a search reads. */
    enum Scope
    {
        allSources = 0,
        oneFolder = 1,
        factoryOnly = 2,
        urlListSources = 3,
        bankOnly = 4
    };

    /** None is owned; all must outlive the finder. The settings may be null. The thread is not
        started. */
    FindPresets (Presets& target, const juce::PropertySet* settings, FactoryPresets& factoryPresets,
                 const filesystem::PresetFileParser& parser, const filesystem::FileSystem& fileSystem);

    /** The same, reading files through a parser of its own (parsers keep no state). */
    FindPresets (Presets& target, const juce::PropertySet* settings, FactoryPresets& factoryPresets,
                 const filesystem::FileSystem& fileSystem);

    /** Stops a running search and waits for it; the list is left as it is. */
    ~FindPresets() override;

    /** Searches every source with the filter and the terms of the text. */
    void search (int filter, const juce::String& text, std::shared_ptr<const juce::XmlElement> bank);
    /** Lists every preset of one folder, not of its sub-folders. */
    void findInFolder (const juce::String& folderUrl);
    /** Lists the factory presets the user has not deleted. */
    void findFactory();
    /** Searches every source for the presets the list names. */
    void findUrls (const URLs& urls, std::shared_ptr<const juce::XmlElement> bank);
    /** Lists the programs of the bank. */
    void findInBank (std::shared_ptr<const juce::XmlElement> bank);

    /** Stops a running search and waits for it, empties the list and tells its listeners. */
    void stop();

    bool isSearching() const { return isThreadRunning(); }

    int getScope() const noexcept { return scope; }
    int getFilter() const noexcept { return filter; }
    const juce::StringArray& getTerms() const noexcept { return terms; }

private:
    void run() override;
    void startSearch();

    const filesystem::PresetFileParser ownParser {};
    Presets& presets;
    const juce::PropertySet* const settings;
    FactoryPresets& factoryPresets;
    const filesystem::PresetFileParser& parser;
    const filesystem::FileSystem& fileSystem;
    AddToPresetsCallback callback;

    // Written only while the thread is stopped.
    int scope = allSources;
    int filter = 0;
    URLs urls;
    juce::StringArray terms;
    juce::String folderUrl;
    std::shared_ptr<const juce::XmlElement> bank;
};
} // namespace presetfinder

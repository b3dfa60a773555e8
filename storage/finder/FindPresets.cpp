/*
 * Each request method stops any running search, which waits for the thread, empties the list and
 * tells its listeners. It then sets the fields that run reads and starts the thread again. Because
 * those fields change only while the thread is stopped, run reads them without a lock. run visits
 * the sources the scope names in a fixed order (the factory bank, the delivered bank, then the
 * user library), checks for an exit request before each one, and hands results to the list through
 * callback in batches.
 */
#include "storage/finder/FindPresets.h"

#include "storage/finder/FolderScan.h"
#include "storage/finder/PresetMatch.h"
#include "storage/library/LibraryUrl.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/settings/Settings.h"

#include <set>

namespace presetfinder
{
FindPresets::FindPresets (Presets& target, const juce::PropertySet* settingsToRead, FactoryPresets& factory,
                          const filesystem::PresetFileParser& fileParser, const filesystem::FileSystem& files)
    : juce::Thread ("preset-search-thread"),
      presets (target),
      settings (settingsToRead),
      factoryPresets (factory),
      parser (fileParser),
      fileSystem (files),
      callback (target)
{}

// ownParser is declared before every other member, so it is constructed before the delegated
// constructor binds parser to it.
FindPresets::FindPresets (Presets& target, const juce::PropertySet* settingsToRead, FactoryPresets& factory,
                          const filesystem::FileSystem& files)
    : FindPresets (target, settingsToRead, factory, ownParser, files)
{}

FindPresets::~FindPresets()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void FindPresets::search (int newFilter, const juce::String& text, std::shared_ptr<const juce::XmlElement> newBank)
{
    stop();
    scope = allSources;
    filter = newFilter;
    terms = splitSearchTerms (text);
    urls.clear();
    // Assigned after stop, because stop resets bank.
    bank = std::move (newBank);
    startSearch();
}

void FindPresets::findInFolder (const juce::String& url)
{
    stop();
    scope = oneFolder;
    folderUrl = url;
    startSearch();
}

void FindPresets::findFactory()
{
    stop();
    scope = factoryOnly;
    filter = acceptAll;
    urls.clear();
    terms.clear();
    startSearch();
}

void FindPresets::findUrls (const URLs& list, std::shared_ptr<const juce::XmlElement> newBank)
{
    stop();
    scope = urlListSources;
    filter = urlList;
    urls = list;
    terms.clear();
    bank = std::move (newBank);
    startSearch();
}

void FindPresets::findInBank (std::shared_ptr<const juce::XmlElement> newBank)
{
    stop();
    scope = bankOnly;
    filter = acceptAll;
    urls.clear();
    terms.clear();
    bank = std::move (newBank);
    startSearch();
}

void FindPresets::stop()
{
    // A delivery waiting for the message manager lock gives up once the thread is told to exit,
    // so waiting here without a limit cannot dead-lock with it.
    signalThreadShouldExit();
    waitForThreadToExit (-1);

    // The list is emptied only after the thread has exited, so no late delivery can refill it.
    presets.clear();
    presets.sendChange();
    bank.reset();
}

void FindPresets::startSearch() { startThread(); }

void FindPresets::run()
{
    const ScanServices services { fileSystem, factoryPresets, parser };
    ScanFilter scanFilter;
    scanFilter.filter = filter;
    scanFilter.urls = urls;
    scanFilter.terms = terms;

    if (scope == oneFolder)
    {
        // The folder scan gets a default ScanFilter rather than scanFilter, so the filter, URLs
        // and terms of an earlier request play no part.
        if (! threadShouldExit())
            scanFolder ({}, folderUrl, callback, services);

        return;
    }

    if (scope == allSources || scope == factoryOnly || scope == urlListSources)
    {
        if (threadShouldExit())
            return;

        // With no factory bank, no factory presets are listed. Presets the settings record as
        // deleted are left out, and the settings may be null.
        if (const auto* factoryBank = factoryPresets.getBank())
            listFactoryPresets (scanFilter, *factoryBank, settings::getDeletedFactoryPresets (settings), callback);
    }

    if (scope == allSources || scope == urlListSources || scope == bankOnly)
    {
        if (threadShouldExit())
            return;

        if (bank != nullptr)
            listBankPrograms (scanFilter, *bank, callback);
    }

    if (scope == allSources || scope == urlListSources)
    {
        if (threadShouldExit())
            return;

        std::set<juce::String> visited;
        // visited collects the real paths of folders already descended into, so a link that leads
        // back up the tree cannot make the scan recurse forever.
        scanLibrary (scanFilter, filesystem::tags::userPreset, visited, callback, services);
    }
}
} // namespace presetfinder

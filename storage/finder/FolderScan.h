#pragma once

#include "storage/finder/Batch.h"
#include "storage/library/URLs.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <set>

class FactoryPresets;

namespace filesystem
{
class FileSystem;
class PresetFileParser;
} // namespace filesystem

/**
    Reading the preset library into found-preset descriptors. Every function may run on the
    finder's thread and tests juce::Thread::currentThreadShouldExit before each file and folder, so
    a scan ends quickly once its thread is asked to stop; on other threads it runs to the end.
*/
namespace presetfinder
{
/** The services a scan reads through; none is owned. */
struct ScanServices
{
    const filesystem::FileSystem& fileSystem;
    FactoryPresets& factoryPresets;
    const filesystem::PresetFileParser& parser;
};

/** What a scan keeps: the filter with its URL list and search terms. */
struct ScanFilter
{
    int filter = 0;
    URLs urls;
    juce::StringArray terms;
};

/** -1, 0 or 1 comparing the lower-case file names (after the last "/") in text order. */
int compareFileNames (const juce::String& a, const juce::String& b);

/** Delivers the presets of one folder (never of its sub-folders): its XML presets and banks in
    file-name order, then its VST bank files, then its VST program files, through one batch that
    is flushed at the end. A missing folder, or a URL that names none, delivers nothing. */
void scanFolder (const ScanFilter& filter, const juce::String& folderUrl, Callback& callback,
                 const ScanServices& services);

/** The folder, then depth first each sub-folder in listing order. Sub-folders that are links are
    followed only when they lead to a folder inside the library; a folder reached a second time is
    read but not descended into again, so the walk always ends. With the URL-list filter, folders
    that no listed URL lies in are not read. */
void scanLibrary (const ScanFilter& filter, const juce::String& folderUrl, std::set<juce::String>& visitedFolders,
                  Callback& callback, const ScanServices& services);

/** The factory programs that are not in the deleted list, as "[Fact]/n" with n counting every
    child element of the bank from 1. */
void listFactoryPresets (const ScanFilter& filter, const juce::XmlElement& factoryBank, const URLs& deleted,
                         Callback& callback);

/** The programs of the bank the host state delivered, as "[BkCk]/n". */
void listBankPrograms (const ScanFilter& filter, const juce::XmlElement& bank, Callback& callback);

/** Logs a preset file that could not be read, once per path for the life of the process; returns
    whether this call logged it. */
bool reportUnreadableFile (const juce::String& path);
} // namespace presetfinder

/** The URLs the previous and next preset buttons step through for a URL: for a user preset, every
    preset of its folder in scan order (empty when the folder is gone); for anything else every
    factory program except those the exclusion list holds; null when there is no factory bank. */
std::unique_ptr<URLs> createPresetList (const juce::String& url, const filesystem::FileSystem& fileSystem,
                                        FactoryPresets& factoryPresets, const filesystem::PresetFileParser& parser,
                                        const URLs* exclusions = nullptr);

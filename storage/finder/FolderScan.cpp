/*
 * Turns presets from user-library files and from in-memory factory and host banks into
 * PresetDescriptors, filters them, and adds them to a Batch that delivers them to a Callback.
 * scanFolder resolves a library URL to a folder and scans its XML, FXB and FXP files in that
 * order. scanLibrary repeats this down the tree, following only folders whose real path lies
 * inside the library root, each descended into once. Every loop checks the running thread's exit
 * flag, and a file that cannot be read is skipped and logged once per path. createPresetList
 * builds the URL list of a preset's neighbours, from its folder or from the factory bank.
 */
#include "storage/finder/FolderScan.h"

#include "storage/finder/PresetMatch.h"
#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/log/LogFile.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/presets/PresetFileParser.h"
#include "storage/presets/PresetXml.h"
#include "storage/xml/OutsideFile.h"
#include "storage/xml/OutsideXml.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace presetfinder
{
namespace
{
// The exit flag of the juce::Thread running the scan; the loops below check it between files and
// between folders.
bool shouldStop() { return juce::Thread::currentThreadShouldExit(); }

/** The folder a library URL names, or a non-existent file when it names none (or would lead
    outside the library). */
juce::File resolveFolder (const filesystem::FileSystem& fileSystem, const juce::String& folderUrl)
{
    // An exception from resolve is treated like an empty path. The result is then a default File,
    // whose isDirectory is false, so callers scan nothing.
    try
    {
        const auto path = fileSystem.resolve (folderUrl);

        if (path.isNotEmpty())
            return filesystem::toFile (path);
    }
    catch (const std::exception&)
    {}

    return {};
}

/** The canonical path with every link resolved; empty when it cannot be found. */
juce::String realPath (const juce::File& file)
{
    // With a null buffer, realpath allocates its result with malloc, so free releases it. A null
    // result, such as for a missing path or a broken link, gives an empty string.
    std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (file.getFullPathName().toRawUTF8(), nullptr),
                                                           &std::free);
    return resolved != nullptr ? juce::String::fromUTF8 (resolved.get()) : juce::String();
}

bool isSameOrInside (const juce::String& path, const juce::String& root)
{
    // Without this case the root "/" would need "//" as a prefix, whereas every absolute path lies
    // inside it.
    if (root == "/")
        return path.startsWithChar ('/');

    // The added slash keeps "/a/lib2" from counting as inside "/a/lib".
    return path == root || path.startsWith (root + "/");
}

bool isOwn (const juce::XmlElement& element)
{
    // Only elements whose Application attribute names this program are listed. A readable file of
    // another application is skipped without a report.
    return presets::isOwnApplication (element.getStringAttribute ("Application"));
}

PresetDescriptor describe (const juce::XmlElement& program, const juce::String& url, const juce::String& folderUrl,
                           int kind, bool inBank, bool hasTime, juce::int64 time)
{
    PresetDescriptor d;
    d.url = url;
    d.folderUrl = folderUrl;
    d.name = program.getStringAttribute ("Name");
    d.tags = program.getStringAttribute ("Tags");
    d.author = program.getStringAttribute ("Author");
    d.notes = program.getStringAttribute ("Notes");
    d.kind = kind;
    d.inBank = inBank;
    d.hasTime = hasTime;
    d.modificationTime = time;
    return d;
}

void addIfMatching (Batch& batch, const ScanFilter& filter, const PresetDescriptor& d)
{
    // The decision rests on the URL, name, tags and author; notes never affect it.
    if (matches (filter.filter, filter.urls, filter.terms, d.url, d.name, d.tags, d.author))
        batch.add (d);
}

/** The named programs of a user bank; p counts every child element from 1. */
void addBankFilePrograms (Batch& batch, const ScanFilter& filter, const juce::XmlElement& bank,
                          const juce::String& fileUrl, const juce::String& folderUrl, const char* tag, int kind,
                          juce::int64 time)
{
    // p counts unnamed and non-program children too, so each program's URL keeps its position in
    // the bank: if the second child has no name, the third still gets a URL ending in "/3".
    int p = 0;

    for (auto* child : bank.getChildIterator())
    {
        ++p;

        if (child->getStringAttribute ("Name").isEmpty())
            continue;

        // The tag the file URL carries is swapped for the one given for this kind of bank.
        const auto url = filesystem::replaceTag (fileUrl + "/" + juce::String (p), tag);
        addIfMatching (batch, filter, describe (*child, url, folderUrl, kind, true, true, time));
    }
}

bool endsLikeADocument (const juce::String& text)
{
    // Walks back from the end over whitespace to the last visible character. "<a/>\n " gives true,
    // "<a x=" gives false, and text made only of whitespace gives false.
    auto end = text.getCharPointer().findTerminatingNull();
    const auto start = text.getCharPointer();

    while (end != start)
    {
        const auto c = *--end;

        if (! juce::CharacterFunctions::isWhitespace (c))
            return c == '>';
    }

    return false;
}

void scanXmlFile (Batch& batch, const ScanFilter& filter, const juce::File& file, const juce::String& folderUrl,
                  const ScanServices& services)
{
    juce::MemoryBlock contents;

    // Only regular files of a bounded size are read: a pipe or a device named like a preset would
    // hold the scan up for ever.
    if (! readOutsideFile (file, contents))
    {
        reportUnreadableFile (file.getFullPathName());
        return;
    }

    const auto text = juce::String::createStringFromData (contents.getData(), static_cast<int> (contents.getSize()));

    // An empty file gives empty text and is skipped without being reported.
    if (text.isEmpty())
        return;

    // Most files are single presets: their root element and its attributes say all the list needs.
    // Reading only that far accepts a file cut short after them, so also ask for what every complete
    // document has: its last mark-up (the root's end, a comment or an instruction) ends with '>'.
    const auto root = parseOutsideXml (text, XmlReach::rootElementOnly);

    if (root == nullptr || ! endsLikeADocument (text))
    {
        reportUnreadableFile (file.getFullPathName());
        return;
    }

    if (! isOwn (*root))
        return;

    // Carries the folder URL's tag until replaceTag sets the tag for the kind of file.
    const auto fileUrl = folderUrl + "/" + file.getFileName();
    // In milliseconds; every user-file descriptor gets hasTime set to true, unlike factory and
    // bank-chunk presets.
    const auto time = file.getLastModificationTime().toMilliseconds();

    if (root->getTagName() == "Bank")
    {
        // Only a bank needs the whole document, so only then is the text parsed in full; the
        // root-only parse above cannot list its programs.
        const auto bank = services.parser.parseText (text);

        if (bank == nullptr)
        {
            reportUnreadableFile (file.getFullPathName());
            return;
        }

        addBankFilePrograms (batch, filter, *bank, fileUrl, folderUrl, filesystem::tags::userBank,
                             PresetDescriptor::userBankProgram, time);
    }
    else if (root->getTagName() == "Program" && root->getStringAttribute ("Name").isNotEmpty())
    {
        // A single preset is addressed by its file's own URL with the user-preset tag.
        const auto url = filesystem::replaceTag (fileUrl, filesystem::tags::userPreset);
        addIfMatching (batch, filter,
                       describe (*root, url, folderUrl, PresetDescriptor::userPresetFile, false, true, time));
    }
}

/** The element a VST program or bank file's chunk holds; null when the file cannot be read as one. */
std::unique_ptr<juce::XmlElement> readVstChunk (const juce::File& file, int kind)
{
    juce::MemoryBlock contents;

    if (! readOutsideFile (file, contents))
        return nullptr;

    // The parser is told which kind of file to expect; a null result makes the callers report the
    // file as unreadable.
    return filesystem::PresetFileParser::readChunk (contents.getData(), contents.getSize(), kind);
}

void scanFxbFile (Batch& batch, const ScanFilter& filter, const juce::File& file, const juce::String& folderUrl,
                  const ScanServices&)
{
    const auto chunk = readVstChunk (file, filesystem::PresetFileParser::bankFile);

    if (chunk == nullptr)
    {
        reportUnreadableFile (file.getFullPathName());
        return;
    }

    if (! isOwn (*chunk))
        return;

    const auto fileUrl = folderUrl + "/" + file.getFileName();
    const auto time = file.getLastModificationTime().toMilliseconds();

    if (chunk->getTagName() == "Bank")
    {
        addBankFilePrograms (batch, filter, *chunk, fileUrl, folderUrl, filesystem::tags::userFxb,
                             PresetDescriptor::vstBankProgram, time);
    }
    else if (chunk->getTagName() == "Program" && chunk->getStringAttribute ("Name").isNotEmpty())
    {
        // A lone program in an .fxb file is addressed as program 0 of that file, whereas bank
        // programs count from 1.
        const auto url = filesystem::replaceTag (fileUrl + "/0", filesystem::tags::userFxb);
        addIfMatching (batch, filter,
                       describe (*chunk, url, folderUrl, PresetDescriptor::vstProgramFile, false, true, time));
    }
}

void scanFxpFile (Batch& batch, const ScanFilter& filter, const juce::File& file, const juce::String& folderUrl,
                  const ScanServices&)
{
    const auto chunk = readVstChunk (file, filesystem::PresetFileParser::programFile);

    if (chunk == nullptr)
    {
        reportUnreadableFile (file.getFullPathName());
        return;
    }

    // An .fxp file holding a bank, or an unnamed program, is skipped silently, unlike an .fxb file
    // holding a single program.
    if (! isOwn (*chunk) || chunk->getTagName() != "Program" || chunk->getStringAttribute ("Name").isEmpty())
        return;

    const auto url = filesystem::replaceTag (folderUrl + "/" + file.getFileName(), filesystem::tags::userFxp);
    addIfMatching (batch, filter,
                   describe (*chunk, url, folderUrl, PresetDescriptor::vstProgramFile, false, true,
                             file.getLastModificationTime().toMilliseconds()));
}

using FileScanner = void (*) (Batch&, const ScanFilter&, const juce::File&, const juce::String&, const ScanServices&);

/** Scans each file; false when the thread was asked to stop. One bad file never ends the scan. */
bool scanFiles (const juce::Array<juce::File>& files, FileScanner scan, Batch& batch, const ScanFilter& filter,
                const juce::String& folderUrl, const ScanServices& services)
{
    for (const auto& file : files)
    {
        // Checked before each file, so a stop request ends the scan within one file.
        if (shouldStop())
            return false;

        try
        {
            scan (batch, filter, file, folderUrl, services);
        }
        catch (const std::exception&)
        {
            // The failing file is reported and the loop goes on with the next file.
            reportUnreadableFile (file.getFullPathName());
        }
    }

    return true;
}

/** Whether a listed URL may lie in the folder. Bank and VST URLs carry tags of their own but lie
    in the same folders as "[User]" presets, so tags are made alike before comparing. */
bool mayHoldListedUrl (const URLs& urls, const juce::String& folderUrl)
{
    // Maps each of the four user-file tags to the user-preset tag, so that a listed bank or VST
    // URL and a folder URL can share a prefix.
    const auto asUserUrl = [] (const juce::String& url) {
        const bool inUserFolder = filesystem::isUserPreset (url) || filesystem::isUserBankPreset (url) ||
            filesystem::isUserFxpPreset (url) || filesystem::isUserFxbPreset (url);
        return inUserFolder ? filesystem::replaceTag (url, filesystem::tags::userPreset) : url;
    };

    const auto folder = asUserUrl (folderUrl);

    // A prefix test: a listed URL in a sub-folder also matches every folder above it, so
    // scanLibrary keeps descending towards it.
    for (int i = 0; i < urls.size(); ++i)
        if (asUserUrl (urls.get (i)).startsWith (folder))
            return true;

    return false;
}
} // namespace

int compareFileNames (const juce::String& a, const juce::String& b)
{
    // Only the last path segment is compared, and case is ignored: "/x/B.xml" and "/y/b.xml"
    // compare as 0, and "a.xml" sorts before "B.xml".
    const auto nameA = a.fromLastOccurrenceOf ("/", false, false).toLowerCase();
    const auto nameB = b.fromLastOccurrenceOf ("/", false, false).toLowerCase();

    if (nameA < nameB)
        return -1;

    return nameB < nameA ? 1 : 0;
}

void scanFolder (const ScanFilter& filter, const juce::String& folderUrl, Callback& callback,
                 const ScanServices& services)
{
    const auto folder = resolveFolder (services.fileSystem, folderUrl);

    if (! folder.isDirectory())
        return;

    Batch batch (callback);
    // Hidden files are skipped, and sub-folders are not searched here; scanLibrary descends into
    // them.
    constexpr int filesOnly = juce::File::findFiles | juce::File::ignoreHiddenFiles;

    auto xmlFiles = folder.findChildFiles (filesOnly, false, "*.xml");
    // Only XML files are sorted by name. stable_sort keeps findChildFiles' order for names that
    // are equal apart from case. FXB and FXP files come in findChildFiles' order.
    std::stable_sort (xmlFiles.begin(), xmlFiles.end(), [] (const juce::File& a, const juce::File& b) {
        return compareFileNames (a.getFullPathName(), b.getFullPathName()) < 0;
    });

    // All three kinds of file go into one batch. The chain stops at the first false, which
    // scanFiles returns only on a stop request.
    if (! scanFiles (xmlFiles, scanXmlFile, batch, filter, folderUrl, services) ||
        ! scanFiles (folder.findChildFiles (filesOnly, false, "*.fxb"), scanFxbFile, batch, filter, folderUrl,
                     services) ||
        ! scanFiles (folder.findChildFiles (filesOnly, false, "*.fxp"), scanFxpFile, batch, filter, folderUrl,
                     services))
        return; // the batch's destructor still hands over what was found

    // Delivers the rest now, so the destructor has nothing left to flush.
    batch.flush();
}

void scanLibrary (const ScanFilter& filter, const juce::String& folderUrl, std::set<juce::String>& visitedFolders,
                  Callback& callback, const ScanServices& services)
{
    if (shouldStop())
        return;

    // Under a URL-list filter, a folder that no listed URL begins with is skipped together with
    // everything below it.
    if (filter.filter == urlList && ! mayHoldListedUrl (filter.urls, folderUrl))
        return;

    // The folder's own files are scanned first, then its sub-folders, depth first.
    scanFolder (filter, folderUrl, callback, services);

    if (shouldStop())
        return;

    const auto folder = resolveFolder (services.fileSystem, folderUrl);

    if (! folder.isDirectory())
        return;

    const auto path = realPath (folder);

    // A real path is descended from only once, which ends link cycles and stops two links to the
    // same folder from being walked twice.
    if (path.isEmpty() || ! visitedFolders.insert (path).second)
        return;

    // The library root is resolved afresh at each level. If it cannot be resolved, the check below
    // skips every sub-folder.
    const auto libraryRoot = realPath (resolveFolder (services.fileSystem, filesystem::tags::userPreset));

    for (const auto& subFolder : folder.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        if (shouldStop())
            return;

        // A link may lead anywhere on the disk: only folders of the library are part of it.
        const auto target = realPath (subFolder);

        if (target.isEmpty() || libraryRoot.isEmpty() || ! isSameOrInside (target, libraryRoot))
            continue;

        // The child URL follows the link's name, not its target, so its presets keep library URLs.
        scanLibrary (filter, folderUrl + "/" + subFolder.getFileName(), visitedFolders, callback, services);

        if (shouldStop())
            return;
    }
}

void listFactoryPresets (const ScanFilter& filter, const juce::XmlElement& factoryBank, const URLs& deleted,
                         Callback& callback)
{
    Batch batch (callback);
    // n counts every child, so a factory URL gives the position among all children: the third
    // child ends in "/3" even if the second is not a Program.
    int n = 0;

    for (auto* child : factoryBank.getChildIterator())
    {
        ++n;

        if (child->getTagName() != "Program")
            continue;

        const auto url = juce::String (filesystem::tags::factoryPreset) + "/" + juce::String (n);

        // Deletions are recorded by this URL, so the numbering has to match the one
        // createPresetList uses.
        if (deleted.contains (url))
            continue;

        auto d =
            describe (*child, url, filesystem::tags::factoryPreset, PresetDescriptor::factoryPreset, false, false, 0);

        // The placeholder is set before filtering, so matches sees it as the name.
        if (d.name.isEmpty())
            d.name = "untitled";

        addIfMatching (batch, filter, d);
    }

    batch.flush();
}

void listBankPrograms (const ScanFilter& filter, const juce::XmlElement& bank, Callback& callback)
{
    Batch batch (callback);
    int n = 0;

    for (auto* child : bank.getChildIterator())
    {
        ++n;

        if (child->getTagName() != "Program")
            continue;

        // The same numbering under the bank-chunk tag; these descriptors are marked inBank and
        // carry no time.
        const auto url = juce::String (filesystem::tags::bankChunk) + "/" + juce::String (n);
        auto d =
            describe (*child, url, filesystem::tags::bankChunk, PresetDescriptor::bankChunkProgram, true, false, 0);

        if (d.name.isEmpty())
            d.name = "untitled";

        addIfMatching (batch, filter, d);
    }

    batch.flush();
}

bool reportUnreadableFile (const juce::String& path)
{
    // Function-local statics shared by every scanning thread. The mutex guards the set only, and
    // the log is written outside the lock.
    static std::mutex mutex;
    static std::set<juce::String> reported;

    {
        const std::lock_guard<std::mutex> guard (mutex);

        // Returns false for a path already reported, so a file that fails on every scan is logged
        // only once for the life of the process.
        if (! reported.insert (path).second)
            return false;
    }

    if (auto* log = logging::getLog())
        log->write ("Preset file skipped because it could not be read: " + path);

    return true;
}
} // namespace presetfinder

std::unique_ptr<URLs> createPresetList (const juce::String& url, const filesystem::FileSystem& fileSystem,
                                        FactoryPresets& factoryPresets, const filesystem::PresetFileParser& parser,
                                        const URLs* exclusions)
{
    using namespace filesystem;
    juce::StringArray entries;
    std::set<juce::String> seen; // lower case, so that entries differing only in case are kept once

    const auto addEntry = [&] (const juce::String& entry) {
        if (seen.insert (entry.toLowerCase()).second)
            entries.add (entry);
    };

    // For a user file URL, the list is every preset in the same folder, found synchronously on the
    // calling thread.
    if (isUserPreset (url) || isUserBankPreset (url) || isUserFxpPreset (url) || isUserFxbPreset (url))
    {
        // Drops the file name. Bank and FXB URLs also end with a program number, so one more
        // segment goes: ".../f/b.xml/3" becomes ".../f".
        auto folderUrl = url.upToLastOccurrenceOf ("/", false, false);

        if (isUserBankPreset (url) || isUserFxbPreset (url))
            folderUrl = folderUrl.upToLastOccurrenceOf ("/", false, false);

        presetfinder::CollectingCallback found;
        // Uses a default filter, and retags the folder URL as a user-preset URL so that resolve
        // finds the folder.
        presetfinder::scanFolder ({}, replaceTag (folderUrl, tags::userPreset), found,
                                  { fileSystem, factoryPresets, parser });

        for (const auto& d : found.presets)
            addEntry (d.url);

        return std::make_unique<URLs> (entries);
    }

    // Any other URL gets the factory list, and the result is null without a factory bank.
    const auto* bank = factoryPresets.getBank();

    if (bank == nullptr)
        return nullptr;

    // Numbers every child element from 1, whether it is a Program or not, leaving out the excluded
    // URLs.
    for (int n = 1; n <= bank->getNumChildElements(); ++n)
    {
        const auto entry = juce::String (tags::factoryPreset) + "/" + juce::String (n);

        if (exclusions == nullptr || ! exclusions->contains (entry))
            addEntry (entry);
    }

    return std::make_unique<URLs> (entries);
}

#pragma once

#include "storage/finder/Batch.h"
#include "storage/finder/FolderScan.h"
#include "storage/library/FileSystem.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/presets/PresetFileParser.h"
#include "tests/storage/TestSupport.h"
#include "tests/storage/presets/PresetTestFiles.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace finder_testing
{
/** The text of a factory bank with the given program names; an empty name leaves "Name" out. */
inline juce::String makeFactoryText (const juce::StringArray& names)
{
    juce::XmlElement bank ("Bank");
    bank.setAttribute ("Application", "Pellin2");

    for (const auto& name : names)
    {
        auto* program = bank.createNewChildElement ("Program");
        program->setAttribute ("Application", "Pellin2");
        if (name.isNotEmpty())
            program->setAttribute ("Name", name);
    }

    return bank.toString();
}

inline juce::StringArray numberedNames (const juce::String& prefix, int count)
{
    juce::StringArray names;
    for (int i = 1; i <= count; ++i)
        names.add (prefix + juce::String (i));
    return names;
}

/** A folder below the test's temporary home whose name is never used twice in a process, so that
    what the scan remembers per path (the files it logged) never carries over between tests. */
class UniqueFolder
{
public:
    UniqueFolder() : folder (juce::File ("~").getChildFile ("library-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~UniqueFolder() { folder.deleteRecursively(); }

    UniqueFolder (const UniqueFolder&) = delete;
    UniqueFolder& operator= (const UniqueFolder&) = delete;

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};

/** A preset library in its own temporary folder, with the services a scan reads through. */
class TestLibrary
{
public:
    explicit TestLibrary (const juce::String& factoryText = makeFactoryText (numberedNames ("F", 5)))
        : fileSystem (filesystem::createFileSystem (scratch.get().getFullPathName())),
          factory (factoryText),
          root (filesystem::toFile (fileSystem->getDataFolder ("Presets")))
    {}

    presetfinder::ScanServices services() { return { *fileSystem, factory, parser }; }

    /** A preset file at a path below the library, e.g. "A/b.xml". */
    juce::File writePreset (const juce::String& relativePath, const juce::String& name,
                            const juce::String& application = "Pellin2", const juce::String& tags = {},
                            const juce::String& author = {}, const juce::String& notes = {})
    {
        juce::XmlElement program ("Program");
        program.setAttribute ("Version", 2);
        program.setAttribute ("Application", application);
        if (name.isNotEmpty())
            program.setAttribute ("Name", name);
        if (tags.isNotEmpty())
            program.setAttribute ("Tags", tags);
        if (author.isNotEmpty())
            program.setAttribute ("Author", author);
        if (notes.isNotEmpty())
            program.setAttribute ("Notes", notes);
        program.createNewChildElement ("Parameters");
        return writeText (relativePath, program.toString());
    }

    /** A bank file whose programs have the given names; an empty name leaves "Name" out. */
    juce::File writeBank (const juce::String& relativePath, const juce::StringArray& names)
    {
        return writeText (relativePath, makeBankElement (names)->toString());
    }

    juce::File writeFxb (const juce::String& relativePath, const juce::XmlElement& chunk)
    {
        return writeVst (relativePath, true, chunk);
    }

    juce::File writeFxp (const juce::String& relativePath, const juce::XmlElement& chunk)
    {
        return writeVst (relativePath, false, chunk);
    }

    juce::File writeText (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    static std::unique_ptr<juce::XmlElement> makeBankElement (const juce::StringArray& names)
    {
        auto bank = std::make_unique<juce::XmlElement> ("Bank");
        bank->setAttribute ("Version", 2);
        bank->setAttribute ("Application", "Pellin2");

        for (const auto& name : names)
        {
            auto* program = bank->createNewChildElement ("Program");
            program->setAttribute ("Version", 2);
            program->setAttribute ("Application", "Pellin2");
            if (name.isNotEmpty())
                program->setAttribute ("Name", name);
            program->createNewChildElement ("Parameters");
        }

        return bank;
    }

    static std::unique_ptr<juce::XmlElement> makeProgramElement (const juce::String& name)
    {
        return preset_testing::makeProgram (name, {});
    }

    /** Every preset of one folder, in delivery order. */
    std::vector<PresetDescriptor> scanFolder (const juce::String& folderUrl,
                                              const presetfinder::ScanFilter& filter = {})
    {
        presetfinder::CollectingCallback found;
        presetfinder::scanFolder (filter, folderUrl, found, services());
        return found.presets;
    }

    /** Every preset of the library, in delivery order. */
    std::vector<PresetDescriptor> scanLibrary (const presetfinder::ScanFilter& filter = {})
    {
        presetfinder::CollectingCallback found;
        std::set<juce::String> visited;
        presetfinder::scanLibrary (filter, "[User]", visited, found, services());
        return found.presets;
    }

    UniqueFolder scratch;
    std::unique_ptr<filesystem::FileSystem> fileSystem;
    FactoryPresets factory;
    filesystem::PresetFileParser parser;
    juce::File root;

private:
    juce::File writeVst (const juce::String& relativePath, bool bank, const juce::XmlElement& chunk)
    {
        const auto file = root.getChildFile (relativePath);
        const auto text = chunk.toString().toStdString();
        preset_testing::writeBytes (file, preset_testing::makeVstFile (bank, preset_testing::makeStateBlock (text)));
        return file;
    }
};

/** Files that look like presets by name but are not regular files: reading one to its end waits
    for ever (a pipe without a writer) or never ends (a link to an endless device). */
enum class SpecialFile
{
    pipe,
    linkToZero
};

inline bool makeSpecialFile (SpecialFile kind, const juce::File& file)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    return kind == SpecialFile::pipe ? ::mkfifo (path, 0600) == 0 : ::symlink ("/dev/zero", path) == 0;
}

inline std::string joinLines (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

inline std::vector<std::string> urlsOf (const std::vector<PresetDescriptor>& presets)
{
    std::vector<std::string> urls;
    for (const auto& d : presets)
        urls.push_back (d.url.toStdString());
    return urls;
}
} // namespace finder_testing

#include "storage/library/URLs.h"
#include "storage/settings/Settings.h"
#include "tests/storage/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/** A settings file in a scratch folder, and what other users of it (other instances, other
    processes) see and do. */
class SettingsStoreTest : public testing::Test
{
protected:
    ScopedFolder scratch;
    settings::Locations locations { scratch.get().getChildFile ("config/Varnik/Pellin2.xml"),
                                    scratch.get().getChildFile ("home/Varnik/Pellin2.xml"),
                                    scratch.get().getChildFile ("var/Varnik/Pellin2.xml") };

    void SetUp() override { ASSERT_TRUE (folder().createDirectory()); }

    auto open() { return settings::openSettingsFile (locations); }

    juce::File folder() const { return locations.settingsFile.getParentDirectory(); }

    /** Stores values as a process of its own would, with JUCE's properties file: it reads the
        file, sets the values and writes its whole copy back. */
    void storeAsAnotherProgram (std::initializer_list<std::pair<const char*, const char*>> values) const
    {
        juce::PropertiesFile other (locations.settingsFile, settings::makeOptions ("Varnik"));

        for (const auto& [key, value] : values)
            other.setValue (key, juce::String (value));

        ASSERT_TRUE (other.save());
    }

    /** What is on the disk now, read by JUCE's own reader (the files here are small). */
    juce::String storedValue (const char* key) const
    {
        auto options = settings::makeOptions ("Varnik");
        options.doNotSave = true;
        juce::PropertiesFile check (locations.settingsFile, options);
        return check.getValue (key, "<absent>");
    }

    /** The files in the settings folder other than the settings file itself: files put aside and
        temporary files left behind. */
    juce::StringArray strayFiles() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder(), false, "*", juce::File::findFiles))
            if (entry.getFile() != locations.settingsFile)
                names.add (entry.getFile().getFileName());

        return names;
    }
};

/** One end of a pipe for each direction; a child and its parent wait on each other with it. */
class Signal
{
public:
    Signal() { valid = ::pipe (ends) == 0; }
    ~Signal() { closeBoth(); }
    Signal (const Signal&) = delete;
    Signal& operator= (const Signal&) = delete;

    bool isValid() const { return valid; }

    void send()
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (ends[1], &byte, 1);
    }

    /** Waits for one send; false when every sender is gone without sending. */
    bool wait()
    {
        char byte = 0;

        for (;;)
        {
            const auto got = ::read (ends[0], &byte, 1);

            if (got == 1)
                return true;

            if (got < 0 && errno == EINTR)
                continue;

            return false;
        }
    }

private:
    void closeBoth()
    {
        if (! valid)
            return;

        ::close (ends[0]);
        ::close (ends[1]);
    }

    int ends[2] = { -1, -1 };
    bool valid = false;
};

/** Runs the work in a forked child that ends with _exit, so that nothing of this test process
    (its other objects, JUCE's shut-down) runs twice. */
template <typename Work>
pid_t forkChild (Work&& work)
{
    const auto child = ::fork();

    if (child == 0)
        ::_exit (work() ? 0 : 1);

    return child;
}

/** Whether the child ended by itself with status 0. */
bool endedWell (pid_t child)
{
    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

TEST_F (SettingsStoreTest, TwoInstancesInOneProcessKeepEachOthersChanges)
{
    auto first = open();
    auto second = open();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    settings::setFavourites (first.get(), URLs (juce::String ("[User]/f.xml")));
    ASSERT_TRUE (first->saveIfNeeded());
    settings::setAuthor (second.get(), "B");
    ASSERT_TRUE (second->saveIfNeeded());

    EXPECT_EQ (storedValue ("Favourites"), "[User]/f.xml");
    EXPECT_EQ (storedValue ("Author"), "B");

    // What one instance stores, the others in the process see at once.
    EXPECT_EQ (settings::getAuthor (first.get()), "B");
    EXPECT_EQ (settings::getFavourites (second.get()).toText(), "[User]/f.xml");

    // Closing them in either order loses nothing either.
    settings::setDefaultPreset (second.get(), "[User]/d.xml");
    second.reset();
    settings::setPresetCategories (first.get(), TagList::fromText ("Mine"));
    first.reset();

    const auto reopened = open();
    EXPECT_EQ (settings::getFavourites (reopened.get()).toText(), "[User]/f.xml");
    EXPECT_EQ (settings::getAuthor (reopened.get()), "B");
    EXPECT_EQ (settings::getDefaultPreset (reopened.get()), "[User]/d.xml");
    EXPECT_EQ (settings::getPresetCategories (reopened.get()).toText(), "Mine");
}

TEST_F (SettingsStoreTest, ASaveKeepsWhatAnotherProcessStoredSinceTheRead)
{
    enum class Other
    {
        writesTheFileItself,
        isAForkedInstanceOfTheProduct
    };

    for (const auto other : { Other::writesTheFileItself, Other::isAForkedInstanceOfTheProduct })
    {
        SCOPED_TRACE (other == Other::writesTheFileItself ? "the file written directly" : "a forked child");
        locations.settingsFile.deleteFile();
        storeAsAnotherProgram ({ { "Version", "2.4.1" }, { "Author", "Old" }, { "PresetBrowserMode", "1" } });

        // The child opens the file before this process does and stores once this one has read it.
        Signal go;
        ASSERT_TRUE (go.isValid());
        pid_t child = -1;

        if (other == Other::isAForkedInstanceOfTheProduct)
        {
            child = forkChild ([&] {
                if (! go.wait())
                    return false;

                auto theirs = open();
                // A forked child must not start JUCE's timer thread, so the value is set without
                // the change notice that schedules a save, and saved at once.
                theirs->getAllProperties().set ("Favourites", "[User]/theirs.xml");
                theirs->getAllProperties().set ("PresetBrowserMode", "2");
                return theirs->save();
            });
            ASSERT_GT (child, 0);
        }

        auto mine = open();
        settings::setAuthor (mine.get(), "Mine");

        if (other == Other::writesTheFileItself)
        {
            storeAsAnotherProgram ({ { "Favourites", "[User]/theirs.xml" }, { "PresetBrowserMode", "2" } });
        }
        else
        {
            go.send();
            ASSERT_TRUE (endedWell (child));
        }

        ASSERT_TRUE (mine->saveIfNeeded());
        EXPECT_EQ (storedValue ("Author"), "Mine");
        EXPECT_EQ (storedValue ("Favourites"), "[User]/theirs.xml");
        EXPECT_EQ (storedValue ("PresetBrowserMode"), "2");

        // Their values are this process's values from now on.
        EXPECT_EQ (settings::getFavourites (mine.get()).toText(), "[User]/theirs.xml");
        mine.reset();
        EXPECT_EQ (storedValue ("PresetBrowserMode"), "2");
        EXPECT_TRUE (strayFiles().isEmpty()) << strayFiles().joinIntoString (", ");
    }
}

TEST_F (SettingsStoreTest, TwoProcessesSavingAtOnceLoseNothing)
{
    storeAsAnotherProgram ({ { "Version", "2.4.1" }, { "Author", "A" } });

    // Children forked from one parent start with the same state of JUCE's random generator.
    constexpr int rounds = 10;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        Signal ready, go;
        ASSERT_TRUE (ready.isValid() && go.isValid());
        std::vector<pid_t> children;

        for (int n = 0; n < 2; ++n)
        {
            children.push_back (forkChild ([&, n] {
                auto store = open();
                // Set without the change notice that would start JUCE's timer thread in the child.
                store->getAllProperties().set ("Key" + juce::String (round) + "-" + juce::String (n), "v");
                ready.send();
                return go.wait() && store->save();
            }));
            ASSERT_GT (children.back(), 0);
        }

        ASSERT_TRUE (ready.wait() && ready.wait());
        go.send();
        go.send();

        for (const auto child : children)
            EXPECT_TRUE (endedWell (child));
    }

    for (int round = 0; round < rounds; ++round)
        for (int n = 0; n < 2; ++n)
            EXPECT_EQ (storedValue (("Key" + juce::String (round) + "-" + juce::String (n)).toRawUTF8()), "v")
                << round << " " << n;

    EXPECT_EQ (storedValue ("Author"), "A");
    EXPECT_TRUE (strayFiles().isEmpty()) << strayFiles().joinIntoString (", ");
}

TEST_F (SettingsStoreTest, AFileRewrittenWhileItIsReadIsNeverMovedAside)
{
    // A value long enough beyond ASCII that JUCE's own reader is not given it (just: JUCE's reader
    // still takes it in some tens of milliseconds), stored in the two forms the product has
    // written: JUCE's XML form and its binary form.
    const auto word =
        juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86"
                                              "\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88"));
    juce::StringArray entries;
    for (int k = 0; k < 1000; ++k)
        entries.add ("[User]/" + word + word + word + "/" + word + " " + juce::String (k) + ".xml");
    const auto favourites = URLs (entries).toText();

    auto makeForm = [&] (const char* name, juce::PropertiesFile::StorageFormat format) {
        const auto file = scratch.get().getChildFile (name);
        auto options = settings::makeOptions ("Varnik");
        options.storageFormat = format;
        juce::PropertiesFile properties (file, options);
        properties.setValue ("Version", "2.4.1");
        properties.setValue ("Favourites", favourites);
        EXPECT_TRUE (properties.save());
        return file.getFullPathName();
    };
    const juce::String forms[] = { makeForm ("xml-form", juce::PropertiesFile::storeAsXML),
                                   makeForm ("binary-form", juce::PropertiesFile::storeAsBinary) };
    ASSERT_TRUE (juce::File (forms[0]).copyFileTo (locations.settingsFile));

    // Another process keeps replacing the file, each time in one rename, as the product saves; a
    // link to a ready file makes the replacements follow each other closely.
    std::atomic<bool> stop { false };
    std::thread rewriter ([&] {
        const auto temporary = folder().getChildFile ("rewrite.tmp").getFullPathName();
        const auto target = locations.settingsFile.getFullPathName();

        for (int n = 0; ! stop; ++n)
            if (::link (forms[n % 2].toRawUTF8(), temporary.toRawUTF8()) == 0)
                ::rename (temporary.toRawUTF8(), target.toRawUTF8());
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    int opened = 0;

    while (std::chrono::steady_clock::now() < deadline)
    {
        SCOPED_TRACE (opened);
        ++opened;
        auto store = open();
        const auto read = settings::getFavourites (store.get()).toText();
        store.reset();

        const auto aside = folder().getNumberOfChildFiles (juce::File::findFiles, "*.corrupt");

        if (read != favourites || aside != 0)
        {
            ADD_FAILURE() << "favourites read back " << (read == favourites ? "whole" : "changed") << ", " << aside
                          << " file(s) put aside";
            break;
        }
    }

    stop = true;
    rewriter.join();
    EXPECT_GT (opened, 1);
}

TEST_F (SettingsStoreTest, OnlyTheDamagedFileThatWasReadIsMovedAside)
{
    // A good file and a damaged one (cut short, as by a crash), which another process keeps
    // putting in place in turn, each time in one rename under the lock its saves take.
    const auto good = scratch.get().getChildFile ("good");
    {
        juce::PropertiesFile properties (good, settings::makeOptions ("Varnik"));
        properties.setValue ("Version", "2.4.1");
        properties.setValue ("Author", "Kept");
        ASSERT_TRUE (properties.save());
    }
    juce::MemoryBlock damagedBytes;
    ASSERT_TRUE (good.loadFileAsData (damagedBytes));
    damagedBytes.setSize (damagedBytes.getSize() / 2);
    const auto damaged = scratch.get().getChildFile ("damaged");
    ASSERT_TRUE (damaged.replaceWithData (damagedBytes.getData(), damagedBytes.getSize()));
    ASSERT_TRUE (good.copyFileTo (locations.settingsFile));

    std::atomic<bool> stop { false };
    std::thread rewriter ([&] {
        const auto forms = { good.getFullPathName(), damaged.getFullPathName() };
        const auto temporary = folder().getChildFile ("rewrite.tmp").getFullPathName();
        const auto target = locations.settingsFile.getFullPathName();
        const int lock = ::open (folder().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

        for (int n = 0; ! stop; ++n)
        {
            ::flock (lock, LOCK_EX);
            if (::link ((forms.begin() + n % 2)->toRawUTF8(), temporary.toRawUTF8()) == 0)
                ::rename (temporary.toRawUTF8(), target.toRawUTF8());
            ::flock (lock, LOCK_UN);
        }

        ::close (lock);
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
    int opened = 0, putAside = 0;

    while (std::chrono::steady_clock::now() < deadline && ! HasFailure())
    {
        ++opened;
        const auto author = settings::getAuthor (open().get());
        EXPECT_TRUE (author == "Kept" || author.isEmpty()) << author;

        for (const auto& entry : juce::RangedDirectoryIterator (folder(), false, "*.corrupt", juce::File::findFiles))
        {
            juce::MemoryBlock aside;
            EXPECT_TRUE (entry.getFile().loadFileAsData (aside));
            EXPECT_EQ (aside, damagedBytes) << "a good file was put aside after " << opened << " openings";
            entry.getFile().deleteFile();
            ++putAside;
        }
    }

    stop = true;
    rewriter.join();
    EXPECT_GT (putAside, 0) << "the damaged file was never read";
}

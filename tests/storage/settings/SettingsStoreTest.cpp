#include "storage/settings/SettingsStore.h"
#include "storage/library/URLs.h"
#include "storage/log/LogFile.h"
#include "storage/settings/Settings.h"
#include "tests/storage/TestSupport.h"
#include "tests/storage/settings/ForkedChild.h"
#include "tests/support/AllDescriptorsTaken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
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
        forked::Signal go;
        ASSERT_TRUE (go.isValid());
        pid_t child = -1;

        if (other == Other::isAForkedInstanceOfTheProduct)
        {
            child = forked::child ([&] {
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
            ASSERT_TRUE (forked::endedWell (child));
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
        forked::Signal ready, go;
        ASSERT_TRUE (ready.isValid() && go.isValid());
        std::vector<pid_t> children;

        for (int n = 0; n < 2; ++n)
        {
            children.push_back (forked::child ([&, n] {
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
            EXPECT_TRUE (forked::endedWell (child));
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

    // At least three seconds of replacements, and at least some openings however slowly the
    // machine runs: the race is met by the openings, not by the time spent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    constexpr int fewestOpenings = 20;
    int opened = 0;

    while (opened < fewestOpenings || std::chrono::steady_clock::now() < deadline)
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
    EXPECT_GE (opened, fewestOpenings);
}

TEST_F (SettingsStoreTest, OnlyTheDamagedFileThatWasReadIsMovedAside)
{
    // A good file and a damaged one (cut short, as by a crash), which another process keeps
    // putting in place in turn, each time in one rename under the lock its saves take. Like any
    // process that saves often, it leaves the lock free between its saves: one that took it back
    // at once would keep every other process out.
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
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }

        ::close (lock);
    });

    // Races for two seconds, and on until the damaged file has been caught once, however slow
    // the machine is.
    const auto start = std::chrono::steady_clock::now();
    const auto racing = [&] (int putAside) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return elapsed < std::chrono::seconds (2) || (putAside == 0 && elapsed < std::chrono::seconds (60));
    };
    int opened = 0, putAside = 0;

    while (racing (putAside) && ! HasFailure())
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

namespace
{
/** The text the process's log holds so far. */
juce::String logText()
{
    auto* log = logging::getLog();
    return log != nullptr ? log->getFile().loadFileAsString() : juce::String();
}

/** The bytes of a file, or nothing when it cannot be read. */
std::optional<juce::MemoryBlock> bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return std::nullopt;

    return bytes;
}

/** Runs the work in a forked child as an ordinary user, as a user without rights to the file
    would; the test's own user when that is not the administrator already. */
template <typename Work>
pid_t forkAsOrdinaryUser (Work&& work)
{
    return forked::child ([&] {
        if (::geteuid() == 0 && (::setgroups (0, nullptr) != 0 || ::setgid (65534) != 0 || ::setuid (65534) != 0))
            return false;

        return work();
    });
}
} // namespace

TEST_F (SettingsStoreTest, AFileOpenedWithoutAFreeDescriptorIsKeptAndSavedOnceOneIsFree)
{
    if (! everyDescriptorMayBeTaken)
        GTEST_SKIP() << "the sanitizers of this build need free descriptors of their own";

    storeAsAnotherProgram ({ { "Version", "2.4.1" }, { "Author", "Kept" }, { "Favourites", "[User]/f.xml" } });
    const auto before = bytesOf (locations.settingsFile);
    ASSERT_TRUE (before.has_value());

    std::shared_ptr<SettingsStore> store;
    {
        const AllDescriptorsTaken taken;
        ASSERT_TRUE (AllDescriptorsTaken::noneFree());
        store = open();
    }

    ASSERT_NE (store, nullptr);
    EXPECT_EQ (bytesOf (locations.settingsFile), before) << "the opening wrote over the file";
    EXPECT_TRUE (strayFiles().isEmpty()) << strayFiles().joinIntoString (", ");

    // Once descriptors are free again, a save keeps what the file holds and adds this change.
    settings::setDefaultPreset (store.get(), "[User]/d.xml");
    ASSERT_TRUE (store->saveIfNeeded());
    EXPECT_EQ (storedValue ("Author"), "Kept");
    EXPECT_EQ (storedValue ("Favourites"), "[User]/f.xml");
    EXPECT_EQ (storedValue ("DefaultPreset"), "[User]/d.xml");
    EXPECT_EQ (settings::getAuthor (store.get()), "Kept");
}

TEST_F (SettingsStoreTest, AFileThatCannotBeReadIsNeitherMovedAsideNorWrittenOver)
{
    enum class Obstacle
    {
        anotherUsersPrivateFile,
        largerThanTheReaderTakes
    };

    for (const auto obstacle : { Obstacle::anotherUsersPrivateFile, Obstacle::largerThanTheReaderTakes })
    {
        SCOPED_TRACE (obstacle == Obstacle::anotherUsersPrivateFile ? "another user's private file"
                                                                    : "larger than the reader takes");
        locations.settingsFile.deleteFile();
        storeAsAnotherProgram ({ { "Version", "2.4.1" }, { "Author", "Kept" } });

        if (obstacle == Obstacle::largerThanTheReaderTakes)
            storeAsAnotherProgram ({ { "Notes", juce::String::repeatedString ("n", 9 * 1024 * 1024).toRawUTF8() } });

        const auto before = bytesOf (locations.settingsFile);
        ASSERT_TRUE (before.has_value());

        // The store opens, takes a change and saves it, as an instance does; without the change
        // notice and the timer that would try again, which a forked child must not start.
        auto openAndSave = [this] {
            SettingsStore store (locations.settingsFile, -1);
            store.getAllProperties().set ("DefaultPreset", "[User]/d.xml");
            return store.save();
        };

        if (obstacle == Obstacle::anotherUsersPrivateFile)
        {
            ASSERT_EQ (::chmod (locations.settingsFile.getFullPathName().toRawUTF8(), 0), 0);
            forked::openToEveryone (folder());
            const auto child = forkAsOrdinaryUser ([&] { return ! openAndSave(); });
            ASSERT_GT (child, 0);
            EXPECT_TRUE (forked::endedWell (child)) << "the save reported success, or the child could not start";
            ::chmod (locations.settingsFile.getFullPathName().toRawUTF8(), 0644);
        }
        else
        {
            EXPECT_FALSE (openAndSave());
            EXPECT_TRUE (logText().contains (locations.settingsFile.getFullPathName())) << logText();
        }

        EXPECT_EQ (bytesOf (locations.settingsFile), before);
        EXPECT_TRUE (strayFiles().isEmpty()) << strayFiles().joinIntoString (", ");
    }
}

TEST_F (SettingsStoreTest, EveryKeySetOrRemovedSinceTheReadIsSavedWhateverItsValue)
{
    struct Case
    {
        const char* name;
        std::optional<const char*> read;              // what the file holds when this process reads it
        std::optional<const char*> theirs;            // what another process then stores
        std::vector<std::optional<const char*>> mine; // what this process sets, in turn
    };

    const Case cases[] = {
        { "set and set back to the value read", "0", "1", { "1", "0" } },
        { "removed and set back to the value read", "0", std::nullopt, { std::nullopt, "0" } },
        { "set and removed again", std::nullopt, "1", { "2", std::nullopt } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        locations.settingsFile.deleteFile();
        storeAsAnotherProgram ({ { "Version", "2.4.1" } });

        if (c.read)
            storeAsAnotherProgram ({ { "ModalPresetBrowser", *c.read } });

        auto mine = open();

        {
            juce::PropertiesFile theirs (locations.settingsFile, settings::makeOptions ("Varnik"));

            if (c.theirs)
                theirs.setValue ("ModalPresetBrowser", juce::String (*c.theirs));
            else
                theirs.removeValue ("ModalPresetBrowser");

            ASSERT_TRUE (theirs.save());
        }

        for (const auto& value : c.mine)
        {
            if (value)
                mine->setValue ("ModalPresetBrowser", juce::String (*value));
            else
                mine->removeValue ("ModalPresetBrowser");
        }

        const auto expected = c.mine.back() ? juce::String (*c.mine.back()) : juce::String ("<absent>");
        ASSERT_TRUE (mine->saveIfNeeded());
        EXPECT_EQ (storedValue ("ModalPresetBrowser"), expected);
        EXPECT_EQ (mine->getValue ("ModalPresetBrowser", "<absent>"), expected);
    }
}

TEST_F (SettingsStoreTest, NoSaveWritesWhileAnotherProcessHoldsTheLock)
{
    enum class Saver
    {
        anExplicitSave,
        theLastStoreClosing
    };

    for (const auto saver : { Saver::anExplicitSave, Saver::theLastStoreClosing })
    {
        SCOPED_TRACE (saver == Saver::anExplicitSave ? "an explicit save" : "the last store closing");
        locations.settingsFile.deleteFile();
        storeAsAnotherProgram ({ { "Version", "2.4.1" }, { "Author", "A" } });
        auto mine = open();

        // Another process's save that read the file and takes longer than a save waits to write
        // it back, as a slow disk or a stopped process makes it.
        forked::Signal locked;
        ASSERT_TRUE (locked.isValid());
        const auto folderPath = folder().getFullPathName().toStdString();
        const auto target = locations.settingsFile.getFullPathName().toStdString();
        const auto child = forked::child ([&] {
            const int lock = ::open (folderPath.c_str(), O_RDONLY | O_DIRECTORY);

            if (lock < 0 || ::flock (lock, LOCK_EX) != 0)
                return false;

            locked.send();
            ::usleep (3500 * 1000);
            const char text[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                "  <VALUE name=\"Version\" val=\"2.4.1\"/>\n  <VALUE name=\"Author\" val=\"A\"/>\n"
                                "  <VALUE name=\"Theirs\" val=\"1\"/>\n</PROPERTIES>\n";
            const auto temporary = target + ".theirs";
            const int out = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const bool written = out >= 0 && ::write (out, text, sizeof (text) - 1) == sizeof (text) - 1;
            ::close (out);
            return written && ::rename (temporary.c_str(), target.c_str()) == 0;
        });
        ASSERT_GT (child, 0);
        ASSERT_TRUE (locked.wait());

        settings::setAuthor (mine.get(), "Mine");

        if (saver == Saver::anExplicitSave)
        {
            EXPECT_FALSE (mine->save()) << "a save claimed success while another process held the lock";
            ASSERT_TRUE (forked::endedWell (child));
            EXPECT_TRUE (mine->saveIfNeeded());
            mine.reset();
        }
        else
        {
            mine.reset();
            ASSERT_TRUE (forked::endedWell (child));
        }

        EXPECT_EQ (storedValue ("Theirs"), "1");
        EXPECT_EQ (storedValue ("Author"), "Mine");
    }
}

TEST_F (SettingsStoreTest, ASaveKeepsTheLinkAndTheModeTheUserGaveTheFile)
{
    enum class Setup
    {
        aLinkToAFileElsewhere,
        aPrivateFile,
        aReadOnlyFile
    };

    for (const auto setup : { Setup::aLinkToAFileElsewhere, Setup::aPrivateFile, Setup::aReadOnlyFile })
    {
        SCOPED_TRACE (setup == Setup::aLinkToAFileElsewhere ? "a link"
                          : setup == Setup::aPrivateFile    ? "a private file"
                                                            : "a read-only file");
        locations.settingsFile.deleteFile();
        storeAsAnotherProgram ({ { "Version", "2.4.1" }, { "Author", "Old" } });
        const auto path = locations.settingsFile.getFullPathName();
        const auto dotfiles = scratch.get().getChildFile ("dotfiles");
        const auto target = dotfiles.getChildFile ("Pellin2.xml");

        if (setup == Setup::aLinkToAFileElsewhere)
        {
            ASSERT_TRUE (dotfiles.createDirectory());
            ASSERT_TRUE (locations.settingsFile.moveFileTo (target));
            ASSERT_EQ (::symlink ("../../dotfiles/Pellin2.xml", path.toRawUTF8()), 0);
        }
        else
        {
            ASSERT_EQ (::chmod (path.toRawUTF8(), setup == Setup::aPrivateFile ? 0600 : 0444), 0);
        }

        const auto before = bytesOf (locations.settingsFile);
        auto mine = open();
        settings::setAuthor (mine.get(), "New");
        const auto saved = mine->save();
        struct stat info = {};
        ASSERT_EQ (::lstat (path.toRawUTF8(), &info), 0);

        switch (setup)
        {
            case Setup::aLinkToAFileElsewhere:
                EXPECT_TRUE (saved);
                EXPECT_TRUE (S_ISLNK (info.st_mode)) << "the link was replaced";
                EXPECT_TRUE (target.loadFileAsString().contains ("New"));
                EXPECT_TRUE (dotfiles.getNumberOfChildFiles (juce::File::findFiles) == 1);
                break;

            case Setup::aPrivateFile:
                EXPECT_TRUE (saved);
                EXPECT_EQ (info.st_mode & 07777, 0600u);
                EXPECT_EQ (storedValue ("Author"), "New");
                break;

            case Setup::aReadOnlyFile:
                EXPECT_FALSE (saved);
                EXPECT_EQ (info.st_mode & 07777, 0444u);
                EXPECT_EQ (bytesOf (locations.settingsFile), before);
                EXPECT_TRUE (logText().contains (path)) << logText();
                ::chmod (path.toRawUTF8(), 0644);
                break;
        }

        mine.reset();
        EXPECT_TRUE (strayFiles().isEmpty()) << strayFiles().joinIntoString (", ");
        target.deleteFile();
        dotfiles.deleteRecursively();
    }
}

TEST_F (SettingsStoreTest, ASaveRemovesEveryTemporaryThatSavesLeftBehind)
{
    storeAsAnotherProgram ({ { "Version", "2.4.1" } });

    // The process ids of a child that has ended and of one that still runs, which may be another
    // program that was given a saver's id once that saver had ended.
    const auto ended = forked::child ([] { return true; });
    ASSERT_TRUE (forked::endedWell (ended));
    forked::Signal stop;
    ASSERT_TRUE (stop.isValid());
    const auto running = forked::child ([&] { return stop.wait() || true; });
    ASSERT_GT (running, 0);

    const auto leftOf = [this] (pid_t pid) {
        return folder().getChildFile ("Pellin2.xml." + juce::String (static_cast<int> (pid)) + "-0.tmp");
    };
    ASSERT_TRUE (leftOf (ended).replaceWithText ("<PROPERTIES>"));
    ASSERT_TRUE (leftOf (running).replaceWithText ("<PROPERTIES>"));

    auto mine = open();
    settings::setAuthor (mine.get(), "Mine");
    EXPECT_TRUE (mine->save());
    stop.send();
    EXPECT_TRUE (forked::endedWell (running));

    EXPECT_FALSE (leftOf (ended).exists());
    EXPECT_FALSE (leftOf (running).exists()) << "a temporary was kept for the id of a process that is not saving";
}

TEST_F (SettingsStoreTest, ASaveTheReaderCouldNotTakeBackIsRefusedAndLogged)
{
    storeAsAnotherProgram ({ { "Version", "2.4.1" }, { "Author", "Kept" } });
    const auto before = bytesOf (locations.settingsFile);
    auto mine = open();
    mine->setValue ("Notes", juce::String::repeatedString ("n", 9 * 1024 * 1024));

    EXPECT_FALSE (mine->save());
    EXPECT_EQ (bytesOf (locations.settingsFile), before);
    EXPECT_TRUE (logText().contains (locations.settingsFile.getFullPathName())) << logText();

    mine->removeValue ("Notes");
    mine.reset();
    EXPECT_EQ (settings::getAuthor (open().get()), "Kept");
    EXPECT_TRUE (strayFiles().isEmpty()) << strayFiles().joinIntoString (", ");
}

TEST_F (SettingsStoreTest, AFailedSaveIsLoggedWithTheFileAndTheReason)
{
    // The settings folder cannot be made: a file stands where its parent should be.
    const auto blocker = scratch.get().getChildFile ("blocked");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    locations.settingsFile = blocker.getChildFile ("Varnik/Pellin2.xml");

    auto mine = open();
    settings::setAuthor (mine.get(), "Mine");
    EXPECT_FALSE (mine->save());
    EXPECT_TRUE (logText().contains (locations.settingsFile.getFullPathName())) << logText();
}

TEST_F (SettingsStoreTest, AValueReadsBackExactlyAsItWasSet)
{
    const char* const values[] = {
        "<b>x</b> tail",
        "<b>x</b><c/>",
        "<a>&amp;</a>",
        "  <b>x</b>",
        "<?xml version=\"1.0\"?><b/>",
        "<b>x</b>",
        "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"hw:0\"/>",
        "plain < text > with & marks",
    };

    {
        auto mine = open();

        for (int i = 0; i < juce::numElementsInArray (values); ++i)
            mine->setValue ("Value" + juce::String (i), juce::String (values[i]));

        ASSERT_TRUE (mine->saveIfNeeded());
    }

    const auto reopened = open();

    for (int i = 0; i < juce::numElementsInArray (values); ++i)
        EXPECT_EQ (reopened->getValue ("Value" + juce::String (i)), juce::String (values[i]));

    // A value that is an element stays one in the file, as JUCE's own properties file keeps it.
    EXPECT_TRUE (locations.settingsFile.loadFileAsString().contains ("<DEVICESETUP"));
}

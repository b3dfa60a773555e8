#include "storage/settings/Settings.h"
#include "storage/settings/SettingsStore.h"
#include "tests/storage/TestSupport.h"
#include "tests/storage/settings/ForkedChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/inotify.h>

namespace
{
/** A settings folder whose file or folder keeps a store from saving until the user mends them,
    with the store run as an ordinary user in a forked child, so that the administrator's rights
    do not carry it past what a user meets. */
class SettingsStoreRecoveryTest : public testing::Test
{
protected:
    ScopedFolder scratch;
    juce::File file = scratch.get().getChildFile ("config/Varnik/Pellin2.xml");

    void SetUp() override { ASSERT_TRUE (folder().createDirectory()); }

    juce::File folder() const { return file.getParentDirectory(); }

    /** Puts a file holding the values in place in one rename, as another program's save does,
        owned by the user the child runs as. */
    void putGoodFile (std::initializer_list<std::pair<const char*, const char*>> values) const
    {
        const auto ready = folder().getSiblingFile ("ready.xml");
        ready.deleteFile();
        {
            juce::PropertiesFile other (ready, settings::makeOptions ("Varnik"));

            for (const auto& [key, value] : values)
                other.setValue (key, juce::String (value));

            ASSERT_TRUE (other.save());
        }
        ASSERT_TRUE (forked::giveToOrdinaryUser (ready));
        ASSERT_EQ (::chmod (ready.getFullPathName().toRawUTF8(), 0644), 0);
        ASSERT_TRUE (ready.moveFileTo (file));
    }

    /** What is on the disk now, read by JUCE's own reader. */
    juce::String storedValue (const char* key) const
    {
        auto options = settings::makeOptions ("Varnik");
        options.doNotSave = true;
        juce::PropertiesFile check (file, options);
        return check.getValue (key, "<absent>");
    }
};

/** For a forked child's checks, which cannot fail the test itself: says what went wrong on the
    error stream, which the test's output keeps, and gives false. */
bool fails (const char* what)
{
    std::fprintf (stderr, "child: %s\n", what);
    return false;
}

/** Counts the times the file was opened since the last call, by anyone, through the watch. The
    watch also reports closing, so that no two opens in a row are merged into one report. */
int opensSince (int watch)
{
    alignas (inotify_event) char buffer[4096];
    int opens = 0;

    for (;;)
    {
        const auto got = ::read (watch, buffer, sizeof (buffer));

        if (got <= 0)
            return opens;

        for (auto at = 0L; at < got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);

            if ((event->mask & IN_OPEN) != 0)
                ++opens;

            at += static_cast<long> (sizeof (inotify_event) + event->len);
        }
    }
}
} // namespace

TEST_F (SettingsStoreRecoveryTest, AStoreKeptFromADamagedFileSavesOnceTheFileReadsOrIsGone)
{
    enum class Mend
    {
        aGoodFileThenReload,
        aGoodFileFoundBySaving,
        theFileRemoved,
        theDamagedFileLeft
    };

    const juce::String damaged = "not a settings file";

    for (const auto mend :
         { Mend::aGoodFileThenReload, Mend::aGoodFileFoundBySaving, Mend::theFileRemoved, Mend::theDamagedFileLeft })
    {
        SCOPED_TRACE (mend == Mend::aGoodFileThenReload          ? "a good file put in place, read by reload"
                          : mend == Mend::aGoodFileFoundBySaving ? "a good file put in place, found by the next save"
                          : mend == Mend::theFileRemoved         ? "the damaged file removed"
                                                         : "the damaged file left where it can now be moved aside");

        // A damaged file in a folder the user may not change: the store can neither read it nor
        // move it aside.
        forked::openToEveryone (folder());
        for (const auto& entry : juce::RangedDirectoryIterator (folder(), false, "*", juce::File::findFiles))
            entry.getFile().deleteFile();
        ASSERT_TRUE (file.replaceWithText (damaged));
        forked::openToEveryone (folder(), 0555);

        forked::Signal stuck, mended;
        ASSERT_TRUE (stuck.isValid() && mended.isValid());
        const auto child = forked::childAsOrdinaryUser ([&] {
            mended.closeSendingEnd();
            SettingsStore store (file, -1);
            store.setValue ("Author", "Mine");

            if (store.save())
                return fails ("saved over a damaged file");

            stuck.send();

            if (! mended.wait())
                return false;

            if (mend == Mend::aGoodFileThenReload &&
                (! store.reload() || store.getValue ("Favourites") != "[User]/theirs.xml"))
                return fails ("reload did not read the good file");

            store.setValue ("DefaultPreset", "[User]/d.xml");
            return store.save() || fails ("the save failed once the file was mended");
        });
        ASSERT_GT (child, 0);
        stuck.closeSendingEnd();

        if (! stuck.wait())
        {
            ADD_FAILURE() << "the child did not get as far as its first save";
            forked::endedWell (child);
            continue;
        }

        // The user mends it: the folder becomes writable, and the file is replaced, removed or
        // left for the store to move aside.
        EXPECT_EQ (file.loadFileAsString(), damaged);
        forked::openToEveryone (folder());

        switch (mend)
        {
            case Mend::aGoodFileThenReload:
            case Mend::aGoodFileFoundBySaving:
                putGoodFile ({ { "Version", "2.4.1" }, { "Author", "Theirs" }, { "Favourites", "[User]/theirs.xml" } });
                break;

            case Mend::theFileRemoved:
                ASSERT_TRUE (file.deleteFile());
                break;

            case Mend::theDamagedFileLeft:
                break;
        }

        mended.send();
        EXPECT_TRUE (forked::endedWell (child)) << "the child's save failed, or the child could not start";

        EXPECT_EQ (storedValue ("Author"), "Mine");
        EXPECT_EQ (storedValue ("DefaultPreset"), "[User]/d.xml");

        if (mend == Mend::aGoodFileThenReload || mend == Mend::aGoodFileFoundBySaving)
        {
            EXPECT_EQ (storedValue ("Favourites"), "[User]/theirs.xml");
        }

        if (mend == Mend::theDamagedFileLeft)
        {
            EXPECT_EQ (file.getSiblingFile ("Pellin2.xml.corrupt").loadFileAsString(), damaged);
        }
    }
}

TEST_F (SettingsStoreRecoveryTest, ASaveKeptFromTheFileReadsItAgainOnlyOnceItChanged)
{
    struct Case
    {
        const char* name;
        mode_t mode;
    };

    const Case cases[] = { { "a read-only file", 0444 }, { "a file the user may not read", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        forked::openToEveryone (folder());
        file.deleteFile();
        putGoodFile ({ { "Version", "2.4.1" }, { "Author", "Theirs" } });
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);

        const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

        if (watch < 0 || ::inotify_add_watch (watch, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE) < 0)
        {
            const auto error = errno;

            if (watch >= 0)
                ::close (watch);

            GTEST_SKIP() << "this system cannot watch files: " << std::strerror (error);
        }

        // The child tries once, then as often as its timer would over many periods, then once
        // more after the user changed the file's permissions.
        constexpr int unchangedTries = 10;
        forked::Signal tried, go;
        ASSERT_TRUE (tried.isValid() && go.isValid());
        const auto child = forked::childAsOrdinaryUser ([&] {
            go.closeSendingEnd();
            SettingsStore store (file, -1);
            store.setValue ("Author", "Mine");

            if (store.saveIfNeeded())
                return fails ("saved over the file");

            tried.send();

            if (! go.wait())
                return false;

            for (int n = 0; n < unchangedTries; ++n)
                if (store.saveIfNeeded())
                    return fails ("saved over the unchanged file");

            tried.send();
            return (go.wait() && store.saveIfNeeded()) || fails ("the save failed once the file was changed");
        });
        ASSERT_GT (child, 0);
        tried.closeSendingEnd();

        const bool firstTry = tried.wait();
        opensSince (watch);
        go.send();
        const bool laterTries = firstTry && tried.wait();
        EXPECT_TRUE (laterTries) << "the child did not get through its tries";
        EXPECT_EQ (opensSince (watch), 0) << "the unchanged file was read again";

        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
        go.send();
        EXPECT_TRUE (forked::endedWell (child)) << "the child's save failed, or the child could not start";
        ::close (watch);

        EXPECT_EQ (storedValue ("Author"), "Mine");
    }
}

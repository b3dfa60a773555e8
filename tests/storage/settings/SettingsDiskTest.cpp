#include "storage/log/LogFile.h"
#include "storage/settings/Settings.h"
#include "storage/settings/SettingsStore.h"
#include "tests/storage/TestSupport.h"
#include "tests/storage/settings/ForkedChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uid_t nobodyUser = 65534;
constexpr gid_t nobodyGroup = 65534;
/** The "users" group of Debian systems. */
constexpr gid_t usersGroup = 100;

/** Runs the work in a forked child as the user nobody with the given groups. */
template <typename Work>
pid_t forkAsNobody (std::vector<gid_t> groups, Work&& work)
{
    return forked::child ([&] {
        if (::setgroups (groups.size(), groups.data()) != 0 || ::setgid (nobodyGroup) != 0 ||
            ::setuid (nobodyUser) != 0)
            return false;

        return work();
    });
}

/** Lets every user pass through the folders above the path, up to the test's own temporary one. */
void letEveryoneThrough (const juce::File& path)
{
    const auto testRoot = juce::File ("~").getParentDirectory();

    for (auto above = path.getParentDirectory(); above.isAChildOf (testRoot) || above == testRoot;
         above = above.getParentDirectory())
    {
        struct stat info = {};

        if (::stat (above.getFullPathName().toRawUTF8(), &info) == 0)
            ::chmod (above.getFullPathName().toRawUTF8(), info.st_mode | 0711);
    }
}

/** The text the process's log holds so far. */
juce::String logText()
{
    auto* log = logging::getLog();
    return log != nullptr ? log->getFile().loadFileAsString() : juce::String();
}

/** Lets a child of another user add lines to the process's log. */
bool letEveryoneLog()
{
    auto* log = logging::getLog();

    if (log == nullptr)
        return false;

    log->write ("A child of another user logs here too");
    letEveryoneThrough (log->getFile());
    return ::chmod (log->getFile().getFullPathName().toRawUTF8(), 0666) == 0;
}

std::optional<juce::MemoryBlock> bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return std::nullopt;

    return bytes;
}

/** The value of an extended attribute of the file, or nothing. */
std::optional<juce::MemoryBlock> attributeOf (const juce::File& file, const char* name)
{
    char value[1024];
    const auto size = ::getxattr (file.getFullPathName().toRawUTF8(), name, value, sizeof (value));

    if (size < 0)
        return std::nullopt;

    return juce::MemoryBlock (value, static_cast<std::size_t> (size));
}

/** An access control list in the form the system keeps it as the attribute
    "system.posix_acl_access": a version and entries of tag, permission bits and id. */
juce::MemoryBlock accessList (std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries)
{
    juce::MemoryOutputStream out;
    out.writeInt (2);

    for (const auto& [tag, permissions, id] : entries)
    {
        out.writeShort (static_cast<short> (tag));
        out.writeShort (static_cast<short> (permissions));
        out.writeInt (static_cast<int> (id));
    }

    return out.getMemoryBlock();
}

constexpr std::uint16_t aclUserObject = 0x01, aclUser = 0x02, aclGroupObject = 0x04, aclMask = 0x10, aclOther = 0x20;
constexpr std::uint32_t aclNoId = 0xffffffff;

struct Ownership
{
    uid_t owner;
    gid_t group;
    mode_t mode;
};

std::optional<Ownership> ownershipOf (const juce::File& file)
{
    struct stat info = {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return Ownership { info.st_uid, info.st_gid, static_cast<mode_t> (info.st_mode & 07777) };
}

bool isLink (const juce::File& file)
{
    struct stat info = {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

/** The settings file and its neighbours in a scratch folder, as links, owners and several processes
    make them on real machines. */
class SettingsDiskTest : public testing::Test
{
protected:
    ScopedFolder scratch;

    juce::File at (const char* path) const { return scratch.get().getChildFile (path); }

    /** Writes a settings file as JUCE's own properties file writes it. */
    static void writeSettings (const juce::File& file,
                               std::initializer_list<std::pair<const char*, const char*>> values)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::PropertiesFile properties (file, settings::makeOptions ("Varnik"));

        for (const auto& [key, value] : values)
            properties.setValue (key, juce::String (value));

        ASSERT_TRUE (properties.save());
    }

    /** A value on disk, read by JUCE's own reader. */
    static juce::String storedValue (const juce::File& file, const char* key)
    {
        auto options = settings::makeOptions ("Varnik");
        options.doNotSave = true;
        juce::PropertiesFile check (file, options);
        return check.getValue (key, "<absent>");
    }

    /** A link at the path (its folders made) holding the text. */
    static void makeLink (const juce::File& link, const char* text)
    {
        ASSERT_TRUE (link.getParentDirectory().createDirectory());
        ASSERT_EQ (::symlink (text, link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
    }

    /** Saving processes, each through one of the names, setting a key of its own and saving it, over
        and over for the given time. Each tells which of its keys' saves reported success. */
    struct SaverResults
    {
        bool allEnded = true;
        juce::StringArray savedKeys;
        int failedSaves = 0;
    };

    SaverResults runSavers (const std::vector<juce::File>& names, std::chrono::milliseconds runFor)
    {
        const auto results = at ("results");
        results.createDirectory();
        std::vector<pid_t> children;

        for (std::size_t n = 0; n < names.size(); ++n)
        {
            const auto child = forked::child ([&, n] {
                juce::StringArray saved;
                int failed = 0;
                {
                    // No delay: a forked child must not start JUCE's timer thread.
                    SettingsStore store (names[n], -1);
                    const auto end = std::chrono::steady_clock::now() + runFor;

                    for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
                    {
                        const auto key = "Saver" + juce::String (static_cast<int> (n)) + "-" + juce::String (i);
                        store.getAllProperties().set (key, "1");

                        if (store.save())
                            saved.add (key);
                        else
                            ++failed;
                    }
                }
                const auto file = results.getChildFile (juce::String (static_cast<int> (n)));
                return file.replaceWithText (juce::String (failed) + "\n" + saved.joinIntoString ("\n"));
            });

            if (child > 0)
                children.push_back (child);
            else
                ADD_FAILURE() << "no child process";
        }

        SaverResults all;

        for (std::size_t n = 0; n < children.size(); ++n)
        {
            all.allEnded = forked::endedWell (children[n]) && all.allEnded;
            juce::StringArray lines;
            lines.addLines (results.getChildFile (juce::String (static_cast<int> (n))).loadFileAsString());
            lines.removeEmptyStrings();

            if (lines.isEmpty())
                continue;

            all.failedSaves += lines[0].getIntValue();
            lines.remove (0);
            all.savedKeys.addArray (lines);
        }

        results.deleteRecursively();
        return all;
    }
};
} // namespace

TEST_F (SettingsDiskTest, SaversThroughALinkAndThroughItsTargetTakeTurns)
{
    // The settings file a link to a file elsewhere, which other processes are given by its own name.
    const auto real = at ("data/real.xml");
    const auto link = at ("config/Varnik/Pellin2.xml");
    writeSettings (real, { { "Version", "2.4.1" } });
    makeLink (link, "../../data/real.xml");

    const auto results = runSavers ({ link, real, link, real, link, real, link, real }, std::chrono::seconds (3));
    EXPECT_TRUE (results.allEnded);
    ASSERT_GT (results.savedKeys.size(), 8);

    juce::StringArray lost;

    for (const auto& key : results.savedKeys)
        if (storedValue (real, key.toRawUTF8()) != "1")
            lost.add (key);

    EXPECT_TRUE (lost.isEmpty()) << lost.size() << " of " << results.savedKeys.size()
                                 << " keys whose save reported success are gone, such as " << lost[0];
    EXPECT_TRUE (isLink (link));
    EXPECT_EQ (storedValue (real, "Version"), "2.4.1");
}

TEST_F (SettingsDiskTest, SaversFlatOutAllGetTheirTurnWithinTheirWait)
{
    // The turns are the lock's matter; how long each save takes to reach the disk is the disk's,
    // and a disk that other processes keep busy can hold one save's flush for longer than all the
    // others may wait. The file lives in memory, where a save takes only the time its work takes.
    ASSERT_TRUE (juce::File ("/dev/shm").isDirectory()) << "no file system in memory at /dev/shm";
    TemporaryFolder inMemory ("savers", "/dev/shm");
    const auto file = juce::File (inMemory.path().string()).getChildFile ("config/Varnik/Pellin2.xml");
    writeSettings (file, { { "Version", "2.4.1" } });

    const auto results = runSavers (std::vector<juce::File> (8, file), std::chrono::seconds (4));
    EXPECT_TRUE (results.allEnded);
    EXPECT_GT (results.savedKeys.size(), 8);
    EXPECT_EQ (results.failedSaves, 0) << "of " << results.failedSaves + results.savedKeys.size() << " saves";
}

TEST_F (SettingsDiskTest, LinksAreFollowedAsTheSystemFollowsThem)
{
    struct Case
    {
        const char* name;
        const char* settingsFile; // the name the store is given
        const char* realFile;     // the file the system reaches through it; null: none yet
        const char* paperFile;    // where ".." taken on paper leads instead
        std::function<void()> makeLinks;
    };

    const auto root = scratch.get().getFullPathName();
    const Case cases[] = {
        { "the configuration folder a link, the settings file a relative link with \"..\"", "config/Varnik/Pellin2.xml",
          "dotfiles/store/Pellin2.xml", "store/Pellin2.xml",
          [&] {
              ASSERT_TRUE (at ("dotfiles/config/Varnik").createDirectory());
              makeLink (at ("config"), "dotfiles/config");
              makeLink (at ("dotfiles/config/Varnik/Pellin2.xml"), "../../store/Pellin2.xml");
          } },
        { "the same, where the folder \"..\" on paper leads to exists", "config/Varnik/Pellin2.xml",
          "dotfiles/store/Pellin2.xml", "store/Pellin2.xml",
          [&] {
              ASSERT_TRUE (at ("store").createDirectory());
              ASSERT_TRUE (at ("dotfiles/config/Varnik").createDirectory());
              makeLink (at ("config"), "dotfiles/config");
              makeLink (at ("dotfiles/config/Varnik/Pellin2.xml"), "../../store/Pellin2.xml");
          } },
        { "an absolute link through a linked folder and \"..\"", "config/Varnik/Pellin2.xml", "deep/down/shared/x.xml",
          "shared/x.xml",
          [&] {
              ASSERT_TRUE (at ("deep/down/dl").createDirectory());
              ASSERT_TRUE (at ("shared").createDirectory());
              makeLink (at ("dl"), "deep/down/dl");
              makeLink (at ("config/Varnik/Pellin2.xml"), (root + "/dl/../shared/x.xml").toRawUTF8());
          } },
        { "a dangling link through a linked folder and \"..\"", "config/Varnik/Pellin2.xml", nullptr, "shared/x.xml",
          [&] {
              ASSERT_TRUE (at ("deep/down/dl").createDirectory());
              ASSERT_TRUE (at ("deep/down/shared").createDirectory());
              ASSERT_TRUE (at ("shared").createDirectory());
              makeLink (at ("dl"), "deep/down/dl");
              makeLink (at ("config/Varnik/Pellin2.xml"), (root + "/dl/../shared/x.xml").toRawUTF8());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto* top : { "config", "dotfiles", "store", "deep", "dl", "shared" })
        {
            if (isLink (at (top)))
                at (top).deleteFile();
            else
                at (top).deleteRecursively();
        }

        c.makeLinks();
        const auto settingsFile = at (c.settingsFile);
        const auto realFile = c.realFile != nullptr ? at (c.realFile) : at ("deep/down/shared/x.xml");

        if (c.realFile != nullptr)
            writeSettings (realFile, { { "Version", "2.4.1" }, { "Author", "Kept" } });

        {
            SettingsStore store (settingsFile, -1);

            if (c.realFile != nullptr)
            {
                EXPECT_EQ (store.getValue ("Author"), "Kept");
            }

            store.setValue ("Favourites", "[User]/f.xml");
            EXPECT_TRUE (store.save());
        }

        EXPECT_EQ (storedValue (realFile, "Favourites"), "[User]/f.xml");
        EXPECT_EQ (storedValue (realFile, "Author"), c.realFile != nullptr ? "Kept" : "<absent>");
        EXPECT_FALSE (at (c.paperFile).exists()) << "a stray file was written where \"..\" leads on paper";
        EXPECT_TRUE (isLink (settingsFile)) << "the link was replaced";
        EXPECT_EQ (storedValue (settingsFile, "Favourites"), "[User]/f.xml") << "the name given reads differently";
    }
}

TEST_F (SettingsDiskTest, ASaveKeepsTheOwnerGroupAccessListAndAttributesOfTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the administrator can give a file another user's ownership";

    const auto file = at ("config/Varnik/Pellin2.xml");
    writeSettings (file, { { "Version", "2.4.1" }, { "Author", "Old" } });
    const auto path = file.getFullPathName().toRawUTF8();

    // Read and write for the owner and for nobody by name, read for the group: the group bits of
    // the mode are the list's mask, read and write.
    const auto list = accessList ({ { aclUserObject, 6, aclNoId },
                                    { aclUser, 6, nobodyUser },
                                    { aclGroupObject, 4, aclNoId },
                                    { aclMask, 6, aclNoId },
                                    { aclOther, 0, aclNoId } });
    ASSERT_EQ (::chown (path, nobodyUser, usersGroup), 0);
    ASSERT_EQ (::chmod (path, 0640), 0);

    if (::setxattr (path, "system.posix_acl_access", list.getData(), list.getSize(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no access control lists: " << std::strerror (errno);

    if (::setxattr (path, "user.origin", "dotfiles", 8, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes of users: " << std::strerror (errno);

    const auto before = ownershipOf (file);
    ASSERT_TRUE (before.has_value());
    ASSERT_EQ (before->mode, 0660u);

    SettingsStore store (file, -1);
    store.setValue ("Author", "New");
    ASSERT_TRUE (store.save());
    ASSERT_EQ (storedValue (file, "Author"), "New");

    const auto after = ownershipOf (file);
    ASSERT_TRUE (after.has_value());
    EXPECT_EQ (after->owner, nobodyUser);
    EXPECT_EQ (after->group, usersGroup);
    EXPECT_EQ (after->mode, before->mode);
    EXPECT_EQ (attributeOf (file, "system.posix_acl_access"), list) << "the access control list changed";
    EXPECT_EQ (attributeOf (file, "user.origin"), juce::MemoryBlock ("dotfiles", 8));
}

TEST_F (SettingsDiskTest, AFileWhoseOwnerASaveCannotKeepIsLeftAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the administrator can act as another user and give files to others";

    // Root's file, which the group "users" may write, in a folder everyone may change; the saver is
    // nobody, a member of "users", who can write it but cannot make a file of root's.
    const auto file = at ("config/Varnik/Pellin2.xml");
    writeSettings (file, { { "Version", "2.4.1" }, { "Author", "Root's" } });
    const auto path = file.getFullPathName().toRawUTF8();
    ASSERT_EQ (::chown (path, 0, usersGroup), 0);
    ASSERT_EQ (::chmod (path, 0664), 0);
    ASSERT_EQ (::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0777), 0);
    letEveryoneThrough (file);
    ASSERT_TRUE (letEveryoneLog());
    const auto before = bytesOf (file);

    const auto child = forkAsNobody ({ usersGroup }, [&] {
        SettingsStore store (file, -1);
        store.getAllProperties().set ("Author", "Nobody's");
        return ! store.save() && store.needsToBeSaved();
    });
    ASSERT_GT (child, 0);
    EXPECT_TRUE (forked::endedWell (child)) << "the save reported success, or the change was dropped";

    EXPECT_EQ (bytesOf (file), before);
    const auto after = ownershipOf (file);
    ASSERT_TRUE (after.has_value());
    EXPECT_EQ (after->owner, 0u);
    EXPECT_EQ (after->group, usersGroup);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_TRUE (logText().contains (file.getFullPathName() + " was not saved: it belongs to user 0")) << logText();
}

TEST_F (SettingsDiskTest, AFileThisProcessMayNotWriteIsLeftAndTheChangeStaysPending)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the administrator can act as another user";

    // Root's file that only root may write, in a folder of nobody's own.
    const auto file = at ("config/Varnik/Pellin2.xml");
    writeSettings (file, { { "Version", "2.4.1" }, { "Author", "Root's" } });
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (::chown (file.getParentDirectory().getFullPathName().toRawUTF8(), nobodyUser, nobodyGroup), 0);
    letEveryoneThrough (file);
    ASSERT_TRUE (letEveryoneLog());
    const auto before = bytesOf (file);

    const auto child = forkAsNobody ({}, [&] {
        SettingsStore store (file, -1);

        if (store.getValue ("Author") != "Root's")
            return false;

        store.getAllProperties().set ("Author", "Nobody's");
        return ! store.save() && store.needsToBeSaved();
    });
    ASSERT_GT (child, 0);
    EXPECT_TRUE (forked::endedWell (child)) << "the save reported success, or the change was dropped";

    EXPECT_EQ (bytesOf (file), before);
    const auto after = ownershipOf (file);
    ASSERT_TRUE (after.has_value());
    EXPECT_EQ (after->owner, 0u);
    EXPECT_EQ (after->mode, 0644u);
    EXPECT_TRUE (logText().contains (file.getFullPathName() + " was not saved")) << logText();
}

// The shared settings file as a plug-in instance meets it in a host that is near its limits.

#include "storage/settings/Settings.h"
#include "tests/storage/settings/ForkedChild.h"
#include "tests/support/AllDescriptorsTaken.h"
#include "tests/support/ProcessTraces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <vector>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

namespace
{
Vst2::VstIntPtr hostCallback (Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr, void*, float)
{
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

using EntryPoint = Vst2::AEffect* (*) (Vst2::audioMasterCallback);

Vst2::VstIntPtr dispatch (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstIntPtr value = 0)
{
    return effect->dispatcher (effect, opcode, 0, value, nullptr, 0.0f);
}
} // namespace

TEST (VstSettingsFile, AnInstanceCreatedWithoutAFreeDescriptorKeepsTheUsersSettings)
{
    const auto file = settings::getDefaultLocations().settingsFile;
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    {
        juce::PropertiesFile stored (file, settings::makeOptions ("Varnik"));
        stored.setValue ("Version", "2.4.1");
        stored.setValue ("Author", "Kept");
        stored.setValue ("Favourites", "[User]/f.xml");
        ASSERT_TRUE (stored.save());
    }

    // The plug-in's library is loaded while the host still has descriptors to spare; the instance
    // is made once the host has used them all.
    void* library = dlopen (PELLIN_VST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);

    Vst2::AEffect* effect = nullptr;
    {
        const AllDescriptorsTaken taken;
        ASSERT_TRUE (AllDescriptorsTaken::noneFree());
        effect = entry (&hostCallback);
    }

    ASSERT_NE (effect, nullptr);
    dispatch (effect, Vst2::effOpen);
    dispatch (effect, Vst2::effClose);

    auto options = settings::makeOptions ("Varnik");
    options.doNotSave = true;
    const juce::PropertiesFile check (file, options);
    EXPECT_EQ (check.getValue ("Author"), "Kept");
    EXPECT_EQ (check.getValue ("Favourites"), "[User]/f.xml");
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.corrupt"), 0);
}

namespace
{
constexpr auto deadline = std::chrono::seconds (120);

/** The settings folder, made, and a lock of it taken the way another process's save takes it. */
class FolderHeld
{
public:
    FolderHeld()
    {
        folder.createDirectory();
        descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        held = descriptor >= 0 && ::flock (descriptor, LOCK_EX) == 0;
    }

    ~FolderHeld() { release(); }

    void release()
    {
        if (descriptor >= 0)
        {
            ::flock (descriptor, LOCK_UN);
            ::close (descriptor);
        }

        descriptor = -1;
    }

    const juce::File folder = settings::getDefaultLocations().settingsFile.getParentDirectory();
    bool held = false;

private:
    int descriptor = -1;
};

/** Samples, in a thread of its own, how many of this process's requests wait in the folder's lock
    queue, keeping the most it saw. */
class QueueWatch
{
public:
    explicit QueueWatch (const juce::File& folder)
        : path (folder.getFullPathName().toStdString()), thread ([this] {
              while (! stop)
                  most = std::max (most.load(), traces::queuedLockRequests (::getpid(), path));
          })
    {}

    /** Stops the sampling; the most requests seen waiting at once. */
    int finish()
    {
        stop = true;

        if (thread.joinable())
            thread.join();

        return most;
    }

    ~QueueWatch() { finish(); }

private:
    const std::string path;
    std::atomic<bool> stop { false };
    std::atomic<int> most { 0 };
    std::thread thread;
};

/** What a forked host's steps end in: 0 when every one went well, else the one that did not. */
enum HostStep
{
    allWell = 0,
    noLockTaken = 10,
    notLoaded,
    noEffect,
    stillMapped,
    notTold,
    lockNotHad,
    threadsLeft,
    handlersLeft,
    descriptorsLeft
};

const char* describe (int step)
{
    switch (step)
    {
        case noLockTaken:
            return "the test never took the lock";
        case notLoaded:
            return "the library did not load";
        case noEffect:
            return "the entry point gave no effect";
        case stillMapped:
            return "the library was still loaded after dlclose";
        case notTold:
            return "the test never let the lock go";
        case lockNotHad:
            return "the host could not take the lock once it was let go";
        case threadsLeft:
            return "threads of the plug-in outlived its unloading";
        case handlersLeft:
            return "signal handlers of the plug-in outlived its unloading";
        case descriptorsLeft:
            return "descriptors of the plug-in outlived its unloading";
        default:
            return "the host died or was stopped";
    }
}

/** The handlers of the fatal signals a crash report catches. */
std::vector<void*> fatalSignalHandlers()
{
    std::vector<void*> handlers;

    for (const auto signal : { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS })
    {
        struct sigaction action = {};
        ::sigaction (signal, nullptr, &action);
        handlers.push_back (reinterpret_cast<void*> (action.sa_handler));
    }

    return handlers;
}

/** The host's exit status, or -1 (after killing it) when it did not end by the deadline. */
int statusWithin (pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    for (;;)
    {
        int status = 0;
        const auto ended = ::waitpid (pid, &status, WNOHANG);

        if (ended == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        if (ended < 0 && errno != EINTR)
            return -1;

        if (std::chrono::steady_clock::now() > end)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            return -1;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}
} // namespace

TEST (VstSettingsFile, NothingOfThePluginRunsAfterItIsUnloadedWhileAnotherProcessHoldsTheLock)
{
    // Unloading unmaps the library only when no one else loaded it.
    ASSERT_EQ (dlopen (PELLIN_VST_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "an earlier test in this process loaded the library: run this test in a process of its own, as CTest does";
    const auto file = settings::getDefaultLocations().settingsFile;
    const auto folder = file.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());
    const auto folderPath = folder.getFullPathName().toStdString();
    {
        // A user who has the plug-in report its own crashes.
        juce::PropertiesFile stored (file, settings::makeOptions ("Varnik"));
        stored.setValue ("Version", "2.4.1");
        stored.setValue ("GlobalCrashHandler", true);
        ASSERT_TRUE (stored.save());
    }

    // A host process of its own, as it unloads the library: a thread of the plug-in that ran on
    // after it would end the whole process.
    forked::Signal locked, closed, released;
    const auto steps = [&]() -> int {
        locked.closeSendingEnd();
        released.closeSendingEnd();

        if (! locked.wait())
            return noLockTaken;

        const auto threadsBefore = traces::threadCount();
        const auto descriptorsBefore = traces::descriptorCount();
        const auto handlersBefore = fatalSignalHandlers();
        void* library = dlopen (PELLIN_VST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
            return notLoaded;

        const auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
        auto* effect = entry != nullptr ? entry (&hostCallback) : nullptr;

        if (effect == nullptr)
            return noEffect;

        dispatch (effect, Vst2::effOpen);
        dispatch (effect, Vst2::effMainsChanged, 1);
        dispatch (effect, Vst2::effMainsChanged, 0);
        dispatch (effect, Vst2::effClose);
        dlclose (library);

        if (dlopen (PELLIN_VST_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr)
            return stillMapped;

        closed.send();

        if (! released.wait())
            return notTold;

        // Taking the lock queues this request behind any the plug-in left waiting, which the
        // system wakes as the lock is let go.
        const int lock = ::open (folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (lock < 0 || ::flock (lock, LOCK_EX) != 0)
            return lockNotHad;

        ::flock (lock, LOCK_UN);
        ::close (lock);

        if (traces::threadCount() != threadsBefore)
            return threadsLeft;

        if (fatalSignalHandlers() != handlersBefore)
            return handlersLeft;

        return traces::descriptorCount() == descriptorsBefore ? allWell : descriptorsLeft;
    };

    const auto host = ::fork();

    if (host == 0)
        ::_exit (steps());

    ASSERT_GT (host, 0);
    closed.closeSendingEnd();

    FolderHeld held;
    ASSERT_TRUE (held.held);
    locked.send();
    const bool unloaded = closed.wait();
    held.release();
    released.send();

    const auto status = statusWithin (host);
    EXPECT_TRUE (unloaded) << "the host ended before it had unloaded the library";
    EXPECT_EQ (status, allWell) << describe (status) << " (status " << status << ")";
}

TEST (VstSettingsFile, OpeningInstancesNeverWaitsForAnotherProcesssLockAndSavesWhatTheyChangedLater)
{
    // A settings file that holds none of what the opening sets, as on a first start.
    const auto file = settings::getDefaultLocations().settingsFile;
    file.deleteFile();
    FolderHeld held;
    ASSERT_TRUE (held.held);

    void* library = dlopen (PELLIN_VST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);

    std::vector<Vst2::AEffect*> effects;
    {
        QueueWatch watch (held.folder);

        for (int n = 0; n < 3; ++n)
        {
            auto* effect = entry (&hostCallback);
            ASSERT_NE (effect, nullptr);
            dispatch (effect, Vst2::effOpen);
            effects.push_back (effect);
        }

        EXPECT_EQ (watch.finish(), 0) << "opening an instance waited in the lock's queue";
    }

    // What the opening changed (the version, the recent presets) is saved once the lock is free.
    held.release();

    for (auto* effect : effects)
        dispatch (effect, Vst2::effClose);

    auto options = settings::makeOptions ("Varnik");
    options.doNotSave = true;
    const juce::PropertiesFile check (file, options);
    EXPECT_EQ (check.getValue ("Version"), "2.4.1");
    EXPECT_TRUE (check.getValue ("RecentPresets").isNotEmpty());
}

/*
 * Tests SharedResources, which loads the embedded packages framework.rsq, plugin.rsq and
 * linux32.rsq in table order, logs each step, and serves files by paths of the form bundle/file. A
 * package table can be passed in, so the tests copy getEmbeddedPackages() and damage or drop an
 * entry to show that loading logs the error, stops at that package and does not throw. The helpers
 * record the log's length before construction and read back only the lines written after that
 * point, without their time stamps.
 */
#include "storage/packages/SharedResources.h"
#include "storage/log/LogFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::StrEq;
using testing::ThrowsMessage;

namespace
{
// Reads the default log file from disk on every call.
juce::String logText() { return logging::getDefaultLogFile().loadFileAsString(); }

/** The log lines written since `mark` characters, without their time stamps. */
juce::StringArray linesSince (int mark)
{
    juce::StringArray lines;

    // Only lines containing " - " count; the text after the first " - " drops the time stamp, and
    // trimEnd removes any trailing whitespace.
    for (const auto& line : juce::StringArray::fromLines (logText().substring (mark)))
        if (line.contains (" - "))
            lines.add (line.fromFirstOccurrenceOf (" - ", false, false).trimEnd());

    return lines;
}
} // namespace

TEST (SharedResources, LoadsTheEmbeddedPackages)
{
    // The log must already exist when the mark is taken, so the lines after it are only the ones
    // SharedResources writes.
    ASSERT_NE (logging::getLog(), nullptr);
    const auto mark = logText().length();
    const SharedResources resources;

    EXPECT_EQ (
        linesSince (mark),
        juce::StringArray ({ "Loading static shared resources", "Loading file framework.rsq", "Loading file plugin.rsq",
                             "Loading file linux32.rsq", "Static shared resources loaded OK" }));

    const auto file = resources.getResource ("linux32/file.txt");
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (file.data), file.size), "This is linux32.rsq\n");
    EXPECT_TRUE (resources.exists ("framework/search.svg"));
    EXPECT_FALSE (resources.exists ("framework/nothing.svg"));
    EXPECT_EQ (resources.getFileNames ("linux32"), juce::StringArray ({ "file.txt" }));
    EXPECT_TRUE (resources.getDirectoryNames ("plugin").isEmpty());
    // linux32 is the name getPlatformBundleName returns here, matching the package loaded last.
    EXPECT_EQ (SharedResources::getPlatformBundleName(), "linux32");

    EXPECT_THAT ([&] { resources.getResource ("plugin/nothing.png"); },
                 ThrowsMessage<std::runtime_error> (StrEq ("Could not find file nothing.png")));
    EXPECT_THAT ([&] { resources.getResource ("nopackage/x.svg"); },
                 ThrowsMessage<std::runtime_error> (StrEq ("Could not find file nopackage/x.svg")));
}

TEST (SharedResources, KeepsItsOwnCopyOfThePackages)
{
    const SharedResources resources;
    const auto file = resources.getResource ("framework/search.svg");

    // Every pointer served lies outside each embedded package's [start, end) range, so the bytes
    // were copied.
    for (const auto& package : getEmbeddedPackages())
        EXPECT_FALSE (file.data >= package.start && file.data < package.end) << package.fileName;
}

TEST (SharedResources, ADamagedPackageStopsLoadingWithoutThrowing)
{
    auto table = getEmbeddedPackages();
    ASSERT_EQ (juce::String (table[0].fileName), "framework.rsq");
    // A writable copy of the first package with its first magic byte changed; the table entry is
    // then pointed at this copy.
    std::vector<unsigned char> damaged (table[0].start, table[0].end);
    damaged[0] = 'X';
    table[0].start = damaged.data();
    table[0].end = damaged.data() + damaged.size();

    ASSERT_NE (logging::getLog(), nullptr);
    const auto mark = logText().length();
    const SharedResources resources (table);

    // Loading stops at the first bad package, so plugin.rsq and linux32.rsq are never tried.
    EXPECT_EQ (linesSince (mark),
               juce::StringArray ({ "Loading static shared resources", "Loading file framework.rsq",
                                    "Resource file contains invalid header id." }));
    // plugin was never registered, so the error quotes the whole path.
    EXPECT_THAT ([&] { resources.getResource ("plugin/logo.svg"); },
                 ThrowsMessage<std::runtime_error> (StrEq ("Could not find file plugin/logo.svg")));
    EXPECT_FALSE (resources.exists ("framework/search.svg"));
}

TEST (SharedResources, AMissingTableEntryIsLoggedLikeADamagedPackage)
{
    auto table = getEmbeddedPackages();
    table.erase (table.begin() + 1); // no plugin.rsq

    const auto mark = logText().length();
    const SharedResources resources (table);
    // A missing entry is logged with the same "Could not find file" wording; framework.rsq, which
    // comes before it, is loaded, and linux32.rsq, which comes after it, is not.
    EXPECT_TRUE (linesSince (mark).contains ("Could not find file plugin.rsq"));
    EXPECT_TRUE (resources.exists ("framework/search.svg"));
    EXPECT_FALSE (resources.exists ("linux32/file.txt"));
}

TEST (SharedResources, SingletonIsCreatedAgainAfterShutDown)
{
    auto* first = SharedResources::create();
    ASSERT_NE (first, nullptr);
    // While an instance exists, create returns that same instance.
    EXPECT_EQ (SharedResources::create(), first);
    SharedResources::deleteInstance();
    // After deletion, getInstanceWithoutCreating returns null rather than building a new instance.
    EXPECT_EQ (SharedResources::getInstanceWithoutCreating(), nullptr);
    auto* second = SharedResources::create();
    ASSERT_NE (second, nullptr);
    // The rebuilt instance has loaded the packages again.
    EXPECT_TRUE (second->exists ("plugin/Font-Regular.ttf"));
}

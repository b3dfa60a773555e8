#include "storage/library/URLs.h"
#include "storage/settings/Settings.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using core_testing::TestCore;

/** What is on disk, read by JUCE's own reader (the file here is small). */
juce::String storedValue (const char* key)
{
    auto options = settings::makeOptions ("Varnik");
    options.doNotSave = true;
    juce::PropertiesFile stored (settings::getDefaultLocations().settingsFile, options);
    return stored.getValue (key, "<absent>");
}
} // namespace

TEST (PluginCoreSettings, InstancesShareOneStoreAndNoSaveErasesAnothersChange)
{
    auto first = std::make_unique<TestCore>();
    auto second = std::make_unique<TestCore>();
    ASSERT_NE (first->getSettings(), nullptr);
    EXPECT_EQ (first->getSettings(), second->getSettings());

    // One instance adds a favourite and saves, another sets the author and saves.
    settings::setFavourites (first->getSettings(), URLs (juce::String ("[User]/shared-favourite.xml")));
    ASSERT_TRUE (first->getSettings()->saveIfNeeded());
    settings::setAuthor (second->getSettings(), "Second");
    ASSERT_TRUE (second->getSettings()->saveIfNeeded());
    EXPECT_EQ (storedValue ("Favourites"), "[User]/shared-favourite.xml");
    EXPECT_EQ (storedValue ("Author"), "Second");

    // Whichever goes first, the last one to go writes what is still pending, and nothing is lost.
    settings::setDefaultPreset (first->getSettings(), "[User]/pending.xml");
    first.reset();
    EXPECT_EQ (settings::getDefaultPreset (second->getSettings()), "[User]/pending.xml");
    second.reset();
    EXPECT_EQ (storedValue ("DefaultPreset"), "[User]/pending.xml");
    EXPECT_EQ (storedValue ("Favourites"), "[User]/shared-favourite.xml");
    EXPECT_EQ (storedValue ("Author"), "Second");

    // The next tests of this process start from the defaults again.
    TestCore cleanup;
    for (const auto* key : { "Favourites", "Author", "DefaultPreset" })
        cleanup.getSettings()->removeValue (key);
    EXPECT_TRUE (cleanup.getSettings()->saveIfNeeded());
}

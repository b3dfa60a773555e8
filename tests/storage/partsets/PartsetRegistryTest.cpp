/*
 * Tests PartsetRegistry: it stores descriptors under ids and returns them by id or by position,
 * registering a kind creates a folder for that kind, deleted factory lists pass between the
 * registry and a PropertySet, and per-kind factory lists are parsed from XML text. Each test
 * builds its registry on a FileSystem rooted in a fresh ScopedFolder, so the folders it creates go
 * away with the test. Lookups that fail are checked through errorOf, which turns a thrown
 * runtime_error into its message.
 */
#include "storage/partsets/PartsetRegistry.h"
#include "storage/library/FileSystem.h"
#include "tests/storage/TestSupport.h"
#include "tests/storage/xml/HostileXml.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
PartsetDescriptor makeDescriptor (const juce::String& kind, std::vector<int> indices = {})
{
    PartsetDescriptor d;
    d.kindName = kind;
    d.parameterIndices = std::move (indices);
    return d;
}

// Passing false to juce's ignore-case flag makes key lookups case-sensitive.
juce::PropertySet makeSettings() { return juce::PropertySet (false); }

// Returns the message of a std::runtime_error thrown by the call, or an empty string when the call
// returns normally. Any other exception type passes through to the test.
std::string errorOf (const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return {};
}
} // namespace

TEST (PartsetRegistry, DescriptorsByIdAndPosition)
{
    ScopedFolder root;
    const auto fileSystem = filesystem::createFileSystem (root.get().getFullPathName());
    PartsetRegistry registry (nullptr, *fileSystem);

    // The ids are registered out of order (4, 0, 2), so the checks below show that positions
    // follow ascending id: position 0 is id 0 (Grain), position 1 is id 2 (indices {7}) and
    // position 2 is id 4.
    registry.registerPartset (4, makeDescriptor ("Voice", { 9 }));
    registry.registerPartset (0, makeDescriptor ("Grain", { 1, 2, 3 }));
    registry.registerPartset (2, makeDescriptor ("Voice", { 7 }));
    EXPECT_EQ (registry.getCount(), 3);
    EXPECT_EQ (registry.getDescriptorAt (0).getName(), "Grain");
    EXPECT_EQ (registry.getDescriptorAt (1).parameterIndices, std::vector<int> { 7 });
    EXPECT_EQ (registry.getDescriptorAt (2).id, 4);
    EXPECT_EQ (registry.getDescriptor (4).parameterIndices, std::vector<int> { 9 });

    // Id 1 was never registered and -1 is no id. Position 3 is one past the three entries and -1
    // is before the first. All four must throw the same message.
    const std::function<void()> invalid[] = {
        [&] { registry.getDescriptor (1); },
        [&] { registry.getDescriptor (-1); },
        [&] { registry.getDescriptorAt (3); },
        [&] { registry.getDescriptorAt (-1); },
    };
    for (const auto& call : invalid)
        EXPECT_EQ (errorOf (call), "Invalid partsetId");

    // The kinds' folders exist once registered.
    EXPECT_TRUE (root.get().getChildFile ("Pellin2/Partsets/Grain").isDirectory());
    EXPECT_TRUE (root.get().getChildFile ("Pellin2/Partsets/Voice").isDirectory());

    // Registering under an id already taken replaces the descriptor.
    registry.registerPartset (0, makeDescriptor ("Grain", { 5 }));
    // Replacing keeps the count at 3 instead of adding a fourth entry.
    EXPECT_EQ (registry.getCount(), 3);
    EXPECT_EQ (registry.getDescriptor (0).parameterIndices, std::vector<int> { 5 });
}

TEST (PartsetRegistry, DeletedListsAreReadOncePerNewIdAndWrittenOncePerKind)
{
    ScopedFolder root;
    const auto fileSystem = filesystem::createFileSystem (root.get().getFullPathName());
    auto settings = makeSettings();
    // Each kind's list is stored comma-joined under "DeletedFactoryPartsets" followed by the kind
    // name.
    settings.setValue ("DeletedFactoryPartsetsVoice", "[FPrt]/1,[FPrt]/3");
    settings.setValue ("DeletedFactoryPartsetsGrain", "[FPrt]/2");
    {
        PartsetRegistry registry (&settings, *fileSystem);
        // Two Voice ids and one Grain id are new to the registry, so each one reads its kind's
        // list from the settings.
        registry.registerPartset (2, makeDescriptor ("Voice"));
        registry.registerPartset (3, makeDescriptor ("Voice"));
        registry.registerPartset (0, makeDescriptor ("Grain"));
        EXPECT_EQ (registry.getDeletedFactoryPartsets ("Voice").joinIntoString (","), "[FPrt]/1,[FPrt]/3");
        // A kind with no registered id has an empty list.
        EXPECT_EQ (registry.getDeletedFactoryPartsets ("Tracking").size(), 0);

        registry.setDeletedFactoryPartsets ("Voice", juce::StringArray ("[FPrt]/5"));
        // Writing straight into the settings, after the registry already holds its own Voice list,
        // shows whether re-registering id 2 reads the settings again.
        settings.setValue ("DeletedFactoryPartsetsVoice", "[FPrt]/9");
        registry.registerPartset (2, makeDescriptor ("Voice"));
        EXPECT_EQ (registry.getDeletedFactoryPartsets ("Voice").joinIntoString (","), "[FPrt]/5")
            << "an id already registered does not reload the list";

        // An empty Grain list. The registry is destroyed at the end of this block.
        registry.setDeletedFactoryPartsets ("Grain", {});
    }
    // Once the registry is gone, the settings hold its Voice list rather than the "[FPrt]/9"
    // written into them directly.
    EXPECT_EQ (settings.getValue ("DeletedFactoryPartsetsVoice"), "[FPrt]/5");
    EXPECT_FALSE (settings.containsKey ("DeletedFactoryPartsetsGrain")) << "an empty list removes the key";
    // Only the Voice key is left, because the empty Grain list removed its key.
    EXPECT_EQ (settings.getAllProperties().size(), 1);
}

TEST (PartsetRegistry, FactoryListsPerKind)
{
    ScopedFolder root;
    const auto fileSystem = filesystem::createFileSystem (root.get().getFullPathName());
    PartsetRegistry registry (nullptr, *fileSystem);
    // No list has been set for Grain, so the result is null rather than an empty element.
    EXPECT_EQ (registry.getFactoryPartsets ("Grain"), nullptr);

    registry.setFactoryPartsets ("Grain", "<Partsets><Partset Name=\"a\"/></Partsets>");
    ASSERT_NE (registry.getFactoryPartsets ("Grain"), nullptr);
    EXPECT_EQ (registry.getFactoryPartsets ("Grain")->getNumChildElements(), 1);

    registry.setFactoryPartsets ("Grain", "no XML at all");
    EXPECT_EQ (registry.getFactoryPartsets ("Grain"), nullptr) << "a text that does not parse replaces the list";
}

TEST (PartsetRegistry, HostileFactoryListsAreRefusedPromptly)
{
    // Each hostile document gets its own folder, file system and registry, all created inside the
    // lambda, and the lambda holds its own copy of the text. Everything it uses therefore lives
    // inside it.
    for (const auto& document : xml_testing::hostileDocuments())
    {
        SCOPED_TRACE (document.what);
        const auto text = document.text;
        const auto refused = xml_testing::resultWithin ([text] {
            ScopedFolder root;
            const auto fileSystem = filesystem::createFileSystem (root.get().getFullPathName());
            PartsetRegistry registry (nullptr, *fileSystem);
            registry.setFactoryPartsets ("Grain", juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
            return registry.getFactoryPartsets ("Grain") == nullptr;
        });
        // resultWithin has no value when the lambda has not finished by its deadline. A value of
        // true means the list was refused.
        ASSERT_TRUE (refused.has_value()) << "still parsing after the deadline";
        EXPECT_TRUE (*refused);
    }
}

/*
 * Checks four preset objects on their own: the recent-presets list and its round trip through a
 * property set, the state blob's byte layout and its rejection of damaged input, the partset
 * registry's failure on unknown ids, and preset loading and state restore through PresetIO.
 * PresetIO is built on a file system, a parser, a factory bank and a partset registry.
 */
#include "storage/library/FileSystem.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/presets/PresetFileParser.h"
#include "storage/presets/PresetIO.h"
#include "storage/presets/RecentPresets.h"
#include "storage/presets/StateBlob.h"
#include "tests/storage/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

TEST (RecentPresetsTest, NewestFirstWithoutDuplicatesAndAtMostTheMaximum)
{
    // Capacity 3, traced: a gives a; b gives b, a; c gives c, b, a; the repeated b moves to the
    // front as b, c, a; d gives d, b, c, a, which is trimmed to the three newest, d, b, c.
    RecentPresets recent (3);
    for (const auto* url : { "a", "b", "c", "b", "d" })
        recent.add (url);
    EXPECT_EQ (recent.getAll(), (juce::StringArray { "d", "b", "c" }));

    juce::PropertySet settings;
    recent.save (&settings);
    RecentPresets loaded (3);
    loaded.load (&settings);
    EXPECT_EQ (loaded.getAll(), recent.getAll());

    loaded.load (nullptr);
    EXPECT_EQ (loaded.size(), 3) << "nothing changes without settings";
}

TEST (StateBlobTest, WritesMagicLengthTextAndZero)
{
    juce::XmlElement xml ("Program");
    xml.setAttribute ("Name", juce::CharPointer_UTF8 ("caf\xc3\xa9"));
    juce::MemoryBlock block;
    presets::writeStateBlob (xml, block);

    const auto* bytes = static_cast<const char*> (block.getData());
    // Nine bytes is the smallest block: four magic bytes, a four-byte length and the closing zero.
    ASSERT_GE (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (block.getSize(), 8u + length + 1u);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // strlen stopping exactly at the length shows the text holds no zero byte of its own.
    EXPECT_EQ (std::strlen (bytes + 8), length);

    const auto back = presets::readStateBlob (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (&xml, false));

    // Truncated or foreign blocks are not read.
    EXPECT_EQ (presets::readStateBlob (block.getData(), 8), nullptr);
    // Cut inside the quoted name: the document's line ends alone may go missing without harm.
    EXPECT_EQ (presets::readStateBlob (block.getData(), static_cast<int> (block.getSize()) - 12), nullptr);
    EXPECT_EQ (presets::readStateBlob ("XYZ!abcdefgh", 12), nullptr);
    EXPECT_EQ (presets::readStateBlob (nullptr, 0), nullptr);
}

TEST (PartsetRegistryTest, UnknownIdsThrow)
{
    const auto fs = filesystem::createFileSystem ({});
    PartsetRegistry registry (nullptr, *fs);
    // Only id 3 is registered, so id 4 below has no entry.
    registry.add ({ 3, "Voice", { 1, 2 } });
    EXPECT_EQ (registry.getDescriptor (3).kindName, "Voice");
    try
    {
        registry.getDescriptor (4);
        // Reached only if getDescriptor returned instead of throwing.
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Invalid partsetId");
    }
}

TEST (PresetIOTest, RestoresStateBlocksAndRejectsOthers)
{
    const auto fs = filesystem::createFileSystem ({});
    const filesystem::PresetFileParser parser;
    FactoryPresets factory (
        "<Bank><Program Version=\"2\" Application=\"Pellin2\" Name=\"One\"><Parameters/></Program>"
        "<Program Version=\"2\" Application=\"Pellin2\" Name=\"Two\"><Parameters/></Program></Bank>");
    PartsetRegistry partsets (nullptr, *fs);
    PresetIO io (*fs, parser, factory, partsets);

    // Factory presets are counted and numbered from 1, so "[Fact]/2" is the second program and
    // "[Fact]/3" is past the end.
    EXPECT_EQ (factory.getNumPresets(), 2);
    EXPECT_EQ (factory.getName (2), "Two");
    const auto two = io.loadPreset ("[Fact]/2");
    ASSERT_NE (two, nullptr);
    EXPECT_EQ (two->getStringAttribute ("Name"), "Two");
    EXPECT_EQ (io.loadPreset ("[Fact]/3"), nullptr);
    EXPECT_EQ (io.loadPreset ("[User]/missing.xml"), nullptr);

    juce::MemoryBlock block;
    presets::writeStateBlob (*two, block);
    const auto restored = io.restoreState (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("Name"), "Two");

    const char junk[] = "junk";
    // Unlike readStateBlob, which returns null for a foreign block, restoreState throws on one.
    EXPECT_THROW (io.restoreState (junk, sizeof (junk)), std::runtime_error);
}

/*
 * Checks that the packages compiled into the binary are the expected ones and that their contents
 * are usable. Before each test, SetUp registers every entry of getEmbeddedPackages() in a
 * BundleRegistry under its file name minus the extension. The tests then read files through
 * bytesOf() and compare them with the package files and source files on disk. The SVG, font and
 * PNG contents are also parsed with JUCE to check that each decodes and has the expected
 * structure.
 */
#include "resources/EmbeddedPackages.h"
#include "storage/packages/BundleRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

using testing::UnorderedElementsAreArray;

namespace
{
// Exact file list of the framework package; the match is unordered, so the order here does not
// matter, but any extra or missing file fails.
const std::vector<std::string> frameworkFiles = {
    "add.svg",       "categories.svg", "checked.svg",    "close.svg",  "document.svg", "drop.svg",     "favourite.svg",
    "folder.svg",    "full-add.svg",   "full-close.svg", "grid.svg",   "hide.svg",     "info.svg",     "list.svg",
    "list2.svg",     "locked.svg",     "metronome.svg",  "midi.svg",   "next.svg",     "partset.svg",  "preset.svg",
    "prev.svg",      "recent.svg",     "redo.svg",       "remove.svg", "search.svg",   "settings.svg", "show.svg",
    "unchecked.svg", "undo.svg",       "usage.svg",      "voices.svg",
};

// Plugin icons are listed apart from the fonts and images because the SVG test parses them and
// needs an icon group in each except the logo.
const std::vector<std::string> pluginIcons = { "disk.svg", "freeze.svg", "load.svg", "locked.svg",
                                               "logo.svg", "power.svg",  "sync.svg", "unlocked.svg" };
const std::vector<std::string> pluginFonts = {
    "Font-Light.ttf", "Font-Regular.ttf",          "Font-Semibold.ttf",         "Font-Bold.ttf",
    "Oswald.ttf",     "SourceSansPro-Regular.ttf", "SourceSansPro-Semibold.ttf"
};
// Knob filmstrips (three sizes) and the two shadow images that the last test decodes.
const std::vector<std::string> pluginImages = { "rotary--lg.png", "rotary--md.png", "rotary--sm.png",
                                                "rotary_shadow.png", "rotary_shadow2.png" };
// Optional plugin files: each is expected only if it exists in the source tree.
const std::vector<std::string> factoryData = { "default.xml", "grain.xml", "tracking.xml", "voice.xml" };

// Both roots come from macros set at build time, so the tests read the same trees the package
// files were built from.
const juce::File sourceDir (PELLIN_SOURCE_DIR);
const juce::File packageDir (PELLIN_PACKAGE_DIR);

// Assembles the plugin package's expected contents from the lists above, plus readme.txt.
std::vector<std::string> expectedPluginFiles()
{
    auto files = pluginIcons;
    files.insert (files.end(), pluginFonts.begin(), pluginFonts.end());
    files.insert (files.end(), pluginImages.begin(), pluginImages.end());
    files.push_back ("readme.txt");

    // The factory bank and partset lists are packed as soon as their files exist.
    for (const auto& name : factoryData)
        if (sourceDir.getChildFile ("resources/plugin").getChildFile (name).existsAsFile())
            files.push_back (name);

    // Returned unsorted; callers compare with UnorderedElementsAreArray.
    return files;
}

class EmbeddedPackagesTest : public testing::Test
{
protected:
    // Rebuilt for each test by SetUp; bytesOf and the getFileNames/getDirectoryNames calls all
    // read from it.
    BundleRegistry registry;

    void SetUp() override
    {
        for (const auto& package : getEmbeddedPackages())
        {
            // Drops the last four characters to form the bundle name, e.g. "plugin.rsq" becomes
            // "plugin", so each name in the table must end in a four-character extension.
            const std::string name (package.fileName);
            // The size is the distance between the package's start and end pointers, and the bytes
            // are passed by their start pointer.
            registry.addBundle (name.substr (0, name.size() - 4),
                                static_cast<std::uint32_t> (package.end - package.start), package.start);
        }
    }

    // Copies a registered file, addressed as "<bundle>/<path>", into a MemoryBlock so it can be
    // compared with disk contents or handed to JUCE decoders.
    juce::MemoryBlock bytesOf (const std::string& path) const
    {
        const auto file = registry.getFile (path);
        return { file.data, file.size };
    }
};

/** Depth-first search by element id, which JUCE's SVG parser gives each drawable as its name. */
juce::Component* findById (juce::Component* root, const juce::String& id)
{
    // A null root yields null, so the recursive calls below need no check; the root is tested
    // before its children, so the shallowest match in child order wins.
    if (root == nullptr || root->getName() == id)
        return root;

    for (auto* child : root->getChildren())
        if (auto* found = findById (child, id))
            return found;

    return nullptr;
}

int countShapes (juce::Component* root)
{
    // Counts the root itself if it is a shape, so a lone shape gives 1 and an empty group gives 0.
    int shapes = dynamic_cast<juce::DrawableShape*> (root) != nullptr ? 1 : 0;

    for (auto* child : root->getChildren())
        shapes += countShapes (child);

    return shapes;
}
} // namespace

TEST_F (EmbeddedPackagesTest, TableOrderAndNames)
{
    const auto table = getEmbeddedPackages();
    // Order matters as well as names: framework, then plugin, then linux32.
    ASSERT_EQ (table.size(), 3u);
    EXPECT_STREQ (table[0].fileName, "framework.rsq");
    EXPECT_STREQ (table[1].fileName, "plugin.rsq");
    EXPECT_STREQ (table[2].fileName, "linux32.rsq");
}

TEST_F (EmbeddedPackagesTest, EachPackageHoldsExactlyItsFiles)
{
    // Each bundle name is the table file name minus ".rsq", as registered in SetUp.
    EXPECT_THAT (registry.getFileNames ("framework"), UnorderedElementsAreArray (frameworkFiles));
    EXPECT_THAT (registry.getFileNames ("plugin"), UnorderedElementsAreArray (expectedPluginFiles()));
    EXPECT_THAT (registry.getFileNames ("linux32"), testing::ElementsAre ("file.txt"));

    // No package may contain subfolders; every file sits at its package root.
    for (const auto* package : { "framework", "plugin", "linux32" })
        EXPECT_TRUE (registry.getDirectoryNames (package).empty()) << package;

    // Beyond their content, the names must come back in plain byte order.
    const auto names = registry.getFileNames ("plugin");
    EXPECT_TRUE (std::is_sorted (names.begin(), names.end()));
    // 'F' (upper case) sorts before every lower-case initial and before 'O' and 'S', and "Bold"
    // precedes "Light", "Regular" and "Semibold".
    EXPECT_EQ (names.front(), "Font-Bold.ttf"); // byte order: upper case first
}

TEST_F (EmbeddedPackagesTest, EmbeddedBytesAreThePackageFiles)
{
    for (const auto& package : getEmbeddedPackages())
    {
        SCOPED_TRACE (package.fileName);
        juce::MemoryBlock onDisk;
        // The package file written at build time must exist beside the build and match the
        // embedded bytes exactly in size and content.
        ASSERT_TRUE (packageDir.getChildFile (package.fileName).loadFileAsData (onDisk));
        ASSERT_EQ (onDisk.getSize(), static_cast<size_t> (package.end - package.start));
        EXPECT_EQ (0, std::memcmp (onDisk.getData(), package.start, onDisk.getSize()));

        // Shipped packages follow the writer's conventions: no root folders, 16-byte aligned data.
        EXPECT_EQ (package.start[8] | package.start[9] | package.start[10] | package.start[11], 0);
    }

    // One file is also traced back to its source SVG, so the packing is checked from source to
    // embedded bytes.
    const auto search = bytesOf ("framework/search.svg");
    juce::MemoryBlock source;
    ASSERT_TRUE (sourceDir.getChildFile ("resources/icons/framework/search.svg").loadFileAsData (source));
    // MemoryBlock equality compares both size and bytes.
    EXPECT_EQ (search, source);

    // The linux32 package holds a single text file whose content names the package.
    EXPECT_EQ (bytesOf ("linux32/file.txt").toString(), "This is linux32.rsq\n");
}

TEST_F (EmbeddedPackagesTest, EverySvgParsesAndRecolourableIconsHaveAnIconGroup)
{
    std::vector<std::string> paths;

    for (const auto& name : frameworkFiles)
        paths.push_back ("framework/" + name);

    for (const auto& name : pluginIcons)
        paths.push_back ("plugin/" + name);

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        const auto bytes = bytesOf (path);
        // createFromImageData picks the format from the bytes; each SVG must yield a composite
        // with non-empty bounds and at least one shape.
        auto drawable = juce::Drawable::createFromImageData (bytes.getData(), bytes.getSize());
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);
        EXPECT_FALSE (composite->getDrawableBounds().isEmpty());
        EXPECT_GT (countShapes (composite), 0);

        // The logo is the only path exempt from needing an "icon" group.
        if (path != "plugin/logo.svg")
        {
            // The group with id "icon" must exist and itself contain shapes, so the lookup cannot
            // stop at an empty group.
            auto* icon = findById (composite, "icon");
            ASSERT_NE (icon, nullptr);
            EXPECT_GT (countShapes (icon), 0);
        }
    }

    // The midi icon additionally needs both "outer" and "inner" groups, each with shapes.
    const auto midi = bytesOf ("framework/midi.svg");
    auto drawable = juce::Drawable::createFromImageData (midi.getData(), midi.getSize());
    for (const auto* group : { "outer", "inner" })
    {
        auto* found = findById (drawable.get(), group);
        ASSERT_NE (found, nullptr) << group;
        EXPECT_GT (countShapes (found), 0) << group;
    }
}

TEST_F (EmbeddedPackagesTest, EveryFontLoadsAsATypeface)
{
    for (const auto& name : pluginFonts)
    {
        SCOPED_TRACE (name);
        const auto bytes = bytesOf ("plugin/" + name);
        // Loads the font from memory; a null result means the bytes are not a usable font.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (typeface->getName().isNotEmpty());

        juce::Path outline;
        juce::Font font (typeface);
        juce::GlyphArrangement glyphs;
        // Ten characters at height 20 must outline wider than 40 units, which fails if the glyphs
        // produce empty or near-empty paths.
        glyphs.addLineOfText (font.withHeight (20.0f), "Pellin2 Ag", 0, 0);
        glyphs.createPath (outline);
        EXPECT_GT (outline.getBounds().getWidth(), 40.0f);
    }

    // The four weights are four different faces of one family.
    juce::StringArray styles;

    // The four weight files must share the family name "Lato"; addIfNotAlreadyThere collects
    // styles without duplicates, so 4 entries means four distinct styles.
    for (const auto& name : { "Font-Light.ttf", "Font-Regular.ttf", "Font-Semibold.ttf", "Font-Bold.ttf" })
    {
        const auto bytes = bytesOf (std::string ("plugin/") + name);
        const auto typeface = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        EXPECT_EQ (typeface->getName(), "Lato") << name;
        styles.addIfNotAlreadyThere (typeface->getStyle());
    }

    EXPECT_EQ (styles.size(), 4);
}

TEST_F (EmbeddedPackagesTest, KnobFilmstripsAndShadows)
{
    // Each strip is one row of square frames whose side is the given height.
    for (const auto& [name, height] : { std::pair { "plugin/rotary--sm.png", 32 },
                                        { "plugin/rotary--md.png", 64 },
                                        { "plugin/rotary--lg.png", 128 } })
    {
        SCOPED_TRACE (name);
        const auto bytes = bytesOf (name);
        const auto strip = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (strip.isValid());
        EXPECT_EQ (strip.getHeight(), height);
        // 256 frames side by side, e.g. the 32-pixel strip must be 8192 pixels wide.
        EXPECT_EQ (strip.getWidth(), 256 * height);

        // Frames are transparent at their corners, opaque at their centre, and the pointer turns:
        // the first and the last frame differ, mirrored about the vertical axis.
        const auto frame = [&] (int k) { return strip.getClippedImage ({ k * height, 0, height, height }); };
        // Frame 255 is the last of the 256 frames.
        const auto first = frame (0);
        const auto last = frame (255);
        EXPECT_EQ (first.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (first.getPixelAt (height / 2, height / 2).getAlpha(), 255);

        int differing = 0;
        int mirrored = 0;

        // Both counts run over every pixel of a frame, height × height in all, e.g. 4096 for the
        // 32-pixel strip.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < height; ++x)
            {
                differing += first.getPixelAt (x, y) != last.getPixelAt (x, y) ? 1 : 0;
                // A pixel counts as unmirrored when its brightness differs by more than 0.2 from
                // the horizontally opposite pixel of the last frame.
                mirrored += std::abs (first.getPixelAt (x, y).getBrightness() -
                                      last.getPixelAt (height - 1 - x, y).getBrightness()) > 0.2f
                    ? 1
                    : 0;
            }

        // More than one row's worth of pixels must change between the first and last frame, yet
        // fewer than one row's worth may break the mirror symmetry.
        EXPECT_GT (differing, height);
        EXPECT_LT (mirrored, height);
    }

    for (const auto* name : { "plugin/rotary_shadow.png", "plugin/rotary_shadow2.png" })
    {
        SCOPED_TRACE (name);
        const auto bytes = bytesOf (name);
        const auto shadow = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (shadow.isValid());
        // Shadows fade to transparent at the corner and are clearly opaque at the centre (alpha
        // above 100 of 255).
        EXPECT_EQ (shadow.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_GT (shadow.getPixelAt (shadow.getWidth() / 2, shadow.getHeight() / 2).getAlpha(), 100);
    }

    const auto bytes = bytesOf ("plugin/rotary_shadow2.png");
    const auto shadow = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    // The width to height ratio must be 73:60, e.g. 146 by 120 pixels.
    EXPECT_EQ (shadow.getWidth() * 60, shadow.getHeight() * 73); // drawn into 73 by 60 units
}

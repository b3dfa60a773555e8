/*
 * Tests BundleRegistry, which stores parsed packages under bundle names and resolves a path whose
 * first segment is the bundle name and whose remainder is looked up inside that package. The
 * fixture registers packages from PackageBytes under "plugin" and "linux32", then registers
 * "plugin" again, and that second call leaves the first package in place. The tests cover lookups,
 * the different error texts for an unknown bundle and an unknown file, name lists, the dump
 * format, and a package that is refused at registration.
 */
#include "storage/packages/BundleRegistry.h"
#include "tests/storage/packages/PackageBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

namespace
{
class BundleRegistryTest : public testing::Test
{
protected:
    // These byte buffers are declared before registry, so they are destroyed after it and stay
    // valid for as long as the registry can read them.
    PackageBytes nested = makeNestedPackage();
    PackageBytes single = makeSingleFilePackage ("file.txt", "This is linux32.rsq\n");
    PackageBytes other = makeSingleFilePackage ("other.txt", "x");
    BundleRegistry registry;

    void SetUp() override
    {
        registry.addBundle ("plugin", nested.size32(), nested.data());
        registry.addBundle ("linux32", single.size32(), single.data());
        registry.addBundle ("plugin", other.size32(), other.data()); // ignored: the first stays
    }
};
} // namespace

TEST_F (BundleRegistryTest, ResolvesPackageAndPath)
{
    const auto file = registry.getFile ("linux32/file.txt");
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (file.data), file.size), "This is linux32.rsq\n");
    // 4 is the size of x.svg in the nested package.
    EXPECT_EQ (registry.getFile ("plugin/sub/x.svg").size, 4u);
    EXPECT_TRUE (registry.exists ("plugin/A.txt"));
    // other.txt exists only in the second "plugin" package, which was never registered.
    EXPECT_FALSE (registry.exists ("plugin/other.txt"));
    EXPECT_FALSE (registry.exists ("nopackage/A.txt"));
    EXPECT_NE (registry.findBundle ("plugin"), nullptr);
    // "plugins" is not a registered name, so sharing the prefix "plugin" does not make a match.
    EXPECT_EQ (registry.findBundle ("plugins/A.txt"), nullptr);
}

TEST_F (BundleRegistryTest, MissingPackageNamesTheWholePathMissingFileOnlyItsName)
{
    // For an unknown bundle the message quotes the whole path; for a known bundle it names only
    // the last segment.
    EXPECT_THAT ([&] { registry.getFile ("nopackage/x.svg"); },
                 ThrowsMessage<std::runtime_error> (StrEq ("Could not find file nopackage/x.svg")));
    EXPECT_THAT ([&] { registry.getFile ("plugin/nothing.png"); },
                 ThrowsMessage<std::runtime_error> (StrEq ("Could not find file nothing.png")));
    EXPECT_THAT ([&] { registry.getFile ("plugin/sub/deeper/nothing.png"); },
                 ThrowsMessage<std::runtime_error> (StrEq ("Could not find file nothing.png")));
}

TEST_F (BundleRegistryTest, NameLists)
{
    EXPECT_THAT (registry.getFileNames ("plugin"), ElementsAre ("A.txt", "b.txt"));
    EXPECT_THAT (registry.getDirectoryNames ("plugin"), ElementsAre ("sub"));
    EXPECT_THAT (registry.getFileNames ("plugin/sub"), ElementsAre ("x.svg"));
    EXPECT_TRUE (registry.getFileNames ("nopackage").empty());
    EXPECT_TRUE (registry.getDirectoryNames ("nopackage/sub").empty());

    testing::internal::CaptureStdout();
    registry.dump();
    const auto text = testing::internal::GetCapturedStdout();
    // Bundles are dumped by name, linux32 before plugin, not in the order they were added; 20 is
    // the byte length of file.txt.
    EXPECT_THAT (text, testing::StartsWith ("In bundle linux32\n(file) file.txt 20\nIn bundle plugin\n"));
}

TEST (BundleRegistry, ABadPackageIsNotRegistered)
{
    // Version 2 makes addBundle throw, and the name does not stay registered.
    const auto bad = makeSingleFilePackage ("a", "b", 2);
    BundleRegistry registry;
    EXPECT_THROW (registry.addBundle ("framework", bad.size32(), bad.data()), std::runtime_error);
    EXPECT_EQ (registry.findBundle ("framework/a"), nullptr);
}

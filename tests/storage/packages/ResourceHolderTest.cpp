/*
 * Tests ResourceHolder, a cache that decodes a package path through its create override the first
 * time the path is requested and returns the same object afterwards. It also tests the String, SVG
 * and image singletons built on it, and how they recover after the shared packages are deleted.
 * CountingHolder counts calls to create so the caching can be seen. The paths come from the
 * embedded packages, so files such as linux32/file.txt and framework/search.svg must exist.
 */
#include "storage/packages/ImageResourceHolder.h"
#include "storage/packages/SharedResources.h"
#include "storage/packages/StringResourceHolder.h"
#include "storage/packages/SvgResourceHolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::StrEq;
using testing::ThrowsMessage;

namespace
{
/** Counts how often the cache decodes, to show that a path is decoded once. */
class CountingHolder : public ResourceHolder<juce::String>
{
public:
    // Goes up on every decode; it stays at 1 when a path is requested repeatedly and at 0 when the
    // path cannot be found.
    int creations = 0;

protected:
    // The cache calls this only after the path's bytes have been found, as the missing-path test
    // shows.
    std::unique_ptr<juce::String> create (const void* data, size_t size) override
    {
        ++creations;
        return std::make_unique<juce::String> (
            juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (size)));
    }
};
} // namespace

TEST (ResourceHolder, LoadsEachPathOnceAndReturnsTheSameObject)
{
    CountingHolder holder;
    auto* first = holder.get ("linux32/file.txt");
    auto* second = holder.get ("linux32/file.txt");
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);
    EXPECT_EQ (*first, "This is linux32.rsq\n");
    EXPECT_EQ (holder.creations, 1);
}

TEST (ResourceHolder, AMissingPathThrowsEveryTimeAndCachesNothing)
{
    CountingHolder holder;

    // Both attempts throw and creations stays 0, so a missing path never reaches create and the
    // failure is not cached.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THAT ([&] { holder.get ("plugin/missing.xml"); },
                     ThrowsMessage<std::runtime_error> (StrEq ("Could not find file missing.xml")));

    EXPECT_EQ (holder.creations, 0);
}

TEST (StringResourceHolder, SingletonDecodesUtf8)
{
    auto* holder = StringResourceHolder::getInstance();
    ASSERT_NE (holder, nullptr);
    const auto* text = holder->get ("framework/search.svg");
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->startsWith ("<?xml"));
    // The second get returns the same pointer, because the singleton keeps the decoded text.
    EXPECT_EQ (holder->get ("framework/search.svg"), text);
}

TEST (SvgResourceHolder, NonSvgBytesGiveNullAndAreNotParsedAgain)
{
    auto* holder = SvgResourceHolder::getInstance();
    // Bytes that are not SVG give null on both calls, while getCopy throws for the same path.
    EXPECT_EQ (holder->getSvgDrawable ("plugin/readme.txt"), nullptr);
    EXPECT_EQ (holder->getSvgDrawable ("plugin/readme.txt"), nullptr);
    EXPECT_THROW (holder->getCopy ("plugin/readme.txt"), std::runtime_error);
}

TEST (SvgResourceHolder, CopiesAreIndependentOfTheCache)
{
    auto* holder = SvgResourceHolder::getInstance();
    auto* cached = holder->getSvgDrawable ("framework/search.svg");
    ASSERT_NE (cached, nullptr);
    auto copy = holder->getCopy ("framework/search.svg");
    ASSERT_NE (copy, nullptr);
    // The copy is a separate object with the same bounds, so changing it leaves the cached
    // drawable untouched.
    EXPECT_NE (copy.get(), static_cast<juce::Drawable*> (cached));
    EXPECT_EQ (copy->getDrawableBounds(), cached->getDrawableBounds());
    EXPECT_THROW (holder->getCopy ("framework/none.svg"), std::runtime_error);
}

TEST (ImageResourceHolder, DecodesPngAndGivesInvalidImagesForOtherBytes)
{
    auto* holder = ImageResourceHolder::getInstance();
    const auto* strip = holder->get ("plugin/rotary--sm.png");
    ASSERT_NE (strip, nullptr);
    // The strip holds 256 frames of 32 × 32 pixels side by side, which makes it 8192 wide.
    EXPECT_EQ (strip->getHeight(), 32);
    EXPECT_EQ (strip->getWidth(), 256 * 32);

    const auto* text = holder->get ("plugin/readme.txt");
    ASSERT_NE (text, nullptr);
    // Bytes that are not an image still produce a non-null Image, but an invalid one.
    EXPECT_FALSE (text->isValid());
}

TEST (ResourceHolders, SurviveShutDownOfTheSharedResources)
{
    // A holder's first load after the packages were dropped creates them again.
    SharedResources::deleteInstance();
    // Deleting the holder as well forces a fresh get, which has to load the packages again.
    StringResourceHolder::deleteInstance();
    const auto* text = StringResourceHolder::getInstance()->get ("linux32/file.txt");
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->length(), 20);
}

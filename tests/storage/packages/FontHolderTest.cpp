/*
 * Tests the step-based font size scale and the FontHolder singleton, which returns typefaces from
 * packaged fonts at a default height of 14.5, gives back the same typeface object on repeated
 * requests, and throws for an unknown family.
 */
#include "storage/packages/FontHolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

TEST (FontHolder, FontSizeSteps)
{
    // The expected sizes follow 14.5 × 2^(step/13): 13 steps double the size, −13 halves it, and
    // step 1 gives 14.5 × 1.05477 ≈ 15.2941.
    const std::pair<int, float> cases[] = {
        { 0, 14.5f }, { 13, 29.0f }, { -13, 7.25f }, { 26, 58.0f }, { 1, 15.2941f }, { -1, 13.7471f }, { -3, 12.3566f },
    };

    for (const auto& [step, size] : cases)
        EXPECT_NEAR (getFontSize (step), size, 5e-4f) << step;

    // Whole doublings and halvings must come out exactly, not just within 5e-4.
    EXPECT_EQ (getFontSize (0), 14.5f);
    EXPECT_EQ (getFontSize (13), 29.0f);
    EXPECT_EQ (getFontSize (-13), 7.25f);
}

TEST (FontHolder, SlotsLoadTheirTypefacesAtTheDefaultHeight)
{
    auto* fonts = FontHolder::getInstance();
    ASSERT_NE (fonts, nullptr);

    const std::pair<const char*, juce::Font> cases[] = {
        { "light", fonts->getLightTypeface() },
        { "regular", fonts->getRegularTypeface() },
        { "semibold", fonts->getSemiboldTypeface() },
        { "bold", fonts->getBoldTypeface() },
        { "Oswald", fonts->getTypeface ("Oswald") },
        { "SourceSansPro-Regular", fonts->getTypeface ("SourceSansPro-Regular") },
        { "SourceSansPro-Semibold", fonts->getTypeface ("SourceSansPro-Semibold") },
    };

    for (const auto& [name, font] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (font.getHeight(), 14.5f);
        ASSERT_NE (font.getTypefacePtr(), nullptr);
        // A width above 10 for a seven-letter word shows that real glyphs were loaded.
        EXPECT_GT (font.getStringWidthFloat ("Pellin2"), 10.0f);
    }

    // Getting the same pointer on both calls shows each typeface is loaded once and then kept.
    EXPECT_EQ (fonts->getRegularTypeface().getTypefacePtr(), fonts->getRegularTypeface().getTypefacePtr());
    EXPECT_NE (fonts->getRegularTypeface().getTypefacePtr(), fonts->getBoldTypeface().getTypefacePtr());
    EXPECT_EQ (fonts->getTypeface ("Oswald").getTypefacePtr(), fonts->getTypeface ("Oswald").getTypefacePtr());
}

TEST (FontHolder, ListTypefaceIsTheRegularOne)
{
    auto* fonts = FontHolder::getInstance();
    EXPECT_EQ (fonts->getListTypeface().getTypefacePtr(), fonts->getRegularTypeface().getTypefacePtr());
}

TEST (FontHolder, UnknownFamilyThrowsAndCanBeAskedAgain)
{
    auto* fonts = FontHolder::getInstance();

    // Asking twice shows the failure is not remembered; the message gives the family name with
    // .ttf added.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THAT ([&] { fonts->getTypeface ("Comic"); },
                     testing::ThrowsMessage<std::runtime_error> (testing::StrEq ("Could not find file Comic.ttf")));
}

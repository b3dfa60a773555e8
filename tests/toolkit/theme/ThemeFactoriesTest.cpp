#include "toolkit/theme/ThemeFactories.h"
#include "storage/packages/FontHolder.h"

#include <gtest/gtest.h>

TEST (ThemeFactories, CaptionAndPlainLabels)
{
    struct Case
    {
        std::unique_ptr<juce::Label> label;
        juce::Font typeface;
        float height;
    };

    auto& fonts = *FontHolder::getInstance();
    Case cases[] = { { std::unique_ptr<juce::Label> (theme::createCaptionLabel ("Caption", 2)), fonts.getBoldTypeface(),
                       getFontSize (2) },
                     { std::unique_ptr<juce::Label> (theme::createCaptionLabel ("Caption", -1)),
                       fonts.getBoldTypeface(), getFontSize (-1) },
                     { std::unique_ptr<juce::Label> (theme::createLabel ("Plain")), fonts.getRegularTypeface(),
                       14.5f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label->getText().toStdString());
        EXPECT_EQ (c.label->getName(), c.label->getText());
        EXPECT_FLOAT_EQ (c.label->getMinimumHorizontalScale(), 1.0f);
        EXPECT_EQ (c.label->getBorderSize(), juce::BorderSize<int> (0));
        EXPECT_NEAR (c.label->getFont().getHeight(), c.height, 1e-4f);
        EXPECT_EQ (c.label->getFont().getTypefacePtr(), c.typeface.getTypefacePtr());
    }
}

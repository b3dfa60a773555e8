/*
 * Checks the process-wide WexLookAndFeel instance: its colour table, the colours it leaves at the
 * base values, its alert-window setting, its fonts taken from the packaged typefaces that
 * FontHolder holds, and its install and delete lifecycle. The instance is shared across tests, and
 * each lifecycle test ends, when it passes, with a WexLookAndFeel installed as the default.
 */
#include "toolkit/lookandfeel/WexLookAndFeel.h"
#include "storage/packages/FontHolder.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/theme/Theme.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <thread>

TEST (WexLookAndFeel, ColourTable)
{
    auto* lf = WexLookAndFeel::getInstance();
    ASSERT_NE (lf, nullptr);

    struct Entry
    {
        int id;
        juce::uint32 argb;
    };

    // Each entry pairs a JUCE colour id with the exact ARGB the look-and-feel must return; zero
    // entries are fully transparent. The trace prints the id in hex so a failing entry can be
    // found.
    for (const auto& e : { Entry { juce::PopupMenu::backgroundColourId, 0xff272731 },
                           { juce::PopupMenu::highlightedBackgroundColourId, 0xff1565c0 },
                           { juce::TextButton::buttonColourId, 0xff383838 },
                           { juce::TextButton::buttonOnColourId, 0xff64b5f6 },
                           { juce::DrawableButton::backgroundOnColourId, 0x00000000 },
                           { juce::TextEditor::outlineColourId, 0xff202020 },
                           { juce::TextEditor::highlightColourId, 0xff1976d2 },
                           { juce::TextEditor::backgroundColourId, 0xff4a4a4a },
                           { juce::TextEditor::focusedOutlineColourId, 0xff64b5f6 },
                           { juce::TextEditor::shadowColourId, 0x00000000 },
                           { juce::CaretComponent::caretColourId, 0xffffffff },
                           { juce::CodeEditorComponent::backgroundColourId, 0xfffafafa },
                           { juce::ScrollBar::backgroundColourId, 0x00000000 },
                           { juce::ScrollBar::thumbColourId, 0xffa0a0a0 },
                           { juce::AlertWindow::backgroundColourId, 0xff22222c },
                           { juce::AlertWindow::textColourId, 0xffffffff },
                           { juce::ColourSelector::backgroundColourId, 0xff484848 },
                           { juce::ComboBox::backgroundColourId, 0xff4a4a4a },
                           { juce::TreeView::dragAndDropIndicatorColourId, 0xff8099b7 },
                           { juce::ListBox::backgroundColourId, 0xff282a36 },
                           { juce::ListBox::textColourId, 0xffffffff },
                           { juce::ListBox::outlineColourId, 0x00000000 },
                           { juce::TooltipWindow::backgroundColourId, 0xfff0f0f0 },
                           { juce::TooltipWindow::textColourId, 0xff101010 },
                           { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff1565c0 } })
    {
        SCOPED_TRACE (juce::String::toHexString (e.id).toStdString());
        EXPECT_EQ (lf->findColour (e.id).getARGB(), e.argb);
    }
}

TEST (WexLookAndFeel, UntouchedColoursKeepTheBaseValues)
{
    // A fresh LookAndFeel_V2 supplies the reference values for the ids checked here.
    juce::LookAndFeel_V2 base;
    auto* lf = WexLookAndFeel::getInstance();

    for (const int id : { (int) juce::AlertWindow::outlineColourId, (int) juce::TooltipWindow::outlineColourId,
                          (int) juce::ToggleButton::textColourId, (int) juce::Slider::thumbColourId })
        EXPECT_EQ (lf->findColour (id), base.findColour (id));
}

TEST (WexLookAndFeel, DrawsItsOwnAlertWindows)
{
    EXPECT_FALSE (WexLookAndFeel::getInstance()->isUsingNativeAlertWindows());
}

TEST (WexLookAndFeel, FontsComeFromThePackagedTypefaces)
{
    auto& lf = *WexLookAndFeel::getInstance();
    auto& fonts = *FontHolder::getInstance();
    juce::TextButton button;
    juce::ComboBox box;

    struct Case
    {
        const char* name;
        juce::Font font;
        juce::Font typeface;
        float height;
    };

    // Each font must match the expected height within 0.01 and share the very typeface object
    // FontHolder holds, not just an equal one.
    for (const auto& c : { Case { "text button", lf.getTextButtonFont (button, 30), fonts.getRegularTypeface(), 14.5f },
                           Case { "combo box", lf.getComboBoxFont (box), fonts.getRegularTypeface(), 14.5f },
                           Case { "menu", lf.getPopupMenuFont(), fonts.getRegularTypeface(), 15.29f },
                           Case { "alert message", lf.getAlertWindowMessageFont(), fonts.getRegularTypeface(), 14.5f },
                           Case { "alert", lf.getAlertWindowFont(), fonts.getRegularTypeface(), 14.5f },
                           Case { "alert title", lf.getAlertWindowTitleFont(), fonts.getBoldTypeface(), 16.13f } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (c.font.getHeight(), c.height, 0.01f);
        EXPECT_EQ (c.font.getTypefacePtr(), c.typeface.getTypefacePtr());
    }
}

TEST (WexLookAndFeel, OneInstanceInstalledOnce)
{
    // Installing twice keeps one instance and one default, and a new Label picks it up without any
    // explicit setLookAndFeel.
    WexLookAndFeel::installAsDefault();
    auto* first = WexLookAndFeel::getInstance();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first);

    // A second processor finds it installed and changes nothing.
    WexLookAndFeel::installAsDefault();
    EXPECT_EQ (WexLookAndFeel::getInstance(), first);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first);

    juce::Label label;
    EXPECT_EQ (&label.getLookAndFeel(), first);
}

TEST (WexLookAndFeel, InstallationFromAnotherThreadHappensOnTheMessageThread)
{
    // Clearing the default first means the later check can pass only if the thread's call really
    // installs the look-and-feel.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    ASSERT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), WexLookAndFeel::getInstance());

    std::thread processorThread ([] { WexLookAndFeel::installAsDefault(); });
    processorThread.join();

    // pumpUntil runs the message loop, which gives a call posted to the message thread the chance
    // to run, until the default is the instance.
    EXPECT_TRUE (
        pumpUntil ([] { return &juce::LookAndFeel::getDefaultLookAndFeel() == WexLookAndFeel::getInstance(); }));
}

TEST (WexLookAndFeel, DeletedInstanceIsMadeAgainOnRequest)
{
    WexLookAndFeel::installAsDefault();
    WexLookAndFeel::deleteInstance();

    // deleteInstance leaves nothing behind: getInstanceWithoutCreating returns null until the next
    // install.
    EXPECT_EQ (WexLookAndFeel::getInstanceWithoutCreating(), nullptr);

    // JUCE falls back to a look-and-feel of its own rather than keeping a dangling default.
    juce::Label label;
    EXPECT_EQ (dynamic_cast<WexLookAndFeel*> (&label.getLookAndFeel()), nullptr);

    // installAsDefault creates a new instance and makes it the default again.
    WexLookAndFeel::installAsDefault();
    EXPECT_NE (WexLookAndFeel::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), WexLookAndFeel::getInstanceWithoutCreating());
}

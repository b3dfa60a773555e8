/*
 * Tests the about dialog: the text builder, the layout component and how the editor shows and
 * closes the dialog. Helpers split the text into lines, check the shape of a build-time line, and
 * make a plain red rectangle drawing to use as the logo. The fixture installs a recording
 * look-and-feel before each test and closes every open window after it. Cases cover the format
 * name for each wrapper type number and the lines of the text. They also cover the website and
 * email taken from settings, where the logo and text are placed, scaled display with its click and
 * key handling, and closing with escape.
 */
#include "editor/dialogs/AboutDialogComponent.h"
#include "editor/dialogs/ModalDialog.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/SvgComp.h"

using namespace dialogtest;

namespace
{
juce::StringArray linesOf (const juce::String& text)
{
    juce::StringArray lines;
    // Tokens break at each newline, so a blank line between two newlines shows up as an empty
    // entry, which the text test relies on.
    lines.addTokens (text, "\n", {});
    return lines;
}

/** "Build time: hh:mm:ss Mmm dd yyyy", the day right-aligned in two places. */
bool isBuildTimeLine (const juce::String& line)
{
    const juce::String prefix ("Build time: ");
    if (! line.startsWith (prefix))
        return false;

    const auto rest = line.substring (prefix.length());
    const auto digit = [&rest] (int i) { return juce::CharacterFunctions::isDigit (rest[i]); };
    const juce::StringArray months {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"
    };

    // Twenty characters in the shape "hh:mm:ss Mmm dd yyyy". Position 13 is either the tens digit
    // of the day or a space, because a one-digit day is padded on the left.
    return rest.length() == 20 && digit (0) && digit (1) && rest[2] == ':' && digit (3) && digit (4) &&
        rest[5] == ':' && digit (6) && digit (7) && rest[8] == ' ' && months.contains (rest.substring (9, 12)) &&
        rest[12] == ' ' && (rest[13] == ' ' || digit (13)) && digit (14) && rest[15] == ' ' && digit (16) &&
        digit (17) && digit (18) && digit (19) && rest.substring (0, 2).getIntValue() < 24 &&
        rest.substring (3, 5).getIntValue() < 60 &&
        rest.substring (14 - (rest[13] == ' ' ? 0 : 1), 15).getIntValue() <= 31;
}

std::unique_ptr<juce::Drawable> rectangleDrawing (float width, float height)
{
    auto path = std::make_unique<juce::DrawablePath>();
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, width, height);
    path->setPath (p);
    path->setFill (juce::Colours::red);
    return path;
}

class AboutDialogTest : public ::testing::Test
{
protected:
    // Installed for every test, so each one runs with the recording look-and-feel, whose list of
    // alerts is checked later.
    void SetUp() override { RecordingLookAndFeel::install(); }
    void TearDown() override { closeEverything(); }
};
} // namespace

TEST_F (AboutDialogTest, NamesTheFormatOfEveryWrapperType)
{
    // 0, 8 and -1 all give "undefined": any number outside 1 to 7 falls back to it.
    const std::pair<int, const char*> cases[] = { { 0, "undefined" },    { 1, "VST" },
                                                  { 2, "VST3" },         { 3, "Audio Unit" },
                                                  { 4, "Audio Unit 3" }, { 5, "RTAS" },
                                                  { 6, "AAX" },          { 7, "standalone application" },
                                                  { 8, "undefined" },    { -1, "undefined" } };
    for (const auto& [type, name] : cases)
        EXPECT_EQ (about::getFormatName (type), name) << type;
}

TEST_F (AboutDialogTest, TextStatesVersionsTheRealPlatformAndTheBuild)
{
    for (const auto& [type, format] : { std::pair { 1, "VST" }, std::pair { 7, "standalone application" } })
    {
        SCOPED_TRACE (format);
        // Without settings, the text uses the default website and email.
        const auto text = about::makeText (type, "2.0.5", nullptr);
        EXPECT_TRUE (text.endsWith ("\n"));
        const auto lines = linesOf (text);
        ASSERT_GT (lines.size(), 9);
        EXPECT_EQ (lines[0], "Version 2.4.1");
        EXPECT_EQ (lines[1], "Interface engine 3.1.2 ");
        EXPECT_EQ (lines[2], "Audio engine 2.0.5");
        // This build runs on 64-bit x86 Linux, not the 32-bit platform older builds named.
        EXPECT_EQ (lines[3],
                   juce::String ("Platform Linux x86 ") + (sizeof (void*) == 8 ? "64-bit" : "32-bit") + " " + format);
        EXPECT_TRUE (isBuildTimeLine (lines[4])) << lines[4];
        // Rejected because the hour is 25, and in the next line because the month is not in the
        // list.
        EXPECT_FALSE (isBuildTimeLine ("Build time: 25:00:00 Dec 13 2026"));
        EXPECT_FALSE (isBuildTimeLine ("Build time: 12:00:00 Dez 13 2026"));
        EXPECT_EQ (lines[5], "");
        EXPECT_TRUE (lines.contains ("website: https://www.example.com"));
        EXPECT_TRUE (lines.contains ("email: support@example.com"));
        EXPECT_TRUE (text.contains ("libpng, zlib, FreeType and JUCE"));
        EXPECT_TRUE (text.contains ("VST is a trademark"));
        EXPECT_TRUE (text.contains ("ASIO is a trademark"));
        EXPECT_TRUE (text.contains ("SIL Open Font License, Version 1.1"));
        // Distributed under the GPL: the notice names the licence and reserves no other rights.
        EXPECT_TRUE (lines.contains ("Copyright Varnik."));
        EXPECT_TRUE (text.contains ("GNU General Public License, version 3"));
        EXPECT_FALSE (text.containsIgnoreCase ("all rights reserved"));
    }

    // Checked only where pointers are 8 bytes, since the expected name says 64-bit.
    if constexpr (sizeof (void*) == 8)
    {
        EXPECT_EQ (about::getPlatformName(), "Linux x86 64-bit");
    }
}

TEST_F (AboutDialogTest, MakerAddressesComeFromTheSettingsWithPlaceholdersByDefault)
{
    EXPECT_EQ (about::getWebsite (nullptr), about::defaultWebsite);
    EXPECT_EQ (about::getSupportEmail (nullptr), about::defaultSupportEmail);
    // The defaults are documentation placeholders, no one's real address.
    EXPECT_TRUE (juce::String (about::defaultWebsite).contains ("example.com"));
    EXPECT_TRUE (juce::String (about::defaultSupportEmail).endsWith ("@example.com"));

    juce::PropertySet settings;
    settings.setValue (about::websiteKey, "https://maker.test/");
    settings.setValue (about::supportEmailKey, "help@maker.test");
    // With both keys set, the text uses the values from the settings instead of the defaults.
    const auto lines = linesOf (about::makeText (1, "2.0.5", &settings));
    EXPECT_TRUE (lines.contains ("website: https://maker.test/"));
    EXPECT_TRUE (lines.contains ("email: help@maker.test"));
}

TEST_F (AboutDialogTest, LaysOutTheLogoAboveTheText)
{
    // A 200 by 100 logo (ratio 0.5) is placed at 250 by 125 at (140, 10), so its right edge is
    // 390, and the text starts at y 155.
    AboutDialogComponent box (1, "2.0.5", nullptr, rectangleDrawing (200.0f, 100.0f));
    EXPECT_EQ (box.getWidth(), 400);
    EXPECT_EQ (box.getHeight(), 300);
    EXPECT_EQ (box.getLogo().getBounds(), juce::Rectangle<int> (140, 10, 250, 125));
    EXPECT_EQ (box.getText().getBounds(), juce::Rectangle<int> (4, 155, 396, 135));
    EXPECT_EQ (box.getText().getText(), about::makeText (1, "2.0.5", nullptr));
    EXPECT_TRUE (box.getText().isReadOnly());
    EXPECT_TRUE (box.getText().isMultiLine());
    EXPECT_EQ (box.getText().findColour (juce::TextEditor::textColourId), theme::colour (5));
    EXPECT_EQ (box.getText().findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_NEAR (box.getText().getFont().getHeight(), 15.29f, 0.01f);
    // Text first, logo above it.
    EXPECT_EQ (box.getIndexOfChildComponent (&box.getText()), 0);
    EXPECT_EQ (box.getIndexOfChildComponent (&box.getLogo()), 1);

    // The packaged logo keeps its proportions at 250 wide.
    AboutDialogComponent packaged (7, "2.0.5");
    const auto ratio = packaged.getLogo().getAspectRatio();
    EXPECT_GT (ratio, 0.0f);
    EXPECT_EQ (packaged.getLogo().getWidth(), 250);
    // Height is 250 times the ratio, truncated, so the ratio is height over width.
    EXPECT_EQ (packaged.getLogo().getHeight(), static_cast<int> (250 * ratio));
    EXPECT_EQ (packaged.getLogo().getRight(), 390);
}

TEST_F (AboutDialogTest, EditorShowsItScaledAndAClickOnTheLogoClosesIt)
{
    for (const auto standalone : { false, true })
    {
        SCOPED_TRACE (standalone);
        auto core = editortest::makeProcessor (standalone);
        ASSERT_NE (core, nullptr);
        editortest::TestEditor editor (*core);
        // At scale 1.5 the content is 400 times 1.5 by 300 times 1.5, while the box keeps its
        // unscaled bounds.
        editor.setUiScale (1.5);
        auto& look = RecordingLookAndFeel::install();

        showAboutBox (editor);
        auto* window = waitForDialog();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "About Pellin2");
        EXPECT_EQ (window->getCallback(), nullptr);
        auto* content = window->getContentComponent();
        EXPECT_EQ (content->getWidth(), 600);
        EXPECT_EQ (content->getHeight(), 450);
        auto* box = dynamic_cast<AboutDialogComponent*> (content->getChildComponent (0));
        ASSERT_NE (box, nullptr);
        // The window system settles the new window without shrinking it to an earlier size.
        pump (300);
        EXPECT_EQ (content->getWidth(), 600);
        EXPECT_EQ (content->getHeight(), 450);
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
        const auto lines = linesOf (box->getText().getText());
        EXPECT_EQ (lines[2], "Audio engine " + static_cast<ProcessCoreCallback&> (*core).getEngineVersion());
        EXPECT_TRUE (lines[3].endsWith (standalone ? " standalone application" : " VST")) << lines[3];

        // A click into the text keeps the box open, and places no caret for typing.
        const auto inText = window->getLocalPoint (content, box->getText().getBounds().getCentre() * 1.5);
        auto* textTarget = window->getComponentAt (inText);
        ASSERT_NE (textTarget, nullptr);
        EXPECT_TRUE (textTarget == &box->getText() || box->getText().isParentOf (textTarget));
        clickOn (*window, inText);
        pump (100);
        EXPECT_EQ (currentDialog(), window);
        const auto before = box->getText().getText();
        // Typing and backspace leave the read-only text unchanged.
        press (*window, juce::KeyPress (0, {}, 'q'));
        press (*window, juce::KeyPress (juce::KeyPress::backspaceKey));
        EXPECT_EQ (box->getText().getText(), before);

        // The logo closes it (result 1, no callback to tell).
        const auto onLogo = window->getLocalPoint (content, box->getLogo().getBounds().getCentre() * 1.5);
        EXPECT_EQ (window->getComponentAt (onLogo), box); // the logo lets clicks through to the box
        clickOn (*window, onLogo);
        EXPECT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
        // Closing showed no alert through the look-and-feel.
        EXPECT_TRUE (look.alerts.empty());
    }
}

TEST_F (AboutDialogTest, EscapeClosesIt)
{
    // Shown directly rather than through the editor, at scale 1.0 with a close button only.
    showModalDialog ("About Pellin2", new AboutDialogComponent (1, "2.0.5"), nullptr, 1.0, {}, true,
                     juce::DocumentWindow::closeButton);
    auto* window = waitForDialog();
    ASSERT_NE (window, nullptr);
    // Waits for keyboard focus, so the escape press reaches the window.
    ASSERT_TRUE (pumpUntil ([&] { return window->hasKeyboardFocus (true); }));
    press (*window, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
}

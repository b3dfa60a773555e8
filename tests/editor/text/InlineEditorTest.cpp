/*
 * Tests InlineEditor, a modal one-field popup opened over a parent component that tells its
 * listener once, through textEntered, whether the text changed and what it ended as. The fixture
 * builds a real window holding a control to open over and a second focusable component whose
 * presses are counted, so keys, clicks and focus moves pass through JUCE's own dispatch. Some
 * endings arrive through posted messages, so tests pump the message loop while they wait for
 * reports. The cases cover each way of ending, that a closed, replaced or destroyed editor reports
 * nothing further, that the listener may reopen or delete the editor from inside its report, and
 * the options that limit input and set the look.
 */
#include "editor/text/InlineEditor.h"
#include "storage/packages/FontHolder.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace widgettest;

namespace
{
// The arguments of one textEntered call.
struct Report
{
    InlineEditor* editor;
    bool changed;
    juce::String text;
};

struct RecordingListener : InlineEditor::Listener
{
    void textEntered (InlineEditor* editor, bool changed, juce::String text) override
    {
        // The report is stored before the hook runs, so it is counted even when the hook reopens
        // or deletes the editor.
        reports.push_back ({ editor, changed, text });

        if (onReport)
            onReport();
    }

    std::vector<Report> reports;
    std::function<void()> onReport;
};

/** A window with a control the popup opens over, and a second focusable component to click on
    or move the focus to. */
struct InlineEditorTest : ::testing::Test
{
    // Bounds are in window coordinates; the pump lets the window come up before any test runs.
    InlineEditorTest()
    {
        control.setBounds (20, 20, 120, 30);
        other.setBounds (200, 100, 80, 30);
        other.setWantsKeyboardFocus (true);
        // Counts presses that reach the other component, to show that a click outside the popup is
        // passed on.
        other.addMouseListener (&otherClicks, false);
        window.addAndMakeVisible (control);
        window.addAndMakeVisible (other);
        pump (30);
    }

    // The listener is removed in the destructor body, while both the component and the counter
    // still exist.
    ~InlineEditorTest() override { other.removeMouseListener (&otherClicks); }

    // The popup opens in control coordinates, single-line, over the control; the second ASSERT
    // also requires the text field to take the keyboard focus.
    void open (const juce::String& text, bool selectAll = true, const InlineEditor::Options& options = {})
    {
        editor.show (text, { 10, 5, 100, 20 }, false, &control, selectAll, options);
        ASSERT_NE (editor.getTextEditor(), nullptr);
        ASSERT_TRUE (focusOn (*editor.getTextEditor()));
    }

    // Each character goes through the window as a key press, so the field's length and character
    // filters apply as they do to real typing.
    void type (const juce::String& text)
    {
        for (auto c : text)
            window.key (juce::KeyPress (static_cast<int> (c), {}, c));
    }

    void clickAt (juce::Point<int> position)
    {
        window.mouse (position, leftButton);
        window.mouse (position, noButtons);
        pump (30);
    }

    /** Waits for the text editor's posted key and focus messages. */
    bool waitForReports (size_t count)
    {
        // Waits up to 100 rounds of pump (10); the result is true only for exactly the count
        // asked, so an extra report also fails.
        for (int i = 0; i < 100 && listener.reports.size() < count; ++i)
            pump (10);

        return listener.reports.size() == count;
    }

    struct ClickCounter : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        int downs = 0;
    } otherClicks;

    TestWindow window { 320, 200 };
    juce::Component control, other;
    RecordingListener listener;
    // The editor is declared after the listener, so it is built with a live listener pointer and
    // destroyed before it.
    InlineEditor editor { &listener };
};
} // namespace

TEST_F (InlineEditorTest, OpensOverTheAreaFocusedModalAndWithoutOutline)
{
    EXPECT_EQ (editor.getTextEditor(), nullptr);
    EXPECT_FALSE (editor.isEditing());

    open ("120.00");

    auto* text = editor.getTextEditor();
    auto* popup = text->getParentComponent();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getParentComponent(), &control);
    // The popup sits in the control at the given bounds, with the text field filling it.
    EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (10, 5, 100, 20));
    EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (0, 0, 100, 20));
    EXPECT_TRUE (popup->isAlwaysOnTop());
    EXPECT_TRUE (editor.isEditing());
    EXPECT_TRUE (popup->isCurrentlyModal (true));
    EXPECT_TRUE (text->hasKeyboardFocus (false));
    // The field carries the "has-no-highlight" property, has no border and uses the regular
    // typeface from FontHolder.
    EXPECT_TRUE (static_cast<bool> (text->getProperties()["has-no-highlight"]));
    EXPECT_EQ (text->getText(), "120.00");
    EXPECT_EQ (text->getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_FALSE (text->isMultiLine());
    EXPECT_FALSE (text->isPopupMenuEnabled());
    EXPECT_EQ (text->getBorder(), juce::BorderSize<int> (0));
    EXPECT_EQ (text->getFont().getTypefaceName(), FontHolder::getInstance()->getRegularTypeface().getTypefaceName());
    EXPECT_TRUE (listener.reports.empty());

    // The popup follows its own size.
    popup->setSize (140, 26);
    // Resizing the popup lays the field out again to fill the new size.
    EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (0, 0, 140, 26));
}

TEST_F (InlineEditorTest, WithoutSelectAllNothingIsHighlighted)
{
    open ("abc", false);
    EXPECT_TRUE (editor.getTextEditor()->getHighlightedRegion().isEmpty());
}

TEST_F (InlineEditorTest, MultiLineWrapsWords)
{
    editor.show ("one two three four", { 0, 0, 50, 90 }, true, &control, false, {});
    auto* text = editor.getTextEditor();
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->isMultiLine());
    // A text height above 2.5 font heights means the 50-pixel width wrapped the four words onto at
    // least three lines.
    EXPECT_GT (text->getTextHeight(), 2.5f * text->getFont().getHeight());
}

struct KeyCase
{
    const char* name;
    const char* typed; // typed over the selected initial text; empty leaves it as it is
    int finalKey;      // Return or Escape
    bool expectedChanged;
    const char* expectedText;
};

class InlineEditorKeys : public InlineEditorTest, public ::testing::WithParamInterface<KeyCase>
{};

// The cases show that changed is true only for Return with a text that differs from the starting
// one, case included, while Escape reports false but still passes the typed text. Either key
// removes the popup and leaves no modal component.
TEST_P (InlineEditorKeys, ReportOnceAndClose)
{
    const auto& c = GetParam();
    open ("Abc");
    type (c.typed);
    window.key (juce::KeyPress (c.finalKey));

    ASSERT_TRUE (waitForReports (1));
    EXPECT_EQ (listener.reports[0].editor, &editor);
    EXPECT_EQ (listener.reports[0].changed, c.expectedChanged);
    EXPECT_EQ (listener.reports[0].text, c.expectedText);
    EXPECT_EQ (editor.getTextEditor(), nullptr);
    EXPECT_FALSE (editor.isEditing());
    EXPECT_EQ (control.getNumChildComponents(), 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The popup's late focus loss must not bring a second report.
    pump (60);
    EXPECT_EQ (listener.reports.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, InlineEditorKeys,
    ::testing::Values (KeyCase { "ReturnUnedited", "", juce::KeyPress::returnKey, false, "Abc" },
                       KeyCase { "ReturnEdited", "12", juce::KeyPress::returnKey, true, "12" },
                       KeyCase { "ReturnSameText", "Abc", juce::KeyPress::returnKey, false, "Abc" },
                       KeyCase { "ReturnOtherCase", "abc", juce::KeyPress::returnKey, true, "abc" },
                       KeyCase { "EscapeEdited", "99", juce::KeyPress::escapeKey, false, "99" },
                       KeyCase { "EscapeUnedited", "", juce::KeyPress::escapeKey, false, "Abc" }),
    [] (const ::testing::TestParamInfo<KeyCase>& p) { return std::string (p.param.name); });

TEST_F (InlineEditorTest, ClickOutsideCommitsAndReachesTheClickedComponent)
{
    open ("1");
    type ("42");
    // The point (230, 110) lies inside the other component, which spans 200 to 280 by 100 to 130.
    clickAt ({ 230, 110 });

    ASSERT_TRUE (waitForReports (1));
    EXPECT_TRUE (listener.reports[0].changed);
    EXPECT_EQ (listener.reports[0].text, "42");
    EXPECT_EQ (editor.getTextEditor(), nullptr);
    // The same press that commits the popup also reaches the clicked component, once.
    EXPECT_EQ (otherClicks.downs, 1);
    pump (60);
    EXPECT_EQ (listener.reports.size(), 1u);
}

TEST_F (InlineEditorTest, ClickInsideKeepsEditing)
{
    open ("1");
    clickAt ({ 40, 35 }); // control (20, 20) + popup (10, 5) + a few pixels
    EXPECT_TRUE (editor.isEditing());
    EXPECT_TRUE (listener.reports.empty());
}

TEST_F (InlineEditorTest, FocusLossCommits)
{
    open ("7");
    type ("8");
    // Moving the focus away commits just as Return does.
    other.grabKeyboardFocus();

    ASSERT_TRUE (waitForReports (1));
    EXPECT_TRUE (listener.reports[0].changed);
    EXPECT_EQ (listener.reports[0].text, "8");
    EXPECT_EQ (editor.getTextEditor(), nullptr);
}

TEST_F (InlineEditorTest, OwnersCancelReportsUnchangedAndRemovesThePopup)
{
    open ("5");
    type ("6");
    editor.cancel();

    // cancel reports at once, with no pumping, and reports unchanged even though "6" was typed.
    ASSERT_EQ (listener.reports.size(), 1u);
    EXPECT_FALSE (listener.reports[0].changed);
    EXPECT_EQ (listener.reports[0].text, "6");
    EXPECT_EQ (editor.getTextEditor(), nullptr);
    EXPECT_EQ (control.getNumChildComponents(), 0);

    // Closing a closed editor does nothing.
    editor.cancel();
    editor.commit();
    pump (60);
    EXPECT_EQ (listener.reports.size(), 1u);
}

TEST_F (InlineEditorTest, CommitReportsTheChangedText)
{
    open ("5");
    type ("6");
    // commit also reports at once, with changed true for the typed text.
    editor.commit();
    ASSERT_EQ (listener.reports.size(), 1u);
    EXPECT_TRUE (listener.reports[0].changed);
    EXPECT_EQ (listener.reports[0].text, "6");
}

TEST_F (InlineEditorTest, WithoutAParentNothingOpens)
{
    // With a null parent nothing opens, and a commit then reports nothing.
    editor.show ("x", { 0, 0, 50, 20 }, false, nullptr, true, {});
    EXPECT_EQ (editor.getTextEditor(), nullptr);
    EXPECT_FALSE (editor.isEditing());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    editor.commit();
    EXPECT_TRUE (listener.reports.empty());
}

TEST_F (InlineEditorTest, ShowingAgainReplacesThePopupSilently)
{
    open ("first");
    auto* firstPopup = editor.getTextEditor()->getParentComponent();
    // The SafePointer shows whether the first popup was deleted when the editor was shown again.
    juce::Component::SafePointer<juce::Component> first (firstPopup);

    open ("second");
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (control.getNumChildComponents(), 1);
    EXPECT_TRUE (editor.isEditing());
    pump (60);
    EXPECT_TRUE (listener.reports.empty());

    // The replaced popup never reported; Return on the new, unedited one reports "second" as
    // unchanged.
    window.key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitForReports (1));
    EXPECT_FALSE (listener.reports[0].changed);
    EXPECT_EQ (listener.reports[0].text, "second");
}

TEST_F (InlineEditorTest, DestructionNeverReports)
{
    RecordingListener own;
    {
        // The editor goes out of scope while open; its popup and modal state must go with it, and
        // no report may follow even after pumping.
        InlineEditor temporary (&own);
        temporary.show ("x", { 0, 0, 50, 20 }, false, &control, true, {});
        ASSERT_TRUE (focusOn (*temporary.getTextEditor()));
    }
    EXPECT_EQ (control.getNumChildComponents(), 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    pump (60);
    EXPECT_TRUE (own.reports.empty());
}

TEST_F (InlineEditorTest, ListenerMayReopenTheEditorFromItsReport)
{
    open ("a");
    type ("b");
    // The hook clears itself first, so the later report from cancel does not reopen the editor a
    // third time.
    listener.onReport = [this] {
        listener.onReport = nullptr;
        editor.show ("again", { 0, 0, 60, 20 }, false, &control, true, {});
    };
    window.key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitForReports (1));

    ASSERT_NE (editor.getTextEditor(), nullptr);
    EXPECT_EQ (editor.getTextEditor()->getText(), "again");
    EXPECT_EQ (control.getNumChildComponents(), 1);
    EXPECT_TRUE (editor.isEditing());
    editor.cancel();
    // The popup opened from inside the report stays open, and its cancel brings the second report.
    EXPECT_EQ (listener.reports.size(), 2u);
}

TEST_F (InlineEditorTest, ListenerMayDeleteTheEditorFromItsReport)
{
    RecordingListener own;
    auto owned = std::make_unique<InlineEditor> (&own);
    owned->show ("a", { 0, 0, 50, 20 }, false, &control, true, {});
    ASSERT_TRUE (focusOn (*owned->getTextEditor()));
    // The report deletes the editor that sent it; the loop pumps until it has been reset.
    own.onReport = [&owned] { owned.reset(); };

    window.key (juce::KeyPress (juce::KeyPress::returnKey));
    for (int i = 0; i < 100 && owned != nullptr; ++i)
        pump (10);

    EXPECT_EQ (owned, nullptr);
    EXPECT_EQ (own.reports.size(), 1u);
    EXPECT_EQ (control.getNumChildComponents(), 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

struct RestrictionCase
{
    const char* name;
    // An empty optional sets no limit.
    std::optional<int> maxLength;
    std::optional<juce::String> allowed;
    const char* typed;
    const char* expected;
};

class InlineEditorRestrictions : public InlineEditorTest, public ::testing::WithParamInterface<RestrictionCase>
{};

TEST_P (InlineEditorRestrictions, LimitTypedInput)
{
    const auto& c = GetParam();
    InlineEditor::Options options;
    options.maxLength = c.maxLength;
    options.allowedCharacters = c.allowed;
    open ("", true, options);
    type (c.typed);
    EXPECT_EQ (editor.getTextEditor()->getText(), c.expected);
}

// Typed characters outside the allowed set are dropped and input stops at the length limit, so
// "a123" with limit 2 and digits only gives "12". A zero length counts as no limit, so "abcab"
// with only a and b allowed becomes "abab".
INSTANTIATE_TEST_SUITE_P (
    Cases, InlineEditorRestrictions,
    ::testing::Values (RestrictionCase { "None", {}, {}, "a1.b", "a1.b" },
                       RestrictionCase { "LengthOnly", 3, {}, "abcdef", "abc" },
                       RestrictionCase { "CharactersOnly", {}, juce::String ("0123456789."), "1a2.5x", "12.5" },
                       RestrictionCase { "Both", 2, juce::String ("0123456789"), "a123", "12" },
                       RestrictionCase { "ZeroLengthIsUnlimited", 0, juce::String ("ab"), "abcab", "abab" }),
    [] (const ::testing::TestParamInfo<RestrictionCase>& p) { return std::string (p.param.name); });

TEST_F (InlineEditorTest, OptionsSetColoursFontAndJustification)
{
    InlineEditor::Options options;
    options.font = juce::Font (22.0f);
    options.textColour = juce::Colour (0xff112233);
    options.backgroundColour = juce::Colour (0xff445566);
    options.justification = juce::Justification::centred;
    // Font, text and background colours and justification all come from the options.
    open ("x", true, options);

    auto* text = editor.getTextEditor();
    EXPECT_FLOAT_EQ (text->getFont().getHeight(), 22.0f);
    EXPECT_EQ (text->findColour (juce::TextEditor::textColourId), juce::Colour (0xff112233));
    EXPECT_EQ (text->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff445566));
    EXPECT_EQ (text->getJustificationType(), juce::Justification (juce::Justification::centred));
}

/*
 * Checks Paragraph, which sizes itself to its laid-out text, and TextDisplay. The TextDisplay
 * tests cover single-line centring with its empty text, a multi-line scroll bar that exists only
 * while the text overflows, and in-place editing, where only a changed text committed by Return or
 * by a click elsewhere reaches the listeners.
 */
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/widgets/Paragraph.h"
#include "toolkit/widgets/TextDisplay.h"

using namespace widgettest;

TEST (Paragraph, SizesItselfToItsLaidOutText)
{
    Paragraph p;
    p.setText ("word");
    p.setWidth (300);
    // setWidth lays the text out and shrinks the component to it, so one word at width 300 ends up
    // narrower than 60 and one line high.
    const auto oneLine = p.getHeight();
    EXPECT_GT (p.getWidth(), 10);
    EXPECT_LT (p.getWidth(), 60);
    EXPECT_GT (oneLine, 10);
    EXPECT_LT (oneLine, 25);

    p.setText ("a much longer text that will certainly need more than one line at this width");
    // setText alone keeps the width from the earlier layout; the next setWidth lays out the long
    // text.
    EXPECT_LT (p.getWidth(), 60);

    p.setWidth (120);
    // Lines end after their trailing blank, which may reach past the width.
    EXPECT_LE (p.getWidth(), 120 + 8);
    EXPECT_GT (p.getWidth(), 60);
    EXPECT_GE (p.getHeight(), 3 * oneLine);
    EXPECT_GT (countOpaquePixels (snapshot (p)), 50);
}

namespace
{
struct ChangeLog : TextDisplay::Listener, EventLog
{
    void textDisplayChanged (TextDisplay*, const juce::String& t) override { add (t.toStdString()); }
};
} // namespace

TEST (TextDisplay, SingleLineShowsTheEmptyTextAndCentresItsLine)
{
    TextDisplay d;
    d.setSize (200, 40);
    d.setEmptyText ("nothing yet");
    EXPECT_EQ (d.getDisplayedText(), "nothing yet");

    const auto a = d.getSingleLineOffset();
    // A single line is centred vertically. A 14-pixel line in a height of 40 gives an offset of
    // (40 - 14) / 2 = 13 and a text area 40 - 26 = 14 high, running from x = 4 to the right edge.
    EXPECT_EQ (a, (40 - 14) / 2);
    EXPECT_EQ (d.getTextArea(), juce::Rectangle<int> (4, a, 196, 40 - 2 * a));
    EXPECT_GT (countOpaquePixels (snapshot (d)), 20);

    d.setText ("now");
    EXPECT_EQ (d.getDisplayedText(), "now");
    EXPECT_EQ (d.getScrollBar(), nullptr);

    d.setMultiLine (true);
    d.updateLayout();
    // In multi-line form the text area is no longer centred; it starts at y = 3 and runs to the
    // bottom.
    EXPECT_EQ (d.getTextArea(), juce::Rectangle<int> (4, 3, 196, 37));
}

TEST (TextDisplay, MultiLineBringsAScrollBarOnlyWhenTheTextOverflows)
{
    TextDisplay d;
    d.setMultiLine (true);
    d.setSize (200, 60);
    d.setText ("one line");
    EXPECT_EQ (d.getScrollBar(), nullptr);

    d.setText ("one\ntwo\nthree\nfour\nfive\nsix");
    ASSERT_NE (d.getScrollBar(), nullptr);
    EXPECT_TRUE (d.getScrollBar()->isVisible());
    // The scroll bar sits at the right edge and starts at y = 3, level with the text area.
    EXPECT_EQ (d.getScrollBar()->getRight(), 200);
    EXPECT_EQ (d.getScrollBar()->getY(), 3);

    // A small wheel turn still scrolls by one step.
    pump();
    const auto before = d.getScrollBar()->getCurrentRangeStart();
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.05f;
    d.mouseWheelMove (mouseAt (d, { 10, 10 }, noButtons), wheel);
    // A wheel turn of -0.05 is well under one step, yet the range start moves by a full 16.
    EXPECT_DOUBLE_EQ (d.getScrollBar()->getCurrentRangeStart(), before + 16.0);

    d.setScrollBarAllowed (false);
    EXPECT_EQ (d.getScrollBar(), nullptr);
    // This wheel call runs with no scroll bar to move.
    d.mouseWheelMove (mouseAt (d, { 10, 10 }, noButtons), wheel);

    d.setScrollBarAllowed (true);
    ASSERT_NE (d.getScrollBar(), nullptr);
    d.setText ("short");
    EXPECT_EQ (d.getScrollBar(), nullptr);
}

TEST (TextDisplay, EditingInPlaceCommitsOnlyChangedTextOnReturn)
{
    TestWindow window (300, 100);
    TextDisplay d;
    ChangeLog log;
    d.addListener (&log);
    d.setText ("old");
    d.setBounds (10, 10, 200, 30);
    window.addAndMakeVisible (d);

    struct Case
    {
        const char* name;
        const char* typed;
        int key;
        std::vector<std::string> events;
        const char* textAfter;
    };

    // The cases run in order on one display: the first two expect the text still to be "old", and
    // the third changes it.
    const std::vector<Case> cases {
        { "Escape leaves the text and tells nobody", "new", juce::KeyPress::escapeKey, {}, "old" },
        { "Return with the text unchanged tells nobody", nullptr, juce::KeyPress::returnKey, {}, "old" },
        { "Return with a new text commits it", "new", juce::KeyPress::returnKey, { "new" }, "new" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        log.clear();
        d.showEditor();
        ASSERT_NE (d.getEditor(), nullptr);
        EXPECT_TRUE (d.isCurrentlyModal (false));
        EXPECT_TRUE (d.getEditor()->hasKeyboardFocus (false));
        // The editor opens with the "has-no-highlight" property set and, after pump, with all of
        // its text highlighted.
        EXPECT_TRUE (static_cast<bool> (d.getEditor()->getProperties()["has-no-highlight"]));
        pump();
        EXPECT_EQ (d.getEditor()->getHighlightedText(), d.getText());

        if (c.typed != nullptr)
            d.getEditor()->setText (c.typed, false);

        ASSERT_TRUE (focusOn (*d.getEditor()));
        window.key (juce::KeyPress (c.key));
        pump();
        EXPECT_EQ (d.getEditor(), nullptr);
        EXPECT_FALSE (d.isCurrentlyModal (false));
        EXPECT_EQ (log.events, c.events);
        EXPECT_EQ (d.getText(), c.textAfter);
    }

    // A click elsewhere while editing commits.
    log.clear();
    d.showEditor();
    d.getEditor()->setText ("clicked away", false);
    // (280, 90) lies outside the display's bounds of (10, 10, 200, 30).
    window.mouse ({ 280, 90 }, noButtons);
    window.mouse ({ 280, 90 }, leftButton);
    window.mouse ({ 280, 90 }, noButtons);
    pump();
    EXPECT_EQ (d.getEditor(), nullptr);
    EXPECT_EQ (log.events, (std::vector<std::string> { "clicked away" }));

    d.removeListener (&log);
    window.removeChildComponent (&d);
}

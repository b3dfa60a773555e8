/*
 * Checks the search field: how the editor and the magnifier button share its pill-shaped bounds,
 * how typing, arrow, Return and Escape keys, button clicks and setText become Listener
 * notifications recorded in order by SearchLog, and that the focus ring appears only while the
 * editor has focus.
 */
#include "toolkit/widgets/SearchComponent.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

using namespace widgettest;

namespace
{
// Logs every Listener callback as one string in the shared EventLog, text changes as "text:" plus
// the new text, so a test compares the whole order of notifications at once.
struct SearchLog : SearchComponent::Listener, EventLog
{
    void searchTextChanged (SearchComponent*, const juce::String& text) override { add ("text:" + text.toStdString()); }
    void searchUpKey (SearchComponent*) override { add ("up"); }
    void searchDownKey (SearchComponent*) override { add ("down"); }
    void searchReturnKey (SearchComponent*) override { add ("return"); }
    void searchEscapeKey (SearchComponent*) override { add ("escape"); }
    void searchButtonClicked (SearchComponent*) override { add ("button"); }
};
} // namespace

TEST (SearchComponent, EditorAndButtonShareThePillBetweenItsRoundedEnds)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> editor, button;
    };

    // Editor and button lie between the rounded ends, from x = h/2 to w - h/2 and one pixel in
    // from top and bottom. For 200x20 that is 10 to 190, split as 169 for the editor and 11 for
    // the button. Heights of 2 and 1 leave zero-height parts, and 10x20, where the ends meet,
    // gives both parts zero width at x = 10.
    const std::vector<Case> cases {
        { 200, 20, { 10, 1, 169, 18 }, { 179, 1, 11, 18 } }, { 200, 30, { 15, 1, 153, 28 }, { 168, 1, 17, 28 } },
        { 200, 2, { 1, 1, 198, 0 }, { 199, 1, 0, 0 } },      { 200, 1, { 0, 1, 200, 0 }, { 200, 1, 0, 0 } },
        { 10, 20, { 10, 1, 0, 18 }, { 10, 1, 0, 18 } },
    };

    // One component is resized through every case, so each layout must follow from the new size
    // alone.
    SearchComponent search;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.w) + "x" + std::to_string (c.h));
        search.setSize (c.w, c.h);
        EXPECT_EQ (search.getEditor().getBounds(), c.editor);
        EXPECT_EQ (search.getButton().getBounds(), c.button);
    }
}

TEST (SearchComponent, TypingKeysAndTheButtonBecomeNotifications)
{
    TestWindow window (300, 60);
    SearchComponent search;
    SearchLog log;
    search.addListener (&log);
    search.setBounds (10, 10, 200, 20);
    window.addAndMakeVisible (search);

    // Each key first makes sure the editor holds the focus.
    const auto type = [&] (const juce::KeyPress& key) {
        EXPECT_TRUE (focusOn (search.getEditor()));
        // Returns the window's result for the key, which the arrow-key checks expect to be true.
        return window.key (key);
    };

    // Because the button never takes keyboard focus, a click on it leaves the focus in the editor.
    EXPECT_FALSE (search.getButton().getWantsKeyboardFocus());

    type (juce::KeyPress ('a', {}, 'a'));
    // The text change reaches the log only after pump, so the log is read after it.
    pump();
    EXPECT_EQ (log.events, (std::vector<std::string> { "text:a" }));

    log.clear();
    type (juce::KeyPress ('b', {}, 'b'));
    pump();
    EXPECT_EQ (log.events, (std::vector<std::string> { "text:ab" }));

    log.clear();
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::upKey)));
    // Modifiers do not change the notification: shift-down still reports "down" and command-up
    // reports "up".
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::commandModifier, 0)));
    type (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    type (juce::KeyPress (juce::KeyPress::escapeKey));
    pump();
    EXPECT_EQ (log.events, (std::vector<std::string> { "up", "down", "up", "return", "escape" }));
    EXPECT_EQ (search.getText(), "ab");

    // A click on the magnifier reports itself and leaves the focus in the editor.
    log.clear();
    ASSERT_TRUE (focusOn (search.getEditor()));
    // The button's centre is in search's coordinates; adding search's position gives window
    // coordinates.
    const auto centre = search.getButton().getBounds().getCentre() + search.getPosition();
    window.mouse (centre, noButtons);
    window.mouse (centre, leftButton);
    window.mouse (centre, noButtons);
    EXPECT_EQ (log.events, (std::vector<std::string> { "button" }));
    EXPECT_TRUE (search.getEditor().hasKeyboardFocus (false));

    // setText reports through the editor's change message and takes the focus.
    log.clear();
    // Focus is cleared first, so the check after setText shows that setText itself takes the
    // focus.
    juce::Component::unfocusAllComponents();
    ASSERT_FALSE (search.getEditor().hasKeyboardFocus (false));
    search.setText ("xyz");
    EXPECT_TRUE (search.getEditor().hasKeyboardFocus (false));
    pump();
    EXPECT_EQ (log.events, (std::vector<std::string> { "text:xyz" }));

    search.removeListener (&log);
    window.removeChildComponent (&search);
}

TEST (SearchComponent, TheRingShowsOnlyWithFocus)
{
    TestWindow window (300, 60);
    SearchComponent search;
    search.setBounds (10, 10, 200, 20);
    window.addAndMakeVisible (search);

    juce::Component::unfocusAllComponents();
    const auto ringColour = search.getLookAndFeel().findColour (juce::TextEditor::focusedOutlineColourId);
    // Row 0 at x = 100 lies on the top edge, where the ring is drawn; without focus that pixel
    // must differ from the ring colour.
    EXPECT_NE (pixel (snapshot (search), 100, 0), ringColour);

    ASSERT_TRUE (focusOn (search.getEditor()));
    EXPECT_EQ (pixel (snapshot (search), 100, 0), ringColour);
    window.removeChildComponent (&search);
}

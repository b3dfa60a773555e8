/*
 * Checks that wex::ListBox keeps its focused flag true while the keyboard focus is on the list or
 * on one of its rows, and false once it moves to another component. A small subclass exposes the
 * flag, and a model supplies five rows, each a focusable component.
 */
#include "toolkit/controls/ListBox.h"
#include "tests/toolkit/GuiTestSupport.h"

namespace
{
struct Rows : juce::ListBoxModel
{
    int getNumRows() override { return 5; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}

    // Creates a focusable row component only when the list has none to reuse, so each row keeps
    // one component, which the list box then owns.
    juce::Component* refreshComponentForRow (int, bool, juce::Component* existing) override
    {
        if (existing == nullptr)
        {
            existing = new juce::Component();
            existing->setWantsKeyboardFocus (true);
        }
        return existing;
    }
};

struct ProbeListBox : wex::ListBox
{
    using wex::ListBox::ListBox;
    // Exposes the protected flag to the test.
    bool isFocusShown() const { return focused; }
};
} // namespace

TEST (WexListBox, TracksWhetherTheFocusIsInside)
{
    Rows rows;
    juce::Component holder;
    ProbeListBox list ("list", &rows);
    juce::TextEditor elsewhere;
    holder.addAndMakeVisible (list);
    holder.addAndMakeVisible (elsewhere);
    list.setWantsKeyboardFocus (true);

    // The holder must be on screen so that focus can really move; the bounds are set once it is
    // shown.
    ShownWindow shown (holder);
    list.setBounds (0, 0, 200, 150);
    elsewhere.setBounds (0, 160, 200, 24);
    EXPECT_FALSE (list.isFocusShown());

    ASSERT_TRUE (focus (list));
    // The flag is read through the message loop rather than straight after the focus call.
    EXPECT_TRUE (pumpUntil ([&] { return list.isFocusShown(); }));

    ASSERT_TRUE (focus (elsewhere));
    EXPECT_TRUE (pumpUntil ([&] { return ! list.isFocusShown(); }));

    // A row inside the list counts as inside.
    auto* row = list.getComponentForRowNumber (1);
    // A row component exists only once the list has laid out its rows.
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (focus (*row));
    EXPECT_TRUE (pumpUntil ([&] { return list.isFocusShown(); }));
}

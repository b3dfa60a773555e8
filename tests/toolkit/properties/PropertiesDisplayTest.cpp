/*
 * Tests for PropertiesDisplay: layout of ungrouped rows, groups and separators, filtering, the row
 * indices passed to the style, ownership of editors, opening groups from header input, scrolling,
 * and FocusRestorer. The fixture builds a 300 by 400 display that paints through a recording Style
 * and is watched by a Recorder listener. row() makes FieldEditors whose Field components count
 * themselves in live, so a test can see when the display deletes one. Tests add rows and groups,
 * call refresh() to lay them out, then compare bounds, recorded rows and separators, listener
 * events and the live count.
 */
#include "toolkit/properties/PropertiesDisplay.h"
#include "tests/toolkit/ControlsTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/properties/FocusRestorer.h"

#include <boost/ptr_container/exception.hpp>
#include <gtest/gtest.h>

using controlstest::EventLog;
using controlstest::left;
using controlstest::leftAlt;
using controlstest::mouseAt;
using controlstest::right;

namespace
{
/** Counts live components so that tests see what was deleted. */
struct Field : juce::Component
{
    explicit Field (int& counter) : live (counter)
    {
        ++live;
        // Accepts keyboard focus so the traversal and FocusRestorer tests can focus these fields.
        setWantsKeyboardFocus (true);
    }
    ~Field() override { --live; }
    // Refers to a counter owned elsewhere, so a Field must not outlive that counter.
    int& live;
};

/** Places its field in the editor area, as real editors do. */
class FieldEditor : public PropertyEditor
{
public:
    using PropertyEditor::PropertyEditor;
    // Keeps the single field over the editor area, so a test can read the field's placement from
    // getArea().
    void areasChanged() override { getComponent (0)->setBounds (getArea()); }
};

// Records instead of painting: each paintRow appends the editor's name, row index and group flag,
// and each paintBackground appends the separator rectangle.
class Style : public PropertiesDisplay::Style
{
public:
    void paintRow (juce::Graphics&, PropertiesDisplay&, PropertyEditor& editor, int row, bool inGroup) override
    {
        rows.push_back ({ editor.getName().toStdString(), row, inGroup });
    }

    void paintBackground (juce::Graphics&, juce::Rectangle<int> separator) override
    {
        separators.push_back (separator);
    }

    struct Row
    {
        std::string name;
        int index;
        bool inGroup;
        // Needed so EXPECT_EQ can compare whole vectors of recorded rows.
        bool operator== (const Row& o) const { return name == o.name && index == o.index && inGroup == o.inGroup; }
    };

    std::vector<Row> rows;
    std::vector<juce::Rectangle<int>> separators;
};

// Logs each openness change as "name open" or "name closed" and keeps every scroll position
// reported.
class Recorder : public PropertiesDisplay::Listener
{
public:
    void groupOpennessChanged (PropertiesDisplay::Group* group, bool open) override
    {
        log.add (group->getName().toStdString() + (open ? " open" : " closed"));
    }
    void displayScrolled (PropertiesDisplay*, double position) override { positions.push_back (position); }

    EventLog log;
    std::vector<double> positions;
};

struct PropertiesDisplayTest : ::testing::Test
{
    PropertiesDisplayTest()
    {
        display.setBounds (0, 0, 300, 400);
        // Registered at construction, so every test records events from its first action.
        display.addListener (&recorder);
    }

    // Builds a FieldEditor around a new counted Field with a preferred size of width by height.
    // The display or group it is passed to takes ownership, as the live counts below show.
    PropertyEditor* row (const juce::String& name, int flags = PropertyEditor::hasLabel, int height = 20,
                         int width = 100)
    {
        return new FieldEditor (name, flags, new Field (live), { width, height });
    }

    std::vector<std::string> names (const std::vector<PropertyEditor*>& rows) const
    {
        std::vector<std::string> result;

        for (auto* r : rows)
            result.push_back (r->getName().toStdString());

        return result;
    }

    // Declared before display, so the counter still exists while the display and the Fields it
    // holds are destroyed.
    int live = 0;
    Style style;
    // style is declared before display, so the pointer handed over here refers to a constructed
    // object.
    PropertiesDisplay display { &style };
    Recorder recorder;
};
} // namespace

TEST_F (PropertiesDisplayTest, SingleRowEndsTheLayoutAt28)
{
    // A labelled row asking for 20 pixels gets a full-width row 24 high, with its first 100 pixels
    // given to the label.
    auto* name = row ("Name");
    display.add (name);
    display.refresh();

    EXPECT_EQ (name->getBounds(), juce::Rectangle<int> (0, 0, 300, 24));
    EXPECT_EQ (name->getLabelArea(), juce::Rectangle<int> (0, 0, 100, 24));
    EXPECT_EQ (name->getArea(), juce::Rectangle<int> (100, 0, 200, 24));
    // The editor's field is placed in the display's content component, not in the editor itself.
    EXPECT_EQ (name->getComponent (0)->getParentComponent(), &display.getContent());

    // 24 + 3 + 1 below the last row: a second row shows where the first ended.
    display.addGroup ("Group", true);
    display.refresh();
    EXPECT_EQ (display.getGroup (0)->getBounds().getY(), 28);
}

TEST_F (PropertiesDisplayTest, LayoutOfRowsGroupsAndSeparators)
{
    // The top margin of 5 is where the first row starts.
    display.setTopMargin (5);
    auto* plain = row ("Plain", 0, 30);
    plain->setSpaceBelow (4);
    auto* labelled = row ("Labelled");
    display.add (plain);
    display.add (labelled);

    auto* open = display.addGroup ("Open", true);
    auto* a = row ("A");
    auto* b = row ("B", PropertyEditor::hasLabel, 40);
    open->add (a);
    open->add (b);

    auto* closed = display.addGroup ("Closed", false);
    auto* hidden = row ("Hidden");
    closed->add (hidden);

    // Built directly with a final argument of true; the test expects its label to span the whole
    // row and leave an empty editor area.
    auto* full = new PropertyEditor ("Full", PropertyEditor::hasLabel, new Field (live), { 10, 10 }, true);
    open->add (full);

    display.refresh();

    // Plain: no label, 30 high, 4 below. Labelled: last ungrouped row, 3 more.
    EXPECT_EQ (plain->getBounds(), juce::Rectangle<int> (0, 5, 300, 30));
    EXPECT_TRUE (plain->getLabelArea().isEmpty());
    EXPECT_EQ (plain->getArea(), juce::Rectangle<int> (0, 5, 300, 30));
    EXPECT_EQ (labelled->getBounds().getY(), 5 + 30 + 4 + 1);
    // labelled starts at 40 and is 24 high, and the last ungrouped row adds 3 and then 1, so the
    // first group header starts at 68.
    const int groupTop = 40 + 24 + 3 + 1;
    EXPECT_EQ (open->getBounds(), juce::Rectangle<int> (0, groupTop, 300, 24));
    EXPECT_EQ (open->getHeader()->getBounds(), open->getBounds());
    EXPECT_EQ (a->getBounds().getY(), groupTop + 24);
    // The header and a take 24 each, then 1 is added, so b starts at groupTop + 49. b keeps its
    // requested 40, while rows asking for 20 got 24.
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, groupTop + 24 + 24 + 1, 300, 40));
    EXPECT_EQ (full->getLabelArea(), juce::Rectangle<int> (0, b->getBounds().getBottom() + 1, 300, 24));
    EXPECT_TRUE (full->getArea().isEmpty()) << "a full-width label leaves the editor area alone";

    // Last row of a group: +3, no +1; then the separator and +1; a closed group takes a header
    // row and a separator.
    const int separatorY = full->getBounds().getBottom() + 3;
    ASSERT_EQ (display.getSeparators().size(), 2u);
    EXPECT_EQ (display.getSeparators()[0], juce::Rectangle<int> (0, separatorY, 300, 1));
    EXPECT_EQ (closed->getBounds().getY(), separatorY + 1);
    EXPECT_EQ (display.getSeparators()[1], juce::Rectangle<int> (0, separatorY + 1 + 24, 300, 1));
    // Rows of a closed group are not placed in the content at all.
    EXPECT_EQ (hidden->getComponent (0)->getParentComponent(), nullptr);
    // The content keeps the display's 400 height because the rows fit.
    EXPECT_EQ (display.getContent().getHeight(), 400);
}

TEST_F (PropertiesDisplayTest, WideRowsWidenTheContent)
{
    // The content width of 600 is this 500-wide editor plus the 100 taken by its label.
    display.add (row ("Wide", PropertyEditor::hasLabel, 20, 500));
    auto* group = display.addGroup ("G", false);
    group->add (row ("Wider but closed", 0, 20, 900));
    display.refresh();
    EXPECT_EQ (display.getContent().getWidth(), 600);

    // Opening without a refresh call still re-lays out, so the 900-wide unlabelled row now sets
    // the width.
    group->setOpen (true, false);
    EXPECT_EQ (display.getContent().getWidth(), 900);
}

// Each case sets the filter and checks which ungrouped rows, groups and group rows are shown. A
// disabled filter or empty text shows everything. Matching ignores case ("NO" finds Notes). A
// matching group name shows all its rows ("tag"), and a group appears when any one of its rows
// matches.
TEST_F (PropertiesDisplayTest, FilterShowsMatchingRowsAndGroups)
{
    display.add (row ("Author"));
    display.add (row ("Name"));
    auto* tags = display.addGroup ("Tags", true);
    tags->add (row ("Genre"));
    tags->add (row ("Mood"));
    auto* details = display.addGroup ("Details", true);
    details->add (row ("Notes"));
    details->add (row ("Created"));
    auto* other = display.addGroup ("Other", true);
    other->add (row ("Size"));

    struct Case
    {
        bool enabled;
        juce::String text;
        std::vector<std::string> rows;
        std::vector<std::string> groups;
        std::vector<std::vector<std::string>> groupRows;
    };

    const Case cases[] = {
        { false,
          "xyz",
          { "Author", "Name" },
          { "Tags", "Details", "Other" },
          { { "Genre", "Mood" }, { "Notes", "Created" }, { "Size" } } },
        { true,
          "",
          { "Author", "Name" },
          { "Tags", "Details", "Other" },
          { { "Genre", "Mood" }, { "Notes", "Created" }, { "Size" } } },
        { true, "NO", {}, { "Details" }, { { "Notes" } } },       // a group shown for one matching row
        { true, "tag", {}, { "Tags" }, { { "Genre", "Mood" } } }, // a matching name shows every row
        { true, "a", { "Author", "Name" }, { "Tags", "Details" }, { { "Genre", "Mood" }, { "Notes", "Created" } } },
        { true, "zzz", {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        display.setFilterEnabled (c.enabled);
        display.setFilterText (c.text);

        EXPECT_EQ (names (display.getVisibleRows()), c.rows) << c.text;
        std::vector<std::string> groups;
        std::vector<std::vector<std::string>> groupRows;

        for (auto& entry : display.getVisibleGroups())
        {
            groups.push_back (entry.first->getName().toStdString());
            groupRows.push_back (names (entry.second));
            EXPECT_EQ (entry.first->getHeader()->getParentComponent(), &display.getContent());
        }

        EXPECT_EQ (groups, c.groups) << c.text;
        EXPECT_EQ (groupRows, c.groupRows) << c.text;

        // Exactly the shown rows' components are in the content (plus the shown headers).
        EXPECT_EQ (
            display.getContent().getNumChildComponents(),
            static_cast<int> (c.rows.size() + c.groups.size()) +
                [&] {
                    int n = 0;
                    for (auto& r : c.groupRows)
                        n += static_cast<int> (r.size());
                    return n;
                }())
            << c.text;
    }
}

TEST_F (PropertiesDisplayTest, RowIndicesCountHeadersAndSkipClosedRows)
{
    // The indices below count headers as rows and skip rows in a closed group: One 0, Open header
    // 1, Two 2, Closed header 3, Never skipped, Last header 4, Three 5.
    display.add (row ("One"));
    auto* open = display.addGroup ("Open", true);
    open->add (row ("Two"));
    auto* closed = display.addGroup ("Closed", false);
    closed->add (row ("Never"));
    auto* last = display.addGroup ("Last", true);
    last->add (row ("Three"));
    display.refresh();

    juce::Image image (juce::Image::ARGB, 300, 400, true);
    juce::Graphics g (image);
    // Painting drives the recording Style; each of the three groups produces one separator.
    display.paintEntireComponent (g, false);

    using Row = Style::Row;
    EXPECT_EQ (style.rows, (std::vector<Row> { { "One", 0, false }, { "Two", 2, true }, { "Three", 5, true } }));
    EXPECT_EQ (style.separators.size(), 3u);
}

TEST_F (PropertiesDisplayTest, ListsOwnTheirEditors)
{
    auto* a = row ("A");
    auto* b = row ("B");
    auto* c = row ("C");
    display.add (a);
    display.insert (b, 0);
    // An index past the end appends, so c ends up at index 2.
    display.insert (c, 99);
    EXPECT_EQ (display.indexOf (b), 0);
    EXPECT_EQ (display.indexOf (c), 2);
    // indexOf(nullptr) gives 3, the number of editors held.
    EXPECT_EQ (display.indexOf (nullptr), 3);
    EXPECT_EQ (live, 3);

    display.remove (a);
    EXPECT_EQ (live, 2);
    EXPECT_EQ (display.getNumProperties(), 2);

    auto* d = row ("D");
    display.replace (b, d);
    EXPECT_EQ (live, 2) << "the replaced editor and its component are freed";
    EXPECT_EQ (display.getProperty (0), d);

    // A null argument throws boost::bad_pointer and leaves both the list and the counts unchanged.
    EXPECT_THROW (display.replace (d, nullptr), boost::bad_pointer);
    EXPECT_THROW (display.add (nullptr), boost::bad_pointer);
    EXPECT_THROW (display.insert (nullptr, 0), boost::bad_pointer);
    EXPECT_EQ (live, 2);
    EXPECT_EQ (display.getProperty (0), d);

    try
    {
        display.replace (d, nullptr);
    }
    catch (const boost::bad_pointer& e)
    {
        EXPECT_STREQ (e.what(), "Null pointer in 'replace()'");
    }

    // Replacing an editor the list does not hold changes nothing but still frees the newcomer.
    PropertyEditor outsider ("Outsider", 0, nullptr, { 0, 0 });
    display.replace (&outsider, row ("Stray"));
    EXPECT_EQ (live, 2);
    EXPECT_EQ (display.getNumProperties(), 2);

    // Adding an editor that is already in the list does not create a duplicate.
    display.add (d); // already held
    EXPECT_EQ (display.getNumProperties(), 2);

    auto* group = display.addGroup ("G", true);
    group->add (row ("E"));
    // Replacing inside a group frees E as well; the 3 live fields are C, D and F.
    group->replace (group->getProperty (0), row ("F"));
    EXPECT_EQ (live, 3);
    display.refresh();

    // clear() frees ungrouped rows, the groups and the groups' rows.
    display.clear();
    EXPECT_EQ (live, 0);
    EXPECT_EQ (display.getNumGroups(), 0);
}

TEST_F (PropertiesDisplayTest, GroupsOpenAndCloseByHeaderInput)
{
    auto* one = display.addGroup ("One", true);
    one->add (row ("A"));
    auto* two = display.addGroup ("Two", false);
    two->add (row ("B"));
    display.refresh();

    auto& header = *one->getHeader();
    // For a 24-high header this gives (24 - 13) / 2 + 1 = 6, so a left click at x 10, y 11 lands
    // on the box.
    const int boxTop = (header.getHeight() - 13) / 2 + 1;

    header.mouseUp (mouseAt (header, { 10, boxTop + 5 }, left));
    EXPECT_FALSE (one->isOpen());
    EXPECT_EQ (display.getVisibleGroups()[0].second.size(), 0u) << "the display refreshed";

    // Neither a click outside the box nor a right click changes the group.
    header.mouseUp (mouseAt (header, { 40, boxTop + 5 }, left)); // outside the box
    header.mouseUp (mouseAt (header, { 10, boxTop + 5 }, right));
    EXPECT_FALSE (one->isOpen());

    // A double click anywhere on the header toggles the group.
    header.mouseDoubleClick (mouseAt (header, { 100, 5 }, left, { 100, 5 }, 2));
    EXPECT_TRUE (one->isOpen());

    EXPECT_TRUE (header.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FALSE (one->isOpen());
    EXPECT_TRUE (header.keyPressed (juce::KeyPress (juce::KeyPress::leftKey))) << "consumed without a change";
    EXPECT_TRUE (header.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (one->isOpen());
    EXPECT_TRUE (header.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (one->isOpen());
    // Keys other than left, right and return are not consumed.
    EXPECT_FALSE (header.keyPressed (juce::KeyPress ('x')));

    // The left press that changed nothing logged no event.
    EXPECT_EQ (recorder.log.events,
               (std::vector<std::string> { "One closed", "One open", "One closed", "One open", "One closed" }));

    // With Alt every group follows; a toggle's target is the opposite of this group's state.
    recorder.log.clear();
    header.mouseDoubleClick (mouseAt (header, { 100, 5 }, leftAlt, { 100, 5 }, 2));
    EXPECT_TRUE (one->isOpen());
    EXPECT_TRUE (two->isOpen());
    EXPECT_TRUE (header.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (one->isOpen());
    EXPECT_FALSE (two->isOpen());
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "One open", "Two open", "One closed", "Two closed" }));

    recorder.log.clear();
    // Opening a group that is already open sends no notification.
    one->setOpen (true, false);
    EXPECT_TRUE (recorder.log.events.empty());
    display.setAllGroupsOpen (true);
    // setAllGroupsOpen reports only the groups whose state actually changes.
    EXPECT_EQ (recorder.log.events, (std::vector<std::string> { "Two open" }));
}

TEST_F (PropertiesDisplayTest, ScrollingNotifiesAndFocusTraversalScrollsIntoView)
{
    juce::Component window;
    window.setBounds (100, 100, 300, 200);
    display.setBounds (0, 0, 300, 200);
    window.addAndMakeVisible (display);
    window.addToDesktop (0);
    window.setVisible (true);

    std::vector<PropertyEditor*> rows;

    for (int i = 0; i < 30; ++i)
    {
        rows.push_back (row ("Row " + juce::String (i)));
        display.add (rows.back());
    }

    display.refresh();
    recorder.positions.clear();
    // Setting the scroll position notifies listeners with the new position.
    display.setScrollPosition (100);
    ASSERT_FALSE (recorder.positions.empty());
    EXPECT_EQ (recorder.positions.back(), 100.0);

    display.setScrollPosition (0);
    auto& viewport = display.getViewport();
    auto traverser = rows[0]->getComponent (0)->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);

    // From row 8, whose field is the last one fully visible, to row 9 below the visible area.
    auto* next = traverser->getNextComponent (rows[8]->getComponent (0));
    EXPECT_EQ (next, rows[9]->getComponent (0));
    // Moving focus down scrolls just far enough for row 9's bottom to sit 8 pixels above the
    // view's bottom.
    EXPECT_EQ (viewport.getViewPositionY(), rows[9]->getBounds().getBottom() - viewport.getViewHeight() + 8);

    display.setScrollPosition (400);
    auto* previous = traverser->getPreviousComponent (rows[5]->getComponent (0));
    EXPECT_EQ (previous, rows[4]->getComponent (0));
    // Moving focus up scrolls so row 4's top sits 8 pixels below the view's top.
    EXPECT_EQ (viewport.getViewPositionY(), rows[4]->getBounds().getY() - 8);

    window.removeFromDesktop();
    window.removeChildComponent (&display);
}

TEST_F (PropertiesDisplayTest, FocusRestorerFindsTheComponentByIdAgain)
{
    juce::Component holder;
    ShownWindow shown (holder, 300, 200);

    auto first = std::make_unique<Field> (live);
    first->setComponentID ("field");
    first->setBounds (0, 0, 50, 20);
    holder.addAndMakeVisible (*first);
    ASSERT_TRUE (focus (*first));

    Field second (live);
    {
        // While the restorer is alive, the focused field is deleted and a new one with the same
        // component ID takes its place. When the restorer goes out of scope, focus returns to the
        // new one.
        FocusRestorer restorer (holder);
        first.reset();
        second.setComponentID ("field");
        second.setBounds (0, 0, 50, 20);
        holder.addAndMakeVisible (second);
    }

    EXPECT_TRUE (second.hasKeyboardFocus (false));

    holder.removeChildComponent (&second);
}

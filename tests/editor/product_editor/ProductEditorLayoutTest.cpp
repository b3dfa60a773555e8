/*
 * Opens the product editor through the shared test fixture and checks its layout against
 * hand-written tables: each parameter-bound widget is found by its first parameter and top-left
 * corner, then its size and visibility are compared for a given view state. ViewState holds the
 * parameter choices that decide which pages, knobs and panels show; tests change those choices
 * through the fixture, poll the message loop until the editor matches, then report what still
 * differs. Other tests cover MIDI learn reticles, shadow order, snap-grid steps, modulation
 * colours, voice dots, the dry freeze lock, meter clip lamps, grid nodes and an editor made
 * without MIDI learn.
 */
#include "tests/editor/product_editor/ProductEditorTestSupport.h"

#include "core/params/ParameterManager.h"
#include "core/params/UsesParameters.h"
#include "editor/learn/MidiReticles.h"
#include "editor/meters/WexVUMeter.h"
#include "editor/product/GridComponent.h"
#include "editor/product/HighlightedRotary.h"
#include "editor/product/ModRotary.h"
#include "editor/product/UiBody.h"
#include "editor/product/VoiceStateDisplay.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetFactory.h"
#include "toolkit/widgets/HeaderComponent.h"
#include "toolkit/widgets/SvgComp.h"

#include <map>
#include <set>
#include <tuple>

using namespace producteditortest;

namespace
{
/** What the parameters say the editor should show. */
struct ViewState
{
    // Index of the voice page shown; only that voice's rows expect to be visible.
    int visibleVoice = 0;
    bool tempoSync = false;
    // Per voice, whether the shift mode selects diatonic tuning, which swaps the tune knob for the
    // diatonic one at the same place.
    std::array<bool, 5> diatonic {};
    int visibleLfo = 0;
    std::array<bool, 4> lfoSync {};
    // True when the bottom panel shows the tracking page, which hides the grid widgets and shows
    // the tracking widgets.
    bool tracking = false;
};

/** One widget of the layout: found by its first parameter and its top-left corner in its parent. */
struct Row
{
    // The first parameter index of the widget; together with x and y it forms the lookup key, so
    // widgets sharing a parameter must differ in corner.
    int parameter;
    int x, y, w, h;
    bool shown;
};

/** The whole table of parameter-bound widgets for a view state. */
std::vector<Row> expectedRows (const ViewState& s)
{
    std::vector<Row> rows;
    // The grid and the tracking page exchange places, so each is shown exactly when the other is
    // hidden.
    const bool gridShown = ! s.tracking;

    for (int i = 0; i < 5; ++i)
        rows.push_back ({ P::visibleVoice, 50 + 22 * i, 2, 17, 20, true });

    for (int i = 0; i < 5; ++i)
    {
        // Each voice's controls sit at the same coordinates on every page; they stay distinct only
        // because their parameters differ.
        const bool page = s.visibleVoice == i;
        auto v = [i] (V kind) { return P::voice (i, kind); };
        const bool diatonic = s.diatonic[static_cast<size_t> (i)];

        rows.push_back ({ v (V::shiftMode), 58, 50, 94, 22, page });
        // Delay time and sync time share one place, and the tempo sync choice decides which is
        // shown.
        rows.push_back ({ v (V::delayTime), 13, 90, 56, 100, page && ! s.tempoSync });
        rows.push_back ({ v (V::syncTime), 13, 90, 56, 100, page && s.tempoSync });
        rows.push_back ({ v (V::feedback), 78, 90, 56, 100, page });
        rows.push_back ({ v (V::tune), 143, 90, 56, 100, page && ! diatonic });
        rows.push_back ({ v (V::diatonicTune), 143, 90, 56, 100, page && diatonic });

        for (int k = 0; k < 4; ++k)
            rows.push_back ({ v (V::filterType), 214 + 32 * k, 52, 31, 18, page });

        rows.push_back ({ v (V::fltrCutoff), 217, 90, 56, 100, page });
        rows.push_back ({ v (V::fltrRes), 282, 90, 56, 100, page });
        rows.push_back ({ v (V::on), 460, 7, 18, 18, page });
        rows.push_back ({ v (V::pan), 356, 90, 56, 100, page });
        rows.push_back ({ v (V::wetVolume), 421, 90, 56, 100, page });

        // Each entry lists a source parameter with the x of its selector and a depth parameter
        // with the x of its knob; every selector sits at y 249 and every depth knob at y 284.
        const std::tuple<V, int, V, int> mods[] = {
            { V::timeModSrc, 11, V::timeMod, 18 },    { V::feedbackModSrc, 76, V::feedbackMod, 83 },
            { V::tuneModSrc, 141, V::tuneMod, 148 },  { V::cutoffModSrc, 215, V::cutoffMod, 222 },
            { V::resModSrc, 280, V::resMod, 287 },    { V::panModSrc, 354, V::panMod, 361 },
            { V::volModSrc, 419, V::volumeMod, 426 },
        };

        for (const auto& [source, sx, depth, dx] : mods)
        {
            rows.push_back ({ v (source), sx, 249, 62, 22, page });
            rows.push_back ({ v (depth), dx, 284, 48, 68, page });
        }
    }

    rows.push_back ({ P::tempoSync, 40, 58, 20, 20, true });
    rows.push_back ({ P::timeSnap, 19, 21, 62, 22, s.tempoSync });
    rows.push_back ({ P::grainSize, 13, 36, 56, 100, true });
    rows.push_back ({ P::grainRange, 83, 36, 56, 100, true });
    rows.push_back ({ P::grainShape, 153, 36, 56, 100, true });

    for (int j = 0; j < 4; ++j)
    {
        rows.push_back ({ P::visibleLfo, 37 + 22 * j, 2, 17, 20, true });
        const bool page = s.visibleLfo == j;
        const bool sync = s.lfoSync[static_cast<size_t> (j)];
        rows.push_back ({ P::lfo (j, L::tempoSync), 28, 32, 20, 20, page });
        rows.push_back ({ P::lfo (j, L::shape), 9, 79, 62, 22, page });
        // Rate and sync rate of an LFO share one place, and that LFO's sync choice decides which
        // is shown.
        rows.push_back ({ P::lfo (j, L::rate), 94, 10, 56, 100, page && ! sync });
        rows.push_back ({ P::lfo (j, L::syncRate), 94, 10, 56, 100, page && sync });
    }

    rows.push_back ({ P::inputVolume, 10, 36, 56, 100, true });
    rows.push_back ({ P::dryVolume, 150, 36, 48, 100, true });
    rows.push_back ({ P::outputVolume, 210, 36, 56, 100, true });

    rows.push_back ({ P::bottomPanel, 2, 0, 50, 24, true });
    // Two widgets of the bottom panel parameter, told apart by x.
    rows.push_back ({ P::bottomPanel, 58, 0, 66, 24, true });

    rows.push_back ({ P::gridVertical, 6, 266, 18, 70, gridShown });
    rows.push_back ({ P::gridVertical, 6, 219, 18, 39, gridShown });
    rows.push_back ({ P::gridVertical, 6, 180, 18, 32, gridShown });
    rows.push_back ({ P::gridVertical, 6, 117, 18, 54, gridShown });
    rows.push_back ({ P::gridVertLock, 6, 13, 18, 18, gridShown });
    rows.push_back ({ P::gridHorizontal, 30, 340, 40, 18, gridShown });
    rows.push_back ({ P::gridHorizontal, 82, 340, 48, 18, gridShown });
    rows.push_back ({ P::gridHorizontal, 142, 340, 32, 18, gridShown });
    rows.push_back ({ P::gridHorizLock, 336, 340, 18, 18, gridShown });

    // trackKey has two widgets, this one and the selector at (295, 280), so both corners must be
    // distinct.
    rows.push_back ({ P::trackKey, 88, 14, 200, 200, s.tracking }); // the pitch display
    rows.push_back ({ P::trackChannel, 9, 280, 62, 22, s.tracking });
    rows.push_back ({ P::trackHP, 85, 260, 56, 100, s.tracking });
    rows.push_back ({ P::trackLP, 150, 260, 56, 100, s.tracking });
    rows.push_back ({ P::trackSpeed, 215, 260, 56, 100, s.tracking });
    rows.push_back ({ P::trackKey, 295, 280, 62, 22, s.tracking });
    rows.push_back ({ P::trackScale, 295, 325, 62, 22, s.tracking });
    return rows;
}

/** The fixed widget ids with their bounds in their parents and whether they are shown. */
struct IdRow
{
    int id;
    juce::Rectangle<int> bounds;
    bool shown;
};

std::vector<IdRow> expectedIds (const ViewState& s)
{
    // The ids 20001 to 20003 and 20015 to 20017 carry the same bounds as the volume and grain rows
    // above; 20011 matches the pitch display and 20010 shows only while 20011 is hidden.
    return { { 20001, { 10, 36, 56, 100 }, true },        { 20002, { 210, 36, 56, 100 }, true },
             { 20003, { 150, 36, 48, 100 }, true },       { 20004, { 75, 36, 6, 96 }, true },
             { 20005, { 83, 36, 6, 96 }, true },          { 20006, { 272, 36, 6, 96 }, true },
             { 20007, { 280, 36, 6, 96 }, true },         { 20010, { 30, 12, 324, 324 }, ! s.tracking },
             { 20011, { 88, 14, 200, 200 }, s.tracking }, { 20012, { 0, 84, 100, 67 }, s.tempoSync },
             { 20015, { 13, 36, 56, 100 }, true },        { 20016, { 83, 36, 56, 100 }, true },
             { 20017, { 153, 36, 56, 100 }, true } };
}

using WidgetKey = std::tuple<int, int, int>;

/** Every parameter-bound widget below the component, by first parameter and top-left corner. */
void collectWidgets (juce::Component& c, std::multimap<WidgetKey, Widget*>& out)
{
    // Depth-first over every child, recursing into widgets as well, so nested groups are included;
    // positions are relative to each widget's own parent.
    for (auto* child : c.getChildren())
    {
        // Only widgets bound to a parameter count; an index below 0 leaves the widget out.
        if (auto* widget = dynamic_cast<Widget*> (child))
            if (auto* user = dynamic_cast<UsesParameters*> (child); user != nullptr && user->getParameterIndex() >= 0)
                out.emplace (WidgetKey { user->getParameterIndex(), child->getX(), child->getY() }, widget);

        collectWidgets (*child, out);
    }
}

class ProductEditorLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each choice is set to 0 before the editor opens, so the editor is built from the default
        // ViewState and later tests start from a known page.
        ASSERT_NE (fixture.core, nullptr);
        // A known view state before the editor opens.
        fixture.setChoice (P::visibleVoice, 0);
        fixture.setChoice (P::tempoSync, 0);
        fixture.setChoice (P::visibleLfo, 0);
        fixture.setChoice (P::bottomPanel, 0);

        for (int i = 0; i < 5; ++i)
            fixture.setChoice (P::voice (i, V::shiftMode), 0);

        for (int j = 0; j < 4; ++j)
            fixture.setChoice (P::lfo (j, L::tempoSync), 0);

        ASSERT_NE (fixture.open(), nullptr);
        // The fixture owns the editor; this pointer only mirrors it until the fixture closes it.
        editor = fixture.editor;
    }

    /** Checks every row of the tables against the open editor; returns the number of mismatches. */
    int mismatches (const ViewState& state, bool report)
    {
        std::multimap<WidgetKey, Widget*> widgets;
        collectWidgets (editor->getProductBody(), widgets);
        int bad = 0;

        for (const auto& row : expectedRows (state))
        {
            // Exactly one widget must sit under each key: none means it is missing, two mean a
            // duplicate at the same corner.
            const auto range = widgets.equal_range ({ row.parameter, row.x, row.y });
            const auto count = std::distance (range.first, range.second);

            if (count != 1)
            {
                ++bad;
                if (report)
                    ADD_FAILURE() << "parameter " << row.parameter << " at " << row.x << "," << row.y << ": " << count
                                  << " widgets";
                continue;
            }

            auto* w = range.first->second;
            const bool sizeOk = w->getWidth() == row.w && w->getHeight() == row.h;
            const bool shownOk = isShownWithin (*w, *editor) == row.shown;

            if (! sizeOk || ! shownOk)
            {
                ++bad;
                if (report)
                    ADD_FAILURE() << "parameter " << row.parameter << " at " << row.x << "," << row.y << ": size "
                                  << w->getWidth() << "x" << w->getHeight() << " shown " << isShownWithin (*w, *editor);
            }
        }

        for (const auto& row : expectedIds (state))
        {
            // Fixed ids are checked on the whole bounds, not only the corner.
            auto* w = editor->getWidgetFactory().findWidget (row.id);
            const bool ok = w != nullptr && w->getBounds() == row.bounds && isShownWithin (*w, *editor) == row.shown;

            if (! ok)
            {
                ++bad;
                if (report)
                    ADD_FAILURE() << "widget " << row.id << (w == nullptr ? " missing" : " wrong");
            }
        }

        return bad;
    }

    /** Waits until the editor shows the state, then reports every row that still differs. */
    void expectState (const ViewState& state)
    {
        // Polls silently until all rows match; whether or not the poll times out, the reporting
        // pass then records a failure for each row that still differs.
        pumpUntil ([&] { return mismatches (state, false) == 0; });
        EXPECT_EQ (mismatches (state, true), 0);
    }

    OpenEditor fixture;
    UIEditor* editor = nullptr;
};
} // namespace

TEST_F (ProductEditorLayout, TheHostGetsTheProductEditorAtItsDesignSize)
{
    EXPECT_TRUE (fixture.core->hasEditor());
    // The design size of the editor, with the product body placed 50 pixels down inside the body
    // and ending where the footer starts.
    EXPECT_EQ (editor->getWidth(), 862);
    EXPECT_EQ (editor->getHeight(), 645);
    EXPECT_EQ (editor->getProductBody().getPosition(), juce::Point<int> (0, 50));
    EXPECT_EQ (editor->getProductBody().getParentComponent(), &editor->getBody());
    ASSERT_NE (editor->getFooter(), nullptr);
    EXPECT_EQ (editor->getProductBody().getBottom(), editor->getBody().getHeight() - editor->getFooter()->getHeight());
    ASSERT_NE (editor->getLogo(), nullptr);
    EXPECT_EQ (editor->getLogo()->getParentComponent(), static_cast<juce::Component*> (editor->getHeader()));
    EXPECT_TRUE (editor->getLogo()->isVisible());
    // Neither command is handled by the product editor, so both calls return false.
    EXPECT_FALSE (editor->handleProductCommand (1, 0));
    EXPECT_FALSE (editor->handleProductCommand (0xF0F0, 3));
}

TEST_F (ProductEditorLayout, EveryWidgetSitsWhereTheTableSaysAndShowsForTheStoredValues)
{
    // The default ViewState matches the choices set in SetUp.
    expectState ({});

    // Panels and dots directly in the body.
    std::set<std::tuple<int, int, int, int>> bodyChildren;

    for (auto* c : editor->getProductBody().getChildren())
        bodyChildren.insert ({ c->getX(), c->getY(), c->getWidth(), c->getHeight() });

    // Panels are matched by exact position and size among the direct children of the body.
    const std::tuple<int, int, int, int> panels[] = { { 2, 20, 490, 392 },    { 2, 430, 100, 142 },
                                                      { 104, 430, 222, 142 }, { 328, 430, 164, 142 },
                                                      { 525, 430, 300, 150 }, { 494, 20, 366, 392 } };

    for (const auto& p : panels)
        EXPECT_EQ (bodyChildren.count (p), 1u) << std::get<0> (p) << "," << std::get<1> (p);

    for (int i = 0; i < 5; ++i)
    {
        auto* dot = editor->getVoiceStateDisplay (i);
        ASSERT_NE (dot, nullptr);
        // One 5 by 5 dot per voice, 22 pixels apart from x = 58.
        EXPECT_EQ (dot->getBounds(), juce::Rectangle<int> (58 + 22 * i, 8, 5, 5));
        EXPECT_TRUE (dot->isVisible());
        EXPECT_FALSE (dot->getWantsKeyboardFocus());
    }

    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (bodyChildren.count ({ 371 + 22 * j, 418, 5, 5 }), 1u);
}

TEST_F (ProductEditorLayout, EveryParameterHasOneReticleAndShadowsLieBehindTheirControls)
{
    auto* reticles = editor->getMidiReticles();
    ASSERT_NE (reticles, nullptr);
    std::map<int, int> perParameter;

    for (auto* r : reticles->getReticles())
        ++perParameter[r->getParameterIndex()];

    // A map size equal to the parameter count, with each count 1, means no parameter lacks a
    // reticle and none has two.
    EXPECT_EQ (perParameter.size(), static_cast<size_t> (P::count));

    for (const auto& [index, count] : perParameter)
        EXPECT_EQ (count, 1) << index;

    // Shadows are plain components of the three shadow sizes; each lies behind every widget of
    // its parent.
    auto* input = editor->getWidgetFactory().findWidget (20001);
    ASSERT_NE (input, nullptr);
    auto* group = input->getParentComponent();
    // firstWidget starts past the last index, so a group without widgets still passes the order
    // check.
    int lastShadow = -1, firstWidget = group->getNumChildComponents(), shadows = 0;

    for (int k = 0; k < group->getNumChildComponents(); ++k)
    {
        auto* child = group->getChildComponent (k);

        // Shadows are recognised by their exact bounds among the non-widget children.
        if (dynamic_cast<Widget*> (child) != nullptr)
            firstWidget = std::min (firstWidget, k);
        else if (child->getBounds() == juce::Rectangle<int> (12, 63, 73, 60) ||
                 child->getBounds() == juce::Rectangle<int> (212, 63, 73, 60) ||
                 child->getBounds() == juce::Rectangle<int> (152, 63, 58, 47))
        {
            lastShadow = k;
            ++shadows;
        }
    }

    EXPECT_EQ (shadows, 3);
    // Children earlier in the list paint beneath later ones, so every shadow index must come
    // before the first widget index.
    EXPECT_LT (lastShadow, firstWidget);
}

TEST_F (ProductEditorLayout, VisibilityFollowsTheParameters)
{
    ViewState state;
    fixture.setChoice (P::visibleVoice, 2);
    state.visibleVoice = 2;
    expectState (state);

    fixture.setChoice (P::tempoSync, 1);
    state.tempoSync = true;
    expectState (state);

    fixture.setChoice (P::voice (2, V::shiftMode), 2);
    // Shift mode 2 marks voice 2 as diatonic; voice 4 gets 1, which the table does not treat as
    // diatonic.
    state.diatonic[2] = true;
    fixture.setChoice (P::voice (4, V::shiftMode), 1);
    expectState (state);

    fixture.setChoice (P::visibleLfo, 1);
    state.visibleLfo = 1;
    fixture.setChoice (P::lfo (1, L::tempoSync), 1);
    state.lfoSync[1] = true;
    expectState (state);

    fixture.setChoice (P::bottomPanel, 1);
    state.tracking = true;
    expectState (state);

    fixture.setChoice (P::voice (2, V::shiftMode), 0);
    state.diatonic[2] = false;
    fixture.setChoice (P::tempoSync, 0);
    state.tempoSync = false;
    fixture.setChoice (P::bottomPanel, 0);
    state.tracking = false;
    fixture.setChoice (P::visibleVoice, 4);
    state.visibleVoice = 4;
    // With voice 4 now visible and its shift mode still at 1, the table expects the plain tune
    // knob on that page.
    expectState (state);
}

TEST_F (ProductEditorLayout, SyncTimeKnobsTakeTheStepsOfTheSnapGrid)
{
    // "1/16" gives 33 grid lines over the two-whole-note range; "Off" has none.
    const int sixteenth = [&] {
        // Looks the choice up by its text; -1 makes the assertion below fail when no "1/16" choice
        // exists.
        for (int c = 0; c < fixture.core->getNumSteps (P::timeSnap); ++c)
            if (fixture.core->getChoiceText (P::timeSnap, c) == "1/16")
                return c;
        return -1;
    }();
    ASSERT_GE (sixteenth, 0);

    fixture.setChoice (P::timeSnap, sixteenth);
    // The sync time knobs change on their own after the parameter changes, so the test polls until
    // knob 0 reports 33 steps before checking all five.
    ASSERT_TRUE (pumpUntil ([&] { return editor->getSyncTimeKnob (0)->getNumSteps() == std::optional<int> (33); }));

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (editor->getSyncTimeKnob (i)->getNumSteps(), std::optional<int> (33));

    fixture.setChoice (P::timeSnap, 0);
    // Choice 0 clears the step count, so the optional has no value.
    ASSERT_TRUE (pumpUntil ([&] { return ! editor->getSyncTimeKnob (4)->getNumSteps().has_value(); }));
}

TEST_F (ProductEditorLayout, DepthKnobsTakeTheColourOfTheirSource)
{
    const int source = P::voice (1, V::tuneModSrc);
    auto* knob = editor->getModDepthKnob (source);
    ASSERT_NE (knob, nullptr);
    // The knob is looked up by its source parameter but is bound to the depth parameter of the
    // same voice.
    EXPECT_EQ (knob->getParameterIndex(), P::voice (1, V::tuneMod));

    const auto otherColour = editor->getModDepthKnob (P::voice (0, V::tuneModSrc))->highlightColour;
    // Each source choice must give the colour modulationSourceColour pins for it: choice 0 is the
    // source's own colour, and choice 1 gives product entry 4.
    const std::pair<int, juce::uint32> cases[] = {
        { 2, 0xffe94441 }, { 0, 0xffa0a0a0 }, { 1, 0xfffa7611 }, { 4, 0xff269d5c }, { 3, 0xffab4bc3 }
    };

    for (const auto& [choice, argb] : cases)
    {
        SCOPED_TRACE (choice);
        fixture.setChoice (source, choice);
        EXPECT_TRUE (pumpUntil ([&] { return knob->highlightColour == juce::Colour (argb); }));
    }

    // Other voices' knobs keep their colours.
    EXPECT_EQ (editor->getModDepthKnob (P::voice (0, V::tuneModSrc))->highlightColour, otherColour);

    // A new editor reads the stored source.
    fixture.setChoice (source, 3);
    // Closing right after the change means the new editor must read the stored choice instead of
    // following a change event.
    fixture.close();
    ASSERT_NE (fixture.open(), nullptr);
    EXPECT_EQ (fixture.editor->getModDepthKnob (source)->highlightColour, juce::Colour (0xffab4bc3));
}

TEST_F (ProductEditorLayout, VoiceDotsFollowTheVoicesOnSwitches)
{
    for (int i = 0; i < 5; ++i)
        fixture.setChoice (P::voice (i, V::on), i % 2);

    ASSERT_TRUE (pumpUntil ([&] {
        for (int i = 0; i < 5; ++i)
            if (editor->getVoiceStateDisplay (i)->isVoiceOn() != (i % 2 == 1))
                return false;
        return true;
    }));

    fixture.setChoice (P::voice (0, V::on), 1);
    ASSERT_TRUE (pumpUntil ([&] { return editor->getVoiceStateDisplay (0)->isVoiceOn(); }));
    // Turning voice 0 on leaves voice 2 off.
    EXPECT_FALSE (editor->getVoiceStateDisplay (2)->isVoiceOn());
}

TEST_F (ProductEditorLayout, FreezingDryKeepsItThroughANewDocument)
{
    auto* freeze = editor->getFreezeButton();
    ASSERT_NE (freeze, nullptr);
    EXPECT_FALSE (freeze->getToggleState());

    const float dryDefault = fixture.core->getDefaultValue (P::dryVolume);
    // The frozen value is kept far from the default: a default of 0.7 gives 0.2, and a default of
    // 0.3 gives 0.9, so a reset that ignored the lock would show.
    const float frozen = dryDefault > 0.5f ? 0.2f : 0.9f;
    fixture.set (P::dryVolume, frozen);

    freeze->setToggleState (true, true);
    // The toggle writes the lock into the parameter manager, which is why it outlives the editor.
    EXPECT_TRUE (fixture.core->getParameterManager().isLocked (P::dryVolume));

    fixture.core->resetToDefaultState();
    // A fixed pump lets the reset reach the parameters before the value is read.
    pump (100);
    EXPECT_FLOAT_EQ (fixture.core->getValue (P::dryVolume), frozen);

    // The lock outlives the editor, and a new editor shows it.
    fixture.close();
    ASSERT_NE (fixture.open(), nullptr);
    ASSERT_NE (fixture.editor->getFreezeButton(), nullptr);
    EXPECT_TRUE (fixture.editor->getFreezeButton()->getToggleState());

    fixture.editor->getFreezeButton()->setToggleState (false, true);
    EXPECT_FALSE (fixture.core->getParameterManager().isLocked (P::dryVolume));
    fixture.core->resetToDefaultState();
    pump (100);
    // With the lock released, the reset restores the default.
    EXPECT_FLOAT_EQ (fixture.core->getValue (P::dryVolume), dryDefault);
}

TEST_F (ProductEditorLayout, ANewDocumentClearsTheClipLampsOfAllFourMeters)
{
    std::vector<WexVUMeter*> meters;

    // Ids 20004 to 20007 must all be VU meters; the assertion stops the test on the first that is
    // not.
    for (int id = 20004; id <= 20007; ++id)
    {
        meters.push_back (dynamic_cast<WexVUMeter*> (editor->getWidgetFactory().findWidget (id)));
        ASSERT_NE (meters.back(), nullptr);
    }

    // Input above full scale clips the input meters; the output follows with enough gain.
    fixture.set (P::outputVolume, 1.0f);
    fixture.set (P::dryVolume, 1.0f);

    for (int block = 0; block < 8; ++block)
        fixture.process (1.5f);

    ASSERT_TRUE (meters[0]->readClip());
    ASSERT_TRUE (meters[1]->readClip());
    // Output clipping depends on gain, so it is only recorded as a property, not asserted.
    const bool outputClipped = meters[2]->readClip() || meters[3]->readClip();

    fixture.core->resetToDefaultState();
    // Every lamp, input and output, must clear after the reset.
    ASSERT_TRUE (pumpUntil ([&] {
        for (auto* m : meters)
            if (m->readClip())
                return false;
        return true;
    }));
    RecordProperty ("outputClipped", outputClipped ? 1 : 0);
}

TEST_F (ProductEditorLayout, GridNodesFollowTheirVoices)
{
    auto* grid = editor->getGrid();
    ASSERT_NE (grid, nullptr);
    // The grid carries the fixed id that expectedIds places at (30, 12).
    EXPECT_EQ (grid->getWidgetId(), 20010);

    // Pan on the horizontal axis.
    fixture.setChoice (P::gridHorizontal, 2);
    fixture.setChoice (P::voice (1, V::on), 1);
    fixture.set (P::voice (1, V::pan), 0.1f);
    ASSERT_TRUE (pumpUntil ([&] { return grid->getNode (1).isVisible(); }));
    // Lets pending updates run before the node's x is taken as the baseline.
    pump (100);
    const int leftX = grid->getNode (1).getX();

    fixture.set (P::voice (1, V::pan), 0.9f);
    // A pan of 0.9 must move the node more than 100 pixels right of where 0.1 put it.
    ASSERT_TRUE (pumpUntil ([&] { return grid->getNode (1).getX() > leftX + 100; }));

    fixture.setChoice (P::voice (1, V::on), 0);
    ASSERT_TRUE (pumpUntil ([&] { return ! grid->getNode (1).isVisible(); }));

    fixture.setChoice (P::voice (1, V::on), 1);
    ASSERT_TRUE (pumpUntil ([&] { return grid->getNode (1).isVisible(); }));
    // A node shown again comes back at the latest pan position, not at the old baseline.
    EXPECT_GT (grid->getNode (1).getX(), leftX + 100);
}

TEST (ProductEditorWithoutMidiLearn, MakesNoReticleAndTheSameWidgets)
{
    // A VST3 wrapper offers no MIDI learn.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto* core = dynamic_cast<PluginCore*> (processor.get());
    ASSERT_NE (core, nullptr);
    ASSERT_FALSE (core->isMidiLearnEnabled());

    // An editor with MIDI learn, opened through the fixture, serves as the reference.
    OpenEditor reference;
    ASSERT_NE (reference.open(), nullptr);
    std::unique_ptr<UIEditor> editor (dynamic_cast<UIEditor*> (core->createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getMidiReticles(), nullptr);
    // std::function lets the lambda call itself to count reticles at any depth.
    std::function<int (juce::Component&)> countReticles = [&] (juce::Component& c) {
        int n = 0;
        for (auto* child : c.getChildren())
            n += (dynamic_cast<MidiReticles::MidiReticle*> (child) != nullptr ? 1 : 0) + countReticles (*child);
        return n;
    };
    EXPECT_EQ (countReticles (*editor), 0);
    EXPECT_EQ (countReticles (*reference.editor), P::count);

    std::multimap<WidgetKey, Widget*> withLearn, without;
    collectWidgets (reference.editor->getProductBody(), withLearn);
    collectWidgets (editor->getProductBody(), without);
    // Both editors must hold the same widgets: equal totals and an equal count under every key.
    EXPECT_EQ (withLearn.size(), without.size());

    for (const auto& [key, widget] : withLearn)
        EXPECT_EQ (without.count (key), withLearn.count (key));

    // Tells the processor its editor is going away before the unique_ptr deletes the editor, which
    // happens before the processor is destroyed.
    core->editorBeingDeleted (editor.get());
}

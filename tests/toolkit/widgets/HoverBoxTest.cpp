/*
 * Tests HoverBox::show, close, frameBounds and placeAbove. A box is built around its content with
 * a one-unit frame, made modal and always on top, and given the keyboard focus; it follows its
 * content's size and, when closed, returns the focus to where it was. The last argument of show
 * chooses between a box that keeps outside clicks and takes every key, and one that closes on an
 * outside click and passes keys on. The handle that show returns turns null once the box is
 * deleted, which the tests use to tell when the modal manager has removed it.
 */
#include "toolkit/widgets/HoverBox.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

using namespace widgettest;

namespace
{
// A plain component of the given size to serve as a box's content.
std::unique_ptr<juce::Component> contentOfSize (int w, int h)
{
    auto c = std::make_unique<juce::Component>();
    c->setSize (w, h);
    return c;
}

// Counts the keys it receives and returns consumes as its result.
struct KeyCatcher : juce::Component
{
    int keys = 0;
    bool consumes = true;
    KeyCatcher() { setWantsKeyboardFocus (true); }
    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return consumes;
    }
};

/** Content holding one focusable field that lets keys pass. */
struct FieldContent : juce::Component
{
    KeyCatcher field;

    FieldContent()
    {
        field.consumes = false;
        field.setBounds (5, 5, 20, 20);
        addAndMakeVisible (field);
        setSize (100, 50);
    }
};
} // namespace

TEST (HoverBox, OpensFramedModalAndFocusedAndFollowsItsContentSize)
{
    TestWindow window (400, 300);
    KeyCatcher before;
    before.setBounds (0, 0, 20, 20);
    window.addAndMakeVisible (before);
    ASSERT_TRUE (focusOn (before));

    // A 7 by 7 anchor at (30, 40); false keeps the box open on outside clicks.
    auto box = HoverBox::show (std::make_unique<FieldContent>(), &window, { 30, 40, 7, 7 }, false);
    ASSERT_NE (box, nullptr);
    auto& field = dynamic_cast<FieldContent*> (box->getContent())->field;
    // The frame adds 1 unit on each side: 100 by 50 content gives a 102 by 52 box at the anchor's
    // origin, with the content at (1, 1).
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (30, 40, 102, 52));
    EXPECT_EQ (box->getContent()->getBounds(), juce::Rectangle<int> (1, 1, 100, 50));
    EXPECT_TRUE (box->isCurrentlyModal (false));
    EXPECT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_TRUE (box->isAlwaysOnTop());
    EXPECT_EQ (pixel (snapshot (*box), 0, 0), juce::Colour (0xff101010));

    // Resizing the content resizes the box around it and keeps its origin.
    box->getContent()->setSize (120, 70);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (30, 40, 122, 72));

    // Open boxes that keep outside clicks take every key and ignore clicks elsewhere.
    EXPECT_TRUE (window.key (juce::KeyPress ('a', {}, 'a')));
    EXPECT_EQ (field.keys, 1);
    EXPECT_EQ (before.keys, 0);
    // A move, press and release far outside the box leave it open.
    window.mouse ({ 390, 290 }, noButtons);
    window.mouse ({ 390, 290 }, leftButton);
    window.mouse ({ 390, 290 }, noButtons);
    pump();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isVisible());

    // Escape closes; the modal manager deletes the box on the next loop pass and the focus returns.
    EXPECT_TRUE (window.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (box->isVisible());
    pump();
    EXPECT_EQ (box, nullptr);
    EXPECT_TRUE (before.hasKeyboardFocus (false));
    window.removeChildComponent (&before);
}

TEST (HoverBox, ABoxThatClosesOnOutsideClicksPassesKeysOn)
{
    TestWindow window (400, 300);
    // true makes the box close on an outside click; such a box passes keys on by returning false.
    auto box = HoverBox::show (contentOfSize (50, 50), &window, { 10, 10, 0, 0 }, true);
    ASSERT_NE (box, nullptr);

    EXPECT_FALSE (box->keyPressed (juce::KeyPress ('a', {}, 'a')));

    window.mouse ({ 300, 200 }, noButtons);
    window.mouse ({ 300, 200 }, leftButton);
    window.mouse ({ 300, 200 }, noButtons);
    pump();
    EXPECT_EQ (box, nullptr);
}

TEST (HoverBox, ClosingAfterThePreviousFocusWasDeletedRestoresNothing)
{
    TestWindow window (400, 300);
    auto before = std::make_unique<KeyCatcher>();
    before->setBounds (0, 0, 20, 20);
    window.addAndMakeVisible (*before);
    ASSERT_TRUE (focusOn (*before));

    auto box = HoverBox::show (contentOfSize (50, 50), &window, { 100, 100, 0, 0 }, true);
    // The previously focused component is deleted while the box is open, so closing has no focus
    // to restore.
    before.reset();
    HoverBox::close (box);
    // Closing an already closed box, or passing nullptr, does nothing.
    HoverBox::close (nullptr);
    pump();
    EXPECT_EQ (box, nullptr);

    // A box without a parent is never made: it would block every window.
    EXPECT_EQ (HoverBox::show (contentOfSize (50, 50), nullptr, { 0, 0, 0, 0 }, true), nullptr);
    // Null content is refused as well, and neither refusal leaves a modal component behind.
    EXPECT_EQ (HoverBox::show (nullptr, &window, { 0, 0, 0, 0 }, true), nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST (HoverBox, AnOpenBoxGoesWithItsParent)
{
    auto parent = std::make_unique<TestWindow> (300, 200);
    auto box = HoverBox::show (contentOfSize (50, 50), parent.get(), { 10, 10, 0, 0 }, false);
    ASSERT_NE (box, nullptr);

    parent.reset();
    // Deleting the parent deletes the box at once; the modal state clears after one loop pass.
    EXPECT_EQ (box, nullptr);
    pump();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST (HoverBox, FrameAndPlacementRules)
{
    // The frame grows the rectangle by 1 on each side. With a negative size the origin still moves
    // out by 1, while width -5 gives 0 and height -1 gives 1.
    EXPECT_EQ (HoverBox::frameBounds ({ 10, 20, 30, 40 }), juce::Rectangle<int> (9, 19, 32, 42));
    EXPECT_EQ (HoverBox::frameBounds ({ 0, 0, -5, -1 }), juce::Rectangle<int> (-1, -1, 0, 1));

    juce::Component parent;
    parent.setSize (400, 300);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> anchor;
        int w, h;
        juce::Rectangle<int> expected;
    };

    // w and h are content sizes, so each box is 2 larger. Above: x = centre 120 − 30 = 90, y = 200
    // − 50 = 150. Below: y = anchor bottom 30. Third: 60 − 100 < 0 and 260 + 100 > 300, so y = 0.
    // The left case clamps −25 to 2; the right case clamps 360 to 400 − 2 − 60 = 338.
    const std::vector<Case> cases {
        { "above and centred on the anchor", { 100, 200, 40, 20 }, 58, 48, { 90, 150, 60, 50 } },
        { "below when there is no room above", { 100, 10, 40, 20 }, 58, 48, { 90, 30, 60, 50 } },
        { "at the top when it fits neither above nor below", { 100, 60, 40, 200 }, 58, 98, { 90, 0, 60, 100 } },
        { "two units from the left edge", { 0, 200, 10, 20 }, 58, 48, { 2, 150, 60, 50 } },
        { "two units from the right edge", { 380, 200, 20, 20 }, 58, 48, { 338, 150, 60, 50 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (HoverBox::placeAbove (parent, c.anchor, c.w, c.h), c.expected);
    }
}

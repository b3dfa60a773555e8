/*
 * Tests that drive each partset browser as a user would, inside a hover box over the editor body,
 * and check what it leaves behind. PartsetHookupTest adds a PartsetOpen widget to the body,
 * focuses it, presses the real Return key, and waits until the browser is in a showing hover box
 * with its tree rows filled. auditionDistinctRows then clicks factory rows so that the parameters
 * change. The tests close the box with Cancel, OK, another browser, the preset manager or the
 * editor closing, and compare the parameter values, undo history, modified flag and the registry's
 * hidden factory partsets with what they were before.
 */
#include "tests/browser/hookup/HookupTestSupport.h"

#include "editor/commands/PartsetOpen.h"
#include "editor/widgets/Widget.h"
#include "storage/partsets/PartsetRegistry.h"
#include "toolkit/widgets/HoverBox.h"

using namespace hookuptest;
using partsettest::allValues;
using partsettest::click;
using partsettest::currentValues;
using partsettest::rowCentre;
using partsettest::sameValues;
using partsettest::valuesOf;
using partsettest::waitForRows;

namespace
{
class PartsetHookupTest : public HookupTest
{
protected:
    void SetUp() override
    {
        HookupTest::SetUp();
        // The OK test stores a hidden factory partset, so each test first clears the hidden list
        // of every kind it opens; otherwise a row left out by an earlier test would shift the rows
        // that factoryValues compares against.
        for (const auto* kind : { "Grain", "Tracking", "Voice" })
            core->getPartsetRegistry().setDeletedFactoryPartsets (kind, {});
    }

    /** A partset open button of the kind on the body, as a product panel has one. */
    PartsetOpen& addOpenButton (int kind)
    {
        // Each button takes a fresh widget id from nextWidgetId, so a test that opens several
        // browsers never adds two widgets with the same id to the body.
        auto* widget =
            editor->createChildWidget (&editor->getBody(), PartsetOpen::typeId, nextWidgetId++, {}, 400, 300);
        auto* button = dynamic_cast<PartsetOpen*> (widget);
        EXPECT_NE (button, nullptr);
        button->setKind (kind);
        button->setSize (24, 24);
        // Raises the button above the body's other children without taking focus; focusForKeys
        // gives it the focus afterwards.
        button->toFront (false);
        return *button;
    }

    /** Opens the kind's browser with the real Return key on a focused open button. */
    PartsetBrowserComponent* openWithKey (int kind)
    {
        auto& button = addOpenButton (kind);
        // The browser counts as open only once it is the hover box's content and the box is also
        // showing; either alone can be true while the box is still being set up.
        const auto opened = [this] { return browser() != nullptr && editor->getHoverBox()->isShowing(); };

        EXPECT_TRUE (focusForKeys (button));
        EXPECT_TRUE (xinput::pressKey (XK_Return));
        pumpUntil (opened);

        auto* b = browser();
        EXPECT_NE (b, nullptr);
        if (b != nullptr)
        {
            // The tree fills its rows asynchronously, and callers click rows straight away, so the
            // helper waits for them here.
            EXPECT_TRUE (waitForRows (b->getTree()));
        }
        return b;
    }

    PartsetBrowserComponent* browser()
    {
        auto* box = editor->getHoverBox();
        // Null both when there is no hover box and when the box holds something other than a
        // partset browser.
        return box != nullptr ? dynamic_cast<PartsetBrowserComponent*> (box->getContent()) : nullptr;
    }

    const PartsetDescriptor& descriptorOf (int kind) { return core->getPartsetRegistry().getDescriptor (kind); }

    /** The values row n (1 the first partset) of the factory list would give. */
    std::vector<float> factoryValues (int kind, int row)
    {
        // Tree rows are counted from 1 and the factory list's children from 0, so row n maps to
        // child n - 1. A missing list or an out-of-range row gives an empty vector.
        const auto list = core->getPartsetRegistry().getFactoryPartsets (descriptorOf (kind).getName());
        const auto* element = list != nullptr ? list->getChildElement (row - 1) : nullptr;
        return element != nullptr ? valuesOf (*element, descriptorOf (kind), reader()) : std::vector<float> {};
    }

    /** Clicks the first rows whose partsets differ from what is there now, up to three. */
    int auditionDistinctRows (PartsetBrowserComponent& b, int kind)
    {
        auto& tree = b.getTree();
        int played = 0;
        // Stops after three clicks or at the last row. For example, if row 1 holds the values
        // already set, rows 2, 3 and 4 are clicked and played is 3.
        for (int row = 1; row <= b.getRootItem().getNumSubItems() && played < 3; ++row)
        {
            const auto expected = factoryValues (kind, row);
            // A row that matches the current values is skipped, because clicking it would change
            // nothing and prove nothing about auditioning.
            if (sameValues (currentValues (descriptorOf (kind), reader()), expected))
                continue;
            click (tree, rowCentre (tree, row));
            EXPECT_TRUE (sameValues (currentValues (descriptorOf (kind), reader()), expected)) << row;
            // Moves the pointer off the tree after each row's check, before the next row is
            // clicked.
            partsettest::moveAway (tree);
            ++played;
        }
        return played;
    }

    bool waitForBoxGone()
    {
        return pumpUntil ([this] { return editor->getHoverBox() == nullptr; });
    }

    int nextWidgetId = 30990;
};
} // namespace

// Checks that the browser starts auditioning, that the box sits on the body at the kind's anchor
// as HoverBox::frameBounds frames it, and that a click outside the box does not close it.
TEST_F (PartsetHookupTest, ReturnOnTheOpenButtonShowsTheBrowserAtTheKindsAnchor)
{
    auto* b = openWithKey (partsettest::grainId);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->getPartsetId(), partsettest::grainId);
    EXPECT_TRUE (document().isAuditioning());

    const auto& descriptor = descriptorOf (partsettest::grainId);
    auto* box = editor->getHoverBox();
    EXPECT_EQ (box->getParentComponent(), &editor->getBody());
    EXPECT_EQ (
        box->getBounds(),
        HoverBox::frameBounds ({ descriptor.getAnchorX(), descriptor.getAnchorY(), b->getWidth(), b->getHeight() }));
    EXPECT_FALSE (box->closesOnOutsideClick);
}

// At least two distinct rows are auditioned, so Cancel has to restore values set over more than
// one step. The modified flag and undo count must also match their earlier state, which shows that
// auditioning left nothing in the history.
TEST_F (PartsetHookupTest, CancelAfterAuditioningGivesTheParametersBack)
{
    const auto kind = partsettest::voice1Id;
    const auto before = allValues (reader());
    const auto modifiedBefore = core->getModifiedFlag()->isModified();
    const auto actionsBefore = core->getUndoHistory()->getNumActions();

    auto* b = openWithKey (kind);
    ASSERT_NE (b, nullptr);
    ASSERT_GE (auditionDistinctRows (*b, kind), 2);
    ASSERT_FALSE (sameValues (allValues (reader()), before));

    click (b->getCancelButton(), b->getCancelButton().getLocalBounds().getCentre());
    ASSERT_TRUE (waitForBoxGone());
    EXPECT_TRUE (sameValues (allValues (reader()), before));
    EXPECT_EQ (core->getModifiedFlag()->isModified(), modifiedBefore);
    EXPECT_EQ (core->getUndoHistory()->getNumActions(), actionsBefore);
}

TEST_F (PartsetHookupTest, OkKeepsTheAuditionAndStoresTheHiddenFactoryPartsets)
{
    const auto kind = partsettest::trackingId;
    const auto kindName = descriptorOf (kind).getName();

    auto* b = openWithKey (kind);
    ASSERT_NE (b, nullptr);
    ASSERT_GE (auditionDistinctRows (*b, kind), 1);
    const auto kept = allValues (reader());

    auto* last =
        dynamic_cast<NodePartsetTreeViewItem*> (b->getRootItem().getSubItem (b->getRootItem().getNumSubItems() - 1));
    ASSERT_NE (last, nullptr);
    const auto hidden = last->getUrl();
    // Hiding is held inside the browser until OK; the registry is still empty at this point.
    b->hide (hidden);
    EXPECT_TRUE (core->getPartsetRegistry().getDeletedFactoryPartsets (kindName).isEmpty()) << "nothing stored yet";

    click (b->getOkButton(), b->getOkButton().getLocalBounds().getCentre());
    ASSERT_TRUE (waitForBoxGone());
    EXPECT_TRUE (sameValues (allValues (reader()), kept));
    // After OK the registry holds exactly the one hidden URL. Reopening the kind leaves that row
    // out, so rowOf gives -1.
    EXPECT_EQ (core->getPartsetRegistry().getDeletedFactoryPartsets (kindName), juce::StringArray { hidden });

    // The next browser of the kind leaves the hidden partset out.
    auto* again = openWithKey (kind);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (partsettest::rowOf (*again, hidden), -1);
}

TEST_F (PartsetHookupTest, CancelStoresNoHiddenFactoryPartsets)
{
    const auto kind = partsettest::grainId;
    auto* b = openWithKey (kind);
    ASSERT_NE (b, nullptr);
    auto* first = dynamic_cast<NodePartsetTreeViewItem*> (b->getRootItem().getSubItem (0));
    ASSERT_NE (first, nullptr);
    // The hide is recorded in the browser only; Cancel must discard it, not store it.
    b->hide (first->getUrl());

    click (b->getCancelButton(), b->getCancelButton().getLocalBounds().getCentre());
    ASSERT_TRUE (waitForBoxGone());
    EXPECT_TRUE (core->getPartsetRegistry().getDeletedFactoryPartsets (descriptorOf (kind).getName()).isEmpty());
}

TEST_F (PartsetHookupTest, AnUnregisteredKindOpensNothing)
{
    const auto before = allValues (reader());
    // An unknown kind id is still reported as handled, while the direct openPartsetBrowser call
    // with -1 returns false. Neither may open a box or a modal component, leave the page, or
    // change any value.
    EXPECT_TRUE (commands().handleCommand (EditorBase::openPartsetCommand, 9999)) << "handled, showing nothing";
    EXPECT_FALSE (editor->openPartsetBrowser (-1));
    pump (50);
    EXPECT_EQ (editor->getHoverBox(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (bodyShown());
    EXPECT_TRUE (sameValues (allValues (reader()), before));
}

TEST_F (PartsetHookupTest, OpeningAnotherBrowserReplacesTheBoxAndClosesThePage)
{
    auto* first = openWithKey (partsettest::grainId);
    ASSERT_NE (first, nullptr);
    juce::Component::SafePointer<HoverBox> firstBox (editor->getHoverBox());

    // A command refused while the box is modal goes to the product instead.
    EXPECT_FALSE (commands().handleCommand (EditorBase::openPartsetCommand, partsettest::trackingId));
    // The command refused while the box is modal must leave the same box in place.
    EXPECT_EQ (firstBox.getComponent(), editor->getHoverBox());

    ASSERT_TRUE (editor->openPartsetBrowser (partsettest::trackingId));
    // SafePointer clears when its component is deleted, so a null here shows that the first box
    // was deleted, not just hidden.
    EXPECT_EQ (firstBox.getComponent(), nullptr) << "the earlier box is deleted";
    ASSERT_NE (browser(), nullptr);
    EXPECT_EQ (browser()->getPartsetId(), partsettest::trackingId);

    // The preset manager takes the partset browser's place: dialogs are dismissed first.
    ASSERT_TRUE (editor->openPresetManager (EditorBrowsers::browsePresets));
    ASSERT_TRUE (waitForBoxGone());
    EXPECT_NE (page(), nullptr);
}

// Each way of closing the box from outside must undo the audition just as Cancel does. Each row
// audits the values and undo count it started with.
TEST_F (PartsetHookupTest, ABoxDeletedFromOutsideUndoesTheAuditionLikeCancel)
{
    enum class Outside
    {
        anotherBrowser,
        presetManager,
        editorClosed
    };
    struct Row
    {
        const char* what;
        Outside closer;
    };
    const Row rows[] = {
        { "another browser opens", Outside::anotherBrowser },
        { "the preset manager opens", Outside::presetManager },
        { "the editor closes", Outside::editorClosed },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // closeEditor clears editor, so the editor-closing row must stay last; any later row would
        // have no editor to open a browser in.
        if (editor == nullptr)
            FAIL() << "the editor closes only in the last row";

        const auto kind = partsettest::voice1Id;
        const auto before = allValues (reader());
        const auto actionsBefore = core->getUndoHistory()->getNumActions();

        auto* b = openWithKey (kind);
        ASSERT_NE (b, nullptr);
        ASSERT_GE (auditionDistinctRows (*b, kind), 1);
        ASSERT_FALSE (sameValues (allValues (reader()), before));

        switch (row.closer)
        {
            case Outside::anotherBrowser:
                ASSERT_TRUE (editor->openPartsetBrowser (partsettest::grainId));
                break;
            case Outside::presetManager:
                ASSERT_TRUE (editor->openPresetManager (EditorBrowsers::browsePresets));
                break;
            case Outside::editorClosed:
                closeEditor();
                break;
        }
        pump (30);
        EXPECT_TRUE (sameValues (allValues (reader()), before));
        EXPECT_EQ (core->getUndoHistory()->getNumActions(), actionsBefore);

        // Between rows the page is closed and menus and modal components are dismissed, so that
        // the next row starts again with the body shown.
        if (editor != nullptr)
        {
            if (auto* p = page())
            {
                p->close (false);
                ASSERT_TRUE (waitForBody());
            }
            juce::PopupMenu::dismissAllActiveMenus();
            dismissModalComponents();
            pump (20);
        }
    }
}

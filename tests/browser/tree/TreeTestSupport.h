#pragma once

#include "browser/tree/PresetTreeViewItem.h"
#include "storage/settings/Settings.h"
#include "tests/browser/manager/ManagerTestSupport.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "toolkit/widgets/WexTreeView.h"

#include <memory>
#include <tuple>
#include <vector>

namespace treetest
{
/** A preset manager page over a real processor and editor frame, with the folder tree in a
    window of its own, a clean user library and a clean trash. */
struct TreeTest : managertest::ManagerTest
{
    void SetUp() override
    {
        managertest::ManagerTest::SetUp();
        dialogtest::RecordingLookAndFeel::install();
        settings().removeValue ("PresetCategories");
        library().deleteRecursively();
        library().createDirectory();
        trashHome().deleteRecursively();
        home().getChildFile (".Trash").deleteRecursively();
    }

    void TearDown() override
    {
        dialogtest::closeEverything();
        treeView.reset();
        rootNode.reset();
        treeWindow.reset();
        managertest::ManagerTest::TearDown();
    }

    static juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }
    static juce::File trashHome() { return home().getChildFile (".local/share/Trash"); }
    juce::File library() { return juce::File (core->getFileSystem().getDataFolder ("Presets")); }

    /** Opens the page in the mode and shows its tree, the root opened as the manager does. */
    PresetTreeViewItem& openTree (int mode = PresetManagerComponent::browseMode, bool hasBank = false)
    {
        auto& p = open (mode);
        treeWindow = std::make_unique<widgettest::TestWindow> (320, 600);
        treeView = std::make_unique<WexTreeView>();
        treeView->setRootItemVisible (false);
        auto* r = new PresetTreeViewItem ("Presets", {}, PresetTreeViewItem::rootKind, &p, editor.get(),
                                          p.getFoundPresets(), &p.getFinder(), &p.getRecentPresets());
        r->setHasBank (hasBank);
        r->setOpen (true);
        treeView->setRootItem (r);
        rootNode.reset (r);
        treeWindow->addAndMakeVisible (*treeView);
        treeView->setBounds (treeWindow->getLocalBounds());
        widgettest::pump (30);
        return *r;
    }

    PresetTreeViewItem& root() { return *rootNode; }

    /** The node reached by names from the root; fails the test when there is none. */
    PresetTreeViewItem* node (const juce::StringArray& names)
    {
        auto* n = rootNode.get();
        for (const auto& name : names)
        {
            n = n != nullptr ? n->findChild (name) : nullptr;
            if (n != nullptr && names.indexOf (name) < names.size() - 1 && ! n->isOpen())
                n->setOpen (true);
        }
        EXPECT_NE (n, nullptr) << names.joinIntoString ("/").toStdString();
        return n;
    }

    static juce::StringArray childNames (juce::TreeViewItem& item)
    {
        juce::StringArray names;
        for (int i = 0; i < item.getNumSubItems(); ++i)
            names.add (dynamic_cast<PresetTreeViewItem*> (item.getSubItem (i))->getName());
        return names;
    }

    /** A real click of the mouse on the node's row, through the tree window's peer. */
    void clickNode (PresetTreeViewItem& item, bool right = false)
    {
        treeView->scrollToKeepItemVisible (&item);
        widgettest::pump (10);
        const auto row = item.getItemPosition (true);
        const auto at =
            treeWindow->getLocalPoint (treeView.get(), juce::Point<int> (row.getX() + 40, row.getCentreY()));
        const auto button = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        treeWindow->mouse (at, {});
        treeWindow->mouse (at, juce::ModifierKeys (button));
        treeWindow->mouse (at, {});
        widgettest::pump (20);
    }

    /** The popup menu on screen, if any. */
    static juce::Component* currentMenu()
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
        {
            auto* c = manager->getModalComponent (i);
            if (dynamic_cast<juce::AlertWindow*> (c) == nullptr && dynamic_cast<WexModalDialogWindow*> (c) == nullptr)
                return c;
        }
        return nullptr;
    }

    /** Right-clicks the node and picks the menu's entry at the index with the arrow keys and
        Return. False when no menu opened, or it closed before the keys. JUCE closes the menus of a
        process whose windows all lack the focus, so the click comes once the tree holds the focus
        with every change of focus the window manager had still to make made. */
    bool chooseFromMenu (PresetTreeViewItem& item, int index)
    {
        if (! focusAndSettle (*treeView))
            return false;

        clickNode (item, true);
        if (! pumpUntil ([] { return currentMenu() != nullptr && currentMenu()->isShowing(); }))
            return false;
        // The pointer leaves the menu, which then highlights nothing: the keys count from the top.
        treeWindow->mouse ({ 2, 2 }, {});
        widgettest::pump (400);

        auto* menu = currentMenu();
        EXPECT_NE (menu, nullptr) << "the menu closed by itself";
        if (menu == nullptr)
            return false;

        for (int i = 0; i <= index; ++i)
            dialogtest::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
        dialogtest::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
        widgettest::pump (50);
        return true;
    }

    /** Types a name into the open name dialog, replacing its text, and presses Return there. */
    void enterName (const juce::String& name)
    {
        auto* dialogWindow = dialogtest::waitForDialog();
        ASSERT_NE (dialogWindow, nullptr);
        auto* dialog = findDialog (*dialogWindow);
        ASSERT_NE (dialog, nullptr);
        auto& field = dialog->getNameField();
        ASSERT_TRUE (dialogtest::waitForFocus (field));
        field.selectAll();
        dialogtest::press (field, juce::KeyPress (juce::KeyPress::deleteKey));
        dialogtest::type (field, name);
        dialogtest::press (field, juce::KeyPress (juce::KeyPress::returnKey));
        widgettest::pump (50);
    }

    static GenericNameDialog* findDialog (juce::Component& c)
    {
        if (auto* d = dynamic_cast<GenericNameDialog*> (&c))
            return d;
        for (auto* child : c.getChildren())
            if (auto* d = findDialog (*child))
                return d;
        return nullptr;
    }

    /** Answers the open question or notice by its key: Return for "Yes"/"OK", Escape for "No". */
    void answer (bool yes)
    {
        auto* alert = dialogtest::waitForAlert();
        ASSERT_NE (alert, nullptr);
        dialogtest::press (*alert, juce::KeyPress (yes ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        widgettest::pump (50);
    }

    std::vector<dialogtest::RecordingLookAndFeel::Alert>& alerts()
    {
        return static_cast<dialogtest::RecordingLookAndFeel&> (juce::LookAndFeel::getDefaultLookAndFeel()).alerts;
    }

    juce::String selectedUrl()
    {
        auto* item = treeView->getSelectedItem (0);
        return item != nullptr ? dynamic_cast<PresetTreeViewItem*> (item)->getUrl() : juce::String();
    }

    std::unique_ptr<widgettest::TestWindow> treeWindow;
    std::unique_ptr<WexTreeView> treeView;
    // The tree view does not own its root: the manager keeps it, so do the tests.
    std::unique_ptr<PresetTreeViewItem> rootNode;
};
} // namespace treetest

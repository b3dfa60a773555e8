#pragma once

#include "browser/partsets/NodePartsetTreeViewItem.h"
#include "browser/partsets/PartsetBrowserComponent.h"
#include "browser/partsets/PartsetTreeView.h"
#include "browser/partsets/RootPartsetTreeViewItem.h"
#include "core/interfaces/PresetLoader.h"
#include "core/params/ParameterReader.h"
#include "core/plugin/PluginCore.h"
#include "core/presets/DocumentState.h"
#include "core/undo/UndoHistory.h"
#include "core/util/ModifiedFlag.h"
#include "storage/library/FileSystem.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/trash/DesktopTrash.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/widgets/HoverBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace partsettest
{
/** The partset ids the product registers: the grain settings, the tracking settings and the
    first two of its five voices, which share the kind "Voice". */
inline constexpr int grainId = 0;
inline constexpr int trackingId = 1;
inline constexpr int voice1Id = 2;
inline constexpr int voice2Id = 3;

/** Opens the browser over the editor's body in a hover box that ignores outside clicks, and
    keeps or reverts the audition when told of the close, as the editor frame does. */
class Hookup : public PartsetBrowserComponent::Listener
{
public:
    Hookup (EditorBase& editorToUse, PluginCore& coreToUse) : editor (editorToUse), core (coreToUse) {}

    ~Hookup() override
    {
        if (auto* b = box.getComponent())
            delete b;
    }

    bool open (int partsetId)
    {
        dismissModalComponents();
        editor.closeOverlay();
        core.getDocumentState().beginAudition();

        auto& registry = core.getPartsetRegistry();

        try
        {
            const auto& descriptor = registry.getDescriptor (partsetId);
            auto made = std::make_unique<PartsetBrowserComponent> (
                descriptor, registry.getDeletedFactoryPartsets (descriptor.getName()),
                registry.getFactoryPartsets (descriptor.getName()), partsetId, static_cast<PresetLoader&> (core),
                core.getFileSystem(), this);
            browser = made.get();

            const auto area = HoverBox::frameBounds (
                { descriptor.getAnchorX(), descriptor.getAnchorY(), made->getWidth(), made->getHeight() });

            if (auto* previous = box.getComponent())
                delete previous;

            box = HoverBox::show (std::move (made), &editor.getBody(), area, false);
            return box != nullptr;
        }
        catch (const std::runtime_error&)
        {
            return false;
        }
    }

    void partsetBrowserClosed (PartsetBrowserComponent* closing, bool accepted) override
    {
        results.push_back (accepted);
        auto& registry = core.getPartsetRegistry();

        if (accepted)
            registry.setDeletedFactoryPartsets (closing->getDescriptor().getName(),
                                                closing->getDeletedFactoryPartsets());
        else
            core.getDocumentState().endAudition();
    }

    /** True once the box has left the screen. */
    bool isBoxGone() const { return box == nullptr || ! box->isVisible(); }

    EditorBase& editor;
    PluginCore& core;
    juce::Component::SafePointer<HoverBox> box;
    PartsetBrowserComponent* browser = nullptr;
    std::vector<bool> results;
};

/** Plays a mouse event through the peer of the component's window, at a point of the
    component. */
inline void mouseEvent (juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods)
{
    auto* top = target.getTopLevelComponent();
    auto* peer = top->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto position = top->getLocalPoint (&target, at);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

/** A press and release of a button at the point, with keyboard modifiers held. */
inline void click (juce::Component& target, juce::Point<int> at, juce::ModifierKeys keys = {},
                   juce::ModifierKeys button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    // JUCE takes the keyboard modifiers of mouse events from its global state, which the peer
    // keeps from real key events.
    juce::ModifierKeys::currentModifiers = keys;
    mouseEvent (target, at, keys);
    mouseEvent (target, at, keys.withFlags (button.getRawFlags()));
    mouseEvent (target, at, keys);
    juce::ModifierKeys::currentModifiers = {};
    pump (5);
}

inline void rightClick (juce::Component& target, juce::Point<int> at)
{
    click (target, at, {}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
}

/** Moves the pointer away, so that the next press is no second click of the last one. */
inline void moveAway (juce::Component& target)
{
    mouseEvent (target, { -200, -200 }, {});
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 20);
}

/** A key press through the peer of the component's window, delivered to the focused component
    (or to the modal component that blocks it). */
inline bool key (juce::Component& anyInWindow, const juce::KeyPress& k)
{
    auto* peer = anyInWindow.getTopLevelComponent()->getPeer();
    if (peer == nullptr)
        return false;
    const auto used = peer->handleKeyPress (k);
    pump (5);
    return used;
}

/** The tree lays its rows out asynchronously; true once every row has its component. */
inline bool waitForRows (PartsetTreeView& tree)
{
    return pumpUntil ([&tree] {
        for (int row = 0; row < tree.getNumRowsInTree(); ++row)
            if (tree.getItemComponent (tree.getItemOnRow (row)) == nullptr)
                return false;
        return tree.getNumRowsInTree() > 0;
    });
}

/** The area of row i alone, in the tree's coordinates (JUCE's item position spans the rows of
    the item's children too). */
inline juce::Rectangle<int> rowArea (PartsetTreeView& tree, int row)
{
    auto* item = tree.getItemOnRow (row);
    if (item == nullptr)
        return {};
    const auto area = item->getItemPosition (true);
    return { 0, area.getY(), tree.getWidth(), item->getItemHeight() };
}

/** The centre of row i of the tree (0 the root, 1 the first partset), in the tree's coordinates. */
inline juce::Point<int> rowCentre (PartsetTreeView& tree, int row)
{
    waitForRows (tree);
    auto* item = tree.getItemOnRow (row);
    if (item == nullptr)
        return { -1, -1 };
    return { tree.getWidth() / 2, rowArea (tree, row).getCentreY() };
}

/** The names of the partset rows in order. */
inline std::vector<std::string> rowNames (PartsetBrowserComponent& browser)
{
    std::vector<std::string> names;
    auto& root = browser.getRootItem();
    for (int i = 0; i < root.getNumSubItems(); ++i)
        if (auto* node = dynamic_cast<NodePartsetTreeViewItem*> (root.getSubItem (i)))
            names.push_back (node->getName().toStdString());
    return names;
}

inline std::vector<std::string> rowUrls (PartsetBrowserComponent& browser)
{
    std::vector<std::string> urls;
    auto& root = browser.getRootItem();
    for (int i = 0; i < root.getNumSubItems(); ++i)
        if (auto* node = dynamic_cast<NodePartsetTreeViewItem*> (root.getSubItem (i)))
            urls.push_back (node->getUrl().toStdString());
    return urls;
}

/** The row number of the partset with the URL, -1 when not shown. */
inline int rowOf (PartsetBrowserComponent& browser, const juce::String& url)
{
    auto& root = browser.getRootItem();
    for (int i = 0; i < root.getNumSubItems(); ++i)
        if (auto* node = dynamic_cast<NodePartsetTreeViewItem*> (root.getSubItem (i)); node && node->getUrl() == url)
            return node->getRowNumberInTree();
    return -1;
}

/** The alert or question on screen, or null. */
inline juce::AlertWindow* currentAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (i)))
            return alert;
    return nullptr;
}

inline juce::AlertWindow* waitForAlert()
{
    juce::AlertWindow* alert = nullptr;
    pumpUntil ([&] { return (alert = currentAlert()) != nullptr && alert->isShowing(); });
    return alert;
}

/** The alert's message; JUCE keeps it only in the window's description, after the title. */
inline juce::String messageOf (const juce::AlertWindow& alert)
{
    return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

/** Clicks the alert's button with the text, with the mouse on the alert's own window, once the
    window manager has activated the alert: it does that some time after the alert shows, once
    for each request JUCE made, and an activation that comes after the answer gives the focus back
    to the closing alert, away from the window the answer gave it to. */
inline bool answer (juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button && button->getButtonText() == text)
        {
            juce::Component::SafePointer<juce::AlertWindow> answered (&alert);
            if (! settleKeyboardFocus (alert) || ! waitUntilClickable (*button))
                return false;
            click (*button, button->getLocalBounds().getCentre());
            return pumpUntil ([answered] { return answered == nullptr || ! answered->isCurrentlyModal(); });
        }
    return false;
}

/** The open popup menu window, or null. */
inline juce::Component* openMenu()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    if (modal == nullptr || dynamic_cast<HoverBox*> (modal) != nullptr || dynamic_cast<juce::AlertWindow*> (modal))
        return nullptr;
    return modal;
}

/** Picks the n-th enabled item (1-based) of the open menu with the arrow keys and Return, typed
    into the menu's own window. */
inline bool chooseMenuItem (int n)
{
    juce::Component* menu = nullptr;
    if (! pumpUntil ([&] { return (menu = openMenu()) != nullptr && menu->isShowing(); }))
        return false;

    for (int i = 0; i < n; ++i)
        key (*menu, juce::KeyPress (juce::KeyPress::downKey));
    key (*menu, juce::KeyPress (juce::KeyPress::returnKey));
    return pumpUntil ([] { return openMenu() == nullptr; });
}

/** The expected normalised value of each of the descriptor's parameters once the partset element
    is applied: its attribute when present, else the parameter's default. */
inline std::vector<float> valuesOf (const juce::XmlElement& partset, const PartsetDescriptor& descriptor,
                                    ParameterReader& reader)
{
    std::vector<float> values;
    const auto* parameters = partset.getChildByName ("Parameters");
    for (int e = 0; e < descriptor.getNumElements(); ++e)
    {
        const auto index = descriptor.parameterIndices[static_cast<size_t> (e)];
        auto name = descriptor.getAttributeName (e);
        if (name.isEmpty())
            name = reader.getName (index);
        values.push_back (parameters != nullptr && parameters->hasAttribute (name)
                              ? static_cast<float> (parameters->getDoubleAttribute (name))
                              : reader.getDefaultValue (index));
    }
    return values;
}

/** The current values of the descriptor's parameters. */
inline std::vector<float> currentValues (const PartsetDescriptor& descriptor, ParameterReader& reader)
{
    std::vector<float> values;
    for (const auto index : descriptor.parameterIndices)
        values.push_back (reader.getValue (index));
    return values;
}

inline ::testing::AssertionResult sameValues (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1e-5f)
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " and " << b[i];
    return ::testing::AssertionSuccess();
}

/** Every parameter's value, to compare whole documents. */
inline std::vector<float> allValues (ParameterReader& reader)
{
    std::vector<float> values;
    for (int i = 0; i < reader.getNumParameters(); ++i)
        values.push_back (reader.getValue (i));
    return values;
}

/**
    A real processor with an editor on screen, the browser's hook-up and an empty partset library
    and trash for the kinds the tests use.
*/
class PartsetBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = editortest::makeProcessor();
        ASSERT_NE (core, nullptr);

        for (const auto* kind : { "Grain", "Tracking", "Voice" })
        {
            core->getPartsetRegistry().setDeletedFactoryPartsets (kind, {});
            const auto folder = userFolder (kind);
            folder.deleteRecursively();
            folder.createDirectory();
        }

        trash::getDesktopTrashFolder().deleteRecursively();

        editor = std::make_unique<editortest::TestEditor> (*core);
        window = std::make_unique<editortest::EditorWindow> (*editor);
        pumpUntil ([this] { return window->isShowing(); });
        hookup = std::make_unique<Hookup> (*editor, *core);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (auto* alert = currentAlert())
            alert->exitModalState (0);
        pump (20);
        hookup.reset();
        pump (20);
        window.reset();
        editor.reset();
        core.reset();
    }

    ParameterReader& reader() { return static_cast<ParameterReader&> (*core); }
    DocumentState& document() { return core->getDocumentState(); }
    bool isModified() { return core->getModifiedFlag()->isModified(); }
    UndoHistory& history() { return *core->getUndoHistory(); }

    juce::File userFolder (const juce::String& kind)
    {
        return filesystem::toFile (core->getFileSystem().getDataFolder ("Partsets")).getChildFile (kind);
    }

    /** Writes a user partset of the kind with the given normalised values, in element order. */
    juce::File writeUserPartset (int partsetId, const juce::String& fileName, const std::vector<float>& values)
    {
        const auto& descriptor = core->getPartsetRegistry().getDescriptor (partsetId);
        auto xml = document().createPartsetXml (descriptor);
        auto* parameters = xml->getChildByName ("Parameters");
        for (int e = 0; e < descriptor.getNumElements() && e < static_cast<int> (values.size()); ++e)
            parameters->setAttribute (descriptor.getAttributeName (e), values[static_cast<size_t> (e)]);
        const auto file = userFolder (descriptor.getName()).getChildFile (fileName);
        EXPECT_TRUE (xml->writeTo (file));
        return file;
    }

    /** Opens the browser for the partset id and waits until its tree has the keyboard focus. */
    PartsetBrowserComponent& open (int partsetId)
    {
        EXPECT_TRUE (hookup->open (partsetId));
        EXPECT_TRUE (pumpUntil ([this] { return hookup->box != nullptr && hookup->box->isShowing(); }));
        EXPECT_TRUE (focus (hookup->browser->getTree()));
        EXPECT_TRUE (waitForRows (hookup->browser->getTree()));
        return *hookup->browser;
    }

    const PartsetDescriptor& descriptorOf (int partsetId)
    {
        return core->getPartsetRegistry().getDescriptor (partsetId);
    }

    const juce::XmlElement& factoryElement (int partsetId, int n)
    {
        const auto list = core->getPartsetRegistry().getFactoryPartsets (descriptorOf (partsetId).getName());
        const auto* element = list != nullptr ? list->getChildElement (n - 1) : nullptr;
        if (element == nullptr)
            throw std::runtime_error ("no such factory partset");
        return *element;
    }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<editortest::TestEditor> editor;
    std::unique_ptr<editortest::EditorWindow> window;
    std::unique_ptr<Hookup> hookup;
};
} // namespace partsettest

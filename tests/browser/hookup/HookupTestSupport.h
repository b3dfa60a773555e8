#pragma once

#include "browser/hookup/EditorBrowsersImpl.h"
#include "browser/manager/PresetManagerComponent.h"
#include "core/presets/MidiPrograms.h"
#include "core/undo/ActionHandler.h"
#include "core/undo/ParamChangeAction.h"
#include "editor/frame/EditorBrowsers.h"
#include "editor/text/ProgramNameComponent.h"
#include "storage/library/LibraryUrl.h"
#include "tests/browser/manager/ManagerTestSupport.h"
#include "tests/browser/partsets/PartsetBrowserTestSupport.h"
#include "tests/editor/commands_frame/XInput.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace hookuptest
{
using KeySym = unsigned long;

using managertest::ProgramLinkPanes;

/** Counts the change notifications of a broadcaster. */
struct ChangeCounter : Broadcaster::Listener
{
    explicit ChangeCounter (Broadcaster& b) : broadcaster (b) { broadcaster.addListener (this); }
    ~ChangeCounter() override { broadcaster.removeListener (this); }
    void changed (Broadcaster*) override { ++count; }
    Broadcaster& broadcaster;
    int count = 0;
};

/**
    A real processor and a real editor frame in a desktop window, with the browsers installed as
    the deliverables install them, and a user library folder of its own.
*/
class HookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widgettest::tolerateForeignWindowErrors();
        ASSERT_EQ (EditorBrowsers::getMaker(), &createEditorBrowsers) << "installed with the editor maker";
        core = editortest::makeProcessor();
        ASSERT_NE (core, nullptr);

        // The tests of one process share the settings: each starts from none of the browser's.
        auto& settings = editortest::settingsOf (*core);
        for (const auto* key : { "Favourites", "DeletedFactoryPresets", "DefaultPreset" })
            settings.removeValue (key);
        settings.setValue (PresetManagerComponent::viewModeKey, 1);

        // The product's editor as the host asks for it, so that the core's commands reach it.
        editorOwner.reset (core->createEditorIfNeeded());
        editor = dynamic_cast<EditorBase*> (editorOwner.get());
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (editor->getBrowsers(), nullptr);
        shown = std::make_unique<ShownWindow> (*editor, editor->getWidth(), editor->getHeight());
        ASSERT_TRUE (focus (*editor));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dismissModalComponents();
        pump (20);
        shown.reset();
        editorOwner.reset();
        core.reset();
        EditorBrowsers::setMaker (&createEditorBrowsers);
    }

    /** Closes the editor as a host does. */
    void closeEditor()
    {
        shown.reset();
        editor = nullptr;
        editorOwner.reset();
    }

    DocumentState& document() { return core->getDocumentState(); }
    ParameterReader& reader() { return static_cast<ParameterReader&> (*core); }
    juce::String shownName() { return editor->getProgramNameField()->getPresetName(); }

    /** The preset manager shown in place of the body, or null. */
    PresetManagerComponent* page()
    {
        const auto& p = editor->getContent().getPage();
        if (p == nullptr || editor->getContent().getShown() != p.get())
            return nullptr;
        return dynamic_cast<PresetManagerComponent*> (p.get());
    }

    bool bodyShown() { return editor->getContent().getShown() == &editor->getBody(); }

    /** Gives target the keyboard focus in the editor's window, for a key pressed on the X server.
        The window manager activates the window when it is focused, and each focus event JUCE
        handles gives the focus to the window itself: the window's focus is settled before the
        target takes it and again after, so that no event is left to take it away before the key
        arrives. False when the target has not kept it. */
    bool focusForKeys (juce::Component& target)
    {
        auto* peer = editor->getPeer();
        if (peer == nullptr || shown == nullptr || ! xinput::focusWindow (peer->getNativeHandle()))
            return false;
        if (! settleKeyboardFocus (shown->window) || ! focus (target))
            return false;
        // The first key event of a newly focused window can be lost on the way: a lone Shift
        // goes first.
        if (! xinput::pressKey (XK_Shift_L))
            return false;
        return settleKeyboardFocus (shown->window) && target.hasKeyboardFocus (true);
    }

    /** Presses a key on the X server with the editor's window focused, as a user would. */
    void pressKey (KeySym key, std::vector<KeySym> modifiers = {})
    {
        ASSERT_TRUE (focusForKeys (*editor));
        ASSERT_TRUE (xinput::pressKey (key, modifiers));
    }

    /** Presses the key and waits for a preset manager page of the mode. */
    PresetManagerComponent* openWithKey (KeySym key, std::vector<KeySym> modifiers, int mode)
    {
        pressKey (key, modifiers);
        pumpUntil ([this] { return page() != nullptr; });

        auto* p = page();
        EXPECT_NE (p, nullptr);
        if (p != nullptr)
        {
            EXPECT_EQ (p->getMode(), mode);
            pump (30);
        }
        return p;
    }

    /** Installs panes with the folder chosen and the page's preset pane inside them. */
    ProgramLinkPanes& installPanes (PresetManagerComponent& p, const juce::String& folder)
    {
        auto owned = std::make_unique<ProgramLinkPanes>();
        auto& panes = *owned;
        panes.folder = folder;
        p.setPanes (std::move (owned));
        panes.area.addAndMakeVisible (p.getFoundPresetsList());
        p.getFoundPresetsList().setBounds (panes.area.getLocalBounds());
        pump (20);
        return panes;
    }

    juce::TableListBox& table (PresetManagerComponent& p)
    {
        auto* t = dynamic_cast<juce::TableListBox*> (p.getFoundPresetsList().getView().getChildComponent (0));
        EXPECT_NE (t, nullptr);
        return *t;
    }

    /** Types the text into the page's search field and presses Return; waits for the finder. */
    void searchFor (PresetManagerComponent& p, const juce::String& text, int expected)
    {
        ASSERT_NE (p.getSearch(), nullptr);
        // Whatever the page searched for on its own comes first.
        pumpUntil ([&p] { return ! p.getFinder().isSearching(); });
        auto& field = p.getSearch()->getEditor();
        ASSERT_TRUE (focus (field));
        field.selectAll();
        for (auto c : text)
            partsettest::key (field, juce::KeyPress (static_cast<int> (c), {}, c));
        partsettest::key (field, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([&p, expected] {
            return ! p.getFinder().isSearching() && p.getFoundPresets().size() == expected;
        })) << "found "
            << p.getFoundPresets().size() << " for " << text;
        pump (30);
    }

    /** Clicks a row of the found list; a selection in browse mode plays the preset. */
    void clickRow (PresetManagerComponent& p, int row)
    {
        auto& t = table (p);
        partsettest::click (t, t.getRowPosition (row, true).getCentre());
    }

    /** The URL of the found preset in the row. */
    juce::String urlOfRow (PresetManagerComponent& p, int row)
    {
        clickRow (p, row);
        auto& view = p.getFoundPresetsList().getView();
        return view.getNumSelected() == 1 ? view.getSelected (0).url : juce::String();
    }

    void clickButton (juce::Button& button) { partsettest::click (button, button.getLocalBounds().getCentre()); }

    /** Waits until the page has gone and the body is back. */
    bool waitForBody()
    {
        return pumpUntil ([this] { return bodyShown(); });
    }

    /** An edit through the undo history, so that the document is modified with one action. */
    void edit (int index, float value)
    {
        auto& changer = static_cast<ParameterChanger&> (*core);
        static_cast<ActionHandler&> (*core).performAction (
            makeParamChangeAction (changer, index, reader().getValue (index), value), false);
    }

    /** The command handler of the core, which passes the editor's commands on to it. */
    UICommandHandler& commands() { return static_cast<UICommandHandler&> (*core); }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<juce::AudioProcessorEditor> editorOwner;
    EditorBase* editor = nullptr;
    std::unique_ptr<ShownWindow> shown;
};
} // namespace hookuptest

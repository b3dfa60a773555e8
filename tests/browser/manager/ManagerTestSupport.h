#pragma once

#include "browser/found/FoundPresetsList.h"
#include "browser/manager/PresetManagerComponent.h"
#include "core/plugin/PluginCore.h"
#include "core/presets/DocumentState.h"
#include "core/undo/UndoHistory.h"
#include "core/util/ModifiedFlag.h"
#include "storage/finder/FindPresets.h"
#include "storage/finder/Presets.h"
#include "storage/library/FileSystem.h"
#include "storage/presets/RecentPresets.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/keyboard/Shortcuts.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace managertest
{
/** A program list of 128 links with a single-row selection, standing in for the page's own. */
class ProgramLinks : public MidiProgramLinks
{
public:
    void setLink (int program, const juce::String& name, const juce::String& url) override
    {
        links.at (static_cast<std::size_t> (program)) = { name, url };
    }
    bool hasLink (int program) const override { return getUrl (program).isNotEmpty(); }
    juce::String getName (int program) const override { return links.at (static_cast<std::size_t> (program)).first; }
    juce::String getUrl (int program) const override { return links.at (static_cast<std::size_t> (program)).second; }
    void clearAll() override { links = {}; }
    int getFirstSelectedRow() const override { return row; }
    void selectOnlyRow (int r) override { row = r; }

    std::array<std::pair<juce::String, juce::String>, 128> links;
    int row = -1;
};

/** Panes with a chosen folder node and a program list, standing in the page's panes slot; a
    test may show the page's preset pane inside their area. */
class ProgramLinkPanes : public PresetManagerPanes
{
public:
    juce::Component& getComponent() override { return area; }
    juce::String getSelectedFolderUrl() const override { return folder; }
    void openStartFolder (const juce::String& url) override { opened = url; }
    void scrollSelectedFolderIntoView() override {}
    void propertiesChanged() override { ++propertyChanges; }
    MidiProgramLinks* getProgramList() override { return &programs; }

    juce::Component area;
    juce::String folder, opened;
    int propertyChanges = 0;
    ProgramLinks programs;
};

/** Loads presets as the editor frame does: only a preset that loaded goes to the recents and
    brings its MIDI program list. */
class EditorHost : public PresetBrowserHost
{
public:
    EditorHost (PluginCore& c, EditorBase& e) : core (c), editor (e) {}

    void loadPreset (const juce::String& url, bool addToRecents) override
    {
        loads.push_back ((addToRecents ? "keep " : "audition ") + url.toStdString());

        if (url.isEmpty())
            return;

        auto& loader = static_cast<PresetLoader&> (core);

        if (loader.loadPreset (url))
        {
            if (addToRecents)
                loader.addRecentPreset (url);

            loader.loadMidiProgramList (url);
        }
    }

    keyboard::Shortcuts& getShortcuts() override { return editor.getShortcuts(); }

    std::vector<std::string> loads;

private:
    PluginCore& core;
    EditorBase& editor;
};

/** Plays the editor frame's part when the page closes: a cancelled browse restores the document
    as it was when the page opened. */
class FrameRole : public PresetManagerComponent::Listener
{
public:
    explicit FrameRole (PluginCore& c) : core (c) {}

    void closed (PresetManagerComponent* page, bool accepted) override
    {
        results.push_back (accepted);
        page->removeListener (this);

        if (! accepted && page->getMode() == PresetManagerComponent::browseMode)
        {
            core.suspendProcessing (true);
            core.getDocumentState().endAudition();
            core.reapplyState();
            core.suspendProcessing (false);
        }
    }

    std::vector<bool> results;

private:
    PluginCore& core;
};

/** What a cancelled audition must give back exactly. */
struct DocumentPicture
{
    juce::String xml, name, path;
    bool modified = false;
    int actions = 0, cursor = 0;
    bool canUndo = false, canRedo = false;

    static DocumentPicture of (PluginCore& core)
    {
        DocumentPicture p;
        auto& document = core.getDocumentState();
        p.xml = document.createPresetXml()->toString();
        p.name = document.getAttributes().getName();
        p.path = document.getAttributes().getPath();
        auto& callback = static_cast<ProcessCoreCallback&> (core);
        p.modified = callback.getModifiedFlag()->isModified();
        auto* undo = callback.getUndoHistory();
        p.actions = undo->getNumActions();
        p.cursor = undo->getCursor();
        p.canUndo = undo->canUndo();
        p.canRedo = undo->canRedo();
        return p;
    }

    bool operator== (const DocumentPicture& o) const
    {
        return xml == o.xml && name == o.name && path == o.path && modified == o.modified && actions == o.actions &&
            cursor == o.cursor && canUndo == o.canUndo && canRedo == o.canRedo;
    }
};

/** Writes user presets into a folder of the user library, each a copy of the current document
    with its own name, author and value of one parameter. */
class Library
{
public:
    explicit Library (PluginCore& c, const juce::String& folderName = "Test")
        : core (c),
          folder (juce::File (core.getFileSystem().getDataFolder ("Presets")).getChildFile (folderName)),
          folderUrl ("[User]/" + folderName)
    {
        folder.createDirectory();
        base = core.getDocumentState().createPresetXml();
    }

    ~Library() { folder.deleteRecursively(); }

    /** The URL of the new preset. The value goes to the first parameter of the element. */
    juce::String add (const juce::String& name, const juce::String& author, double value, bool compact = false)
    {
        juce::XmlElement xml (*base);
        xml.setAttribute ("Name", name);
        xml.setAttribute ("Author", author);

        if (auto* values = xml.getChildByName ("Parameters"))
        {
            if (compact)
            {
                // A preset of few values: the others fall back to their defaults.
                for (int i = values->getNumAttributes(); --i >= 1;)
                    values->removeAttribute (values->getAttributeName (i));
            }

            values->setAttribute (values->getAttributeName (0), value);
        }

        // Names are used as they are: commas stay in the file name.
        const auto file = folder.getChildFile (name + ".xml");
        xml.writeTo (file);
        return folderUrl + "/" + file.getFileName();
    }

    juce::File fileOf (const juce::String& url) const { return juce::File (core.getFileSystem().resolve (url)); }

    PluginCore& core;
    juce::File folder;
    juce::String folderUrl;

private:
    std::shared_ptr<juce::XmlElement> base;
};

/** A real processor with a real editor frame, a window for the page, and the frame's roles. */
struct ManagerTest : ::testing::Test
{
    void SetUp() override
    {
        widgettest::tolerateForeignWindowErrors();
        core = editortest::makeProcessor();
        ASSERT_NE (core, nullptr);
        editor = std::make_unique<editortest::TestEditor> (*core, false);
        host = std::make_unique<EditorHost> (*core, *editor);
        frame = std::make_unique<FrameRole> (*core);
        window = std::make_unique<widgettest::TestWindow> (1000, 640);
        // The tests of one process share the settings: each starts from none of the browser's.
        for (const auto* key : { "Favourites", "DeletedFactoryPresets", "DefaultPreset" })
            settings().removeValue (key);
        settings().setValue (PresetManagerComponent::viewModeKey, 1); // the list, whose rows are easy to find
    }

    void TearDown() override
    {
        page.reset();
        window.reset();
        frame.reset();
        host.reset();
        editor.reset();
        core.reset();
    }

    juce::PropertiesFile& settings() { return editortest::settingsOf (*core); }

    /** Opens the page as the editor frame does: snapshot first, then the page over the window. */
    PresetManagerComponent& open (int mode = PresetManagerComponent::browseMode)
    {
        auto& document = core->getDocumentState();
        document.beginAudition();
        page = std::make_unique<PresetManagerComponent> (host.get(), mode, document, core->getPresetIO(),
                                                         static_cast<PresetLoader&> (*core), core->getFactoryPresets(),
                                                         core->getFileSystem(), document.getAttributes().getPath(),
                                                         &settings(), 250, nullptr, core->getRecentPresets());
        page->addListener (frame.get());
        window->addAndMakeVisible (*page);
        page->setBounds (window->getLocalBounds());
        widgettest::pump (30);
        return *page;
    }

    FoundPresetsList& pane() { return page->getFoundPresetsList(); }
    presetfinder::Presets& found() { return page->getFoundPresets(); }

    juce::TableListBox& table()
    {
        auto* t = dynamic_cast<juce::TableListBox*> (pane().getView().getChildComponent (0));
        EXPECT_NE (t, nullptr);
        return *t;
    }

    /** A click of the real mouse at a point of a component of the window. */
    void click (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        const auto at = window->getLocalPoint (&c, p);
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        window->mouse (at, mods);
        window->mouse (at, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
        window->mouse (at, mods);
        juce::ModifierKeys::currentModifiers = {};
        widgettest::pump (5);
    }

    void clickCentre (juce::Component& c) { click (c, c.getLocalBounds().getCentre()); }

    void clickRow (int row) { click (table(), table().getRowPosition (row, true).getCentre()); }

    void doubleClickRow (int row)
    {
        clickRow (row);
        clickRow (row);
    }

    /** Types into the focused component, one real key press per character. */
    void type (const juce::String& text)
    {
        for (auto c : text)
            window->key (juce::KeyPress (static_cast<int> (c), {}, c));
    }

    /** Types the text into the search field and presses Return there; waits for the finder. */
    void searchFor (const juce::String& text, int expected)
    {
        auto& field = page->getSearch()->getEditor();
        ASSERT_TRUE (widgettest::focusOn (field));
        field.selectAll();
        type (text);
        window->key (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntilFound (expected)) << "found " << found().size() << " for " << text;
    }

    bool pumpUntilFound (int expected, int timeoutMs = waitDeadlineMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

        while (juce::Time::getMillisecondCounter() < end)
        {
            widgettest::pump (5);

            if (! page->getFinder().isSearching() && found().size() == expected)
                return true;
        }

        return false;
    }

    /** The row of the list showing the preset with this name, -1 when none. */
    int rowOf (const juce::String& name)
    {
        auto& view = pane().getView();

        for (int row = 0; row < found().size(); ++row)
        {
            clickRow (row);

            if (view.getNumSelected() == 1 && view.getSelected (0).name == name)
                return row;
        }

        return -1;
    }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<editortest::TestEditor> editor;
    std::unique_ptr<EditorHost> host;
    std::unique_ptr<FrameRole> frame;
    std::unique_ptr<widgettest::TestWindow> window;
    std::unique_ptr<PresetManagerComponent> page;
};
} // namespace managertest

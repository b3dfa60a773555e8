/*
 * Drives the editor's modal dialogs end to end: the partset save dialog and the preferences window
 * with its pages. SetUp builds a processor and a test editor. Each test then opens a dialog
 * through the editor and acts on it as a user would, through clicks sent via the window peer,
 * typed keys and alert buttons, pumping the message loop until the expected effect shows. Alerts
 * are captured by the RecordingLookAndFeel installed in SetUp, so tests read their messages and
 * icons instead of looking at the screen.
 */
#include "core/midi/MidiMappings.h"
#include "core/params/ParameterReader.h"
#include "core/presets/DocumentState.h"
#include "core/util/Broadcaster.h"
#include "editor/dialogs/ModalDialog.h"
#include "editor/dialogs/PartsetSaveDialog.h"
#include "editor/dialogs/PreferencesDialog.h"
#include "storage/library/FileSystem.h"
#include "storage/partsets/PartsetRegistry.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "toolkit/alerts/Alerts.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/theme/FlatDropDown.h"
#include "toolkit/theme/FlatSlider.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/RadioButton.h"
#include "toolkit/widgets/TextRadioButton.h"

using namespace dialogtest;

namespace
{
// Depth first, each child before its own descendants and in child order. So all<T> returns matches
// in that order, and first<T> returns the earliest one in it.
template <typename T>
void collect (juce::Component& root, std::vector<T*>& found)
{
    for (auto* c : root.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (c))
            found.push_back (t);
        collect (*c, found);
    }
}

template <typename T>
std::vector<T*> all (juce::Component& root)
{
    std::vector<T*> found;
    collect (root, found);
    return found;
}

template <typename T>
T* first (juce::Component& root)
{
    auto found = all<T> (root);
    // Null when nothing under root matches.
    return found.empty() ? nullptr : found.front();
}

// Radio buttons in group 23 are taken as the preferences window's tabs and kept in collect's
// order; radio buttons in any other group are left out.
std::vector<brel::RadioButton*> tabsOf (juce::Component& root)
{
    std::vector<brel::RadioButton*> tabs;
    for (auto* b : all<brel::RadioButton> (root))
        if (b->getGroupId() == 23)
            tabs.push_back (b);
    return tabs;
}

// Returns the first button whose text matches exactly, or null.
juce::TextButton* buttonNamed (juce::Component& root, const juce::String& text)
{
    for (auto* b : all<juce::TextButton> (root))
        if (b->getButtonText() == text)
            return b;
    return nullptr;
}

/** Moves the pointer to a point of the window and clicks there with the left button, through the
    window's peer as the window system delivers it. */
void mouseClick (juce::Component& window, juce::Point<int> position)
{
    auto* peer = window.getPeer();
    // ASSERT in a void helper returns only from the helper; the calling test carries on.
    ASSERT_NE (peer, nullptr);
    const auto at = position.toFloat();
    const auto send = [&] (juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    // A plain move first brings the pointer to the position; the press and release at the same
    // point then make one click.
    send ({});
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});
    // Lets the click's handlers and any asynchronous follow-up run before the caller checks.
    pump (50);
}

/** Clicks the centre of a component through the dialog window, scaled as the window shows it. */
void clickCentre (WexModalDialogWindow& window, juce::Component& c)
{
    // getLocalPoint maps the component's centre into window coordinates through any scaling
    // between them, so the click lands where the component is shown.
    mouseClick (window, window.getLocalPoint (&c, c.getLocalBounds().getCentre()));
}

void answer (const juce::String& button)
{
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    auto* b = buttonNamed (*alert, button);
    ASSERT_NE (b, nullptr);
    // The next alert may be made at the same address, so the closing is told by the pointer.
    juce::Component::SafePointer<juce::AlertWindow> closing (alert);
    b->triggerClick();
    // Waits until the alert is either deleted or no longer modal, whichever its dismissal does.
    pumpUntil ([&] { return closing == nullptr || ! closing->isCurrentlyModal(); });
}

/** Counts the change notifications of a broadcaster. */
struct ChangeCounter : Broadcaster::Listener
{
    void changed (Broadcaster*) override { ++count; }
    int count = 0;
};

class PrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = editortest::makeProcessor (false);
        ASSERT_NE (core, nullptr);
        editor = std::make_unique<editortest::TestEditor> (*core);
        // Sets a known scale, so later checks of getUiScale start from 1.
        editor->setUiScale (1.0);
        // Every alert the tests read comes from this recorder's alerts list, newest last.
        recording = &RecordingLookAndFeel::install();
    }

    void TearDown() override
    {
        // Open dialogs and alerts are closed while the editor they belong to still exists; then
        // the window, editor and processor are released in that order.
        closeEverything();
        window.reset();
        editor.reset();
        core.reset();
    }

    RecordingLookAndFeel& look() { return *recording; }
    RecordingLookAndFeel* recording = nullptr;

    // Also waits for keyboard focus, so keys sent right after reach the dialog. Returns null when
    // no dialog appears.
    WexModalDialogWindow* openPreferences (const juce::String& page)
    {
        showPreferences (*editor, page);
        auto* w = waitForDialog();
        if (w != nullptr)
            pumpUntil ([w] { return w->hasKeyboardFocus (true); });
        return w;
    }

    juce::File partsetFolder (const juce::String& kind)
    {
        // Partsets of a kind are stored in a subfolder named after the kind, such as "Voice",
        // under the data folder's Partsets folder.
        return juce::File (core->getFileSystem().getDataFolder ("Partsets")).getChildFile (kind);
    }

    // The name field must have focus before typing; Return then submits the name.
    void typeName (WexModalDialogWindow& w, const juce::String& name)
    {
        auto* dialog = first<GenericNameDialog> (w);
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (waitForFocus (dialog->getNameField()));
        type (w, name);
        press (w, juce::KeyPress (juce::KeyPress::returnKey));
    }

    // Members are destroyed in reverse order, window then editor then core, which is also the
    // order TearDown resets them.
    std::unique_ptr<PluginCore> core;
    std::unique_ptr<editortest::TestEditor> editor;
    std::unique_ptr<editortest::EditorWindow> window;
};
} // namespace

TEST_F (PrefsTest, AnotherInstancesStateAndCloseLeaveThisPartsetNameBoxAndItsText)
{
    // A second instance of the plug-in in the same host, with the partset name box open and a
    // name half typed in it.
    auto otherCore = editortest::makeProcessor (false);
    ASSERT_NE (otherCore, nullptr);
    auto other = std::make_unique<editortest::TestEditor> (*otherCore);
    // Kind 2 is the "Voice" partset, so this opens the save dialog from the second editor.
    savePartset (*other, 2);
    // The SafePointer turns null if the box is deleted, which is what each later check looks for.
    juce::Component::SafePointer<WexModalDialogWindow> box (waitForDialog());
    ASSERT_NE (box, nullptr);
    auto* dialog = first<GenericNameDialog> (*box);
    ASSERT_NE (dialog, nullptr);
    dialog->getNameField().setText ("Half typ");

    // The host sets the first instance's own state block, then closes its editor.
    juce::MemoryBlock state;
    core->getStateInformation (state);
    // Feeding the first instance its own state, as a host does, must not reach the other
    // instance's open dialog.
    core->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    pump (200);
    ASSERT_NE (box, nullptr) << "after the other instance's state";
    EXPECT_TRUE (box->isCurrentlyModal());

    editor.reset();
    pump (200);
    ASSERT_NE (box, nullptr) << "after the other instance's editor closed";
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_EQ (dialog->getNameField().getText(), "Half typ");

    // Deleting the box's own editor must take the box down at once, with no pump in between.
    other.reset();
    EXPECT_EQ (box, nullptr) << "the box goes with its own editor";
}

TEST_F (PrefsTest, PartsetSaveWritesAFileTheRegistryReadsBack)
{
    const auto& descriptor = core->getPartsetRegistry().getDescriptor (2);
    ASSERT_EQ (descriptor.getName(), "Voice");

    savePartset (*editor, 2);
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "Save Partial Preset");
    auto* dialog = first<GenericNameDialog> (*w);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getCaption(), "Name:");
    EXPECT_TRUE (dialog->getNameField().getText().isEmpty());
    // Leading and trailing spaces are trimmed, so both the file name and the Name attribute come
    // out as "Bright".
    typeName (*w, "  Bright ");
    ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));

    const auto file = partsetFolder ("Voice").getChildFile ("Bright.xml");
    // The write may finish after the dialog closes, so the test waits for the file.
    pumpUntil ([&] { return file.existsAsFile(); });
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName() << " alerts " << look().alerts.size()
                                      << (look().alerts.empty() ? juce::String() : look().alerts.back().message);
    // The .tmp sibling is where the new file is written first, and it must be gone after a
    // successful save.
    EXPECT_FALSE (file.getSiblingFile ("Bright.xml.tmp").exists());
    auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Partset");
    EXPECT_EQ (xml->getStringAttribute ("Name"), "Bright");
    EXPECT_TRUE (xml->hasAttribute ("Version"));
    auto* values = xml->getChildByName ("Parameters");
    ASSERT_NE (values, nullptr);
    // One attribute per parameter of the kind.
    EXPECT_EQ (values->getNumAttributes(), descriptor.getNumElements());

    // The saved values load back and set the kind's parameters to what they were.
    auto& reader = static_cast<ParameterReader&> (*core);
    std::vector<float> before;
    for (auto index : descriptor.parameterIndices)
        before.push_back (reader.getValue (index));
    EXPECT_NO_THROW (core->getDocumentState().loadPartset (*xml, core->getPartsetRegistry().getDescriptor (3)));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_FLOAT_EQ (reader.getValue (descriptor.parameterIndices[i]), before[i]);
    // Any alert raised during the save fails the test with its message.
    for (auto& a : look().alerts)
        ADD_FAILURE() << a.message;
}

TEST_F (PrefsTest, PartsetNamesAreCheckedAndAReplaceIsAskedOnce)
{
    const auto folder = partsetFolder ("Grain");
    const auto existing = folder.getChildFile ("Old.xml");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    // The kind at position 0 of the registry is "Grain"; its id opens the dialog.
    const int grainId = core->getPartsetRegistry().getDescriptorAt (0).id;

    savePartset (*editor, grainId);
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);

    struct Case
    {
        juce::String typed, message;
    };
    // Each bad name shows a warning and keeps the dialog open; three spaces trim to nothing and
    // count as no name.
    for (const auto& c : { Case { "a/b", "This name cannot be used because it contains invalid letters." },
                           Case { "a\\b", "This name cannot be used because it contains invalid letters." },
                           Case { "   ", "Please specify a name for this partset." } })
    {
        SCOPED_TRACE (c.typed);
        auto* dialog = first<GenericNameDialog> (*w);
        // Cleared first, because the field may still hold the previous case's text.
        dialog->getNameField().clear();
        typeName (*w, c.typed);
        // answer dismisses the warning with its OK button.
        answer ("OK");
        ASSERT_FALSE (look().alerts.empty());
        EXPECT_EQ (look().alerts.back().message, c.message);
        EXPECT_EQ (look().alerts.back().icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (currentDialog(), w);
    }
    // The folder holds only Old.xml, so no rejected name wrote anything.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // "No" keeps the dialog and the file, "Yes" replaces it.
    first<GenericNameDialog> (*w)->getNameField().clear();
    typeName (*w, "Old");
    answer ("No");
    ASSERT_FALSE (look().alerts.empty());
    EXPECT_EQ (look().alerts.back().message, "A partset with that name already exists. Do you want to replace it?");
    EXPECT_EQ (currentDialog(), w);
    EXPECT_EQ (existing.loadFileAsString(), "old");
    // The count is kept so the second attempt can be shown to ask exactly one question.
    const auto asked = look().alerts.size();
    ASSERT_TRUE (waitForFocus (first<GenericNameDialog> (*w)->getNameField()));
    // The field still holds "Old" after No, so Return submits the same name again.
    press (*w, juce::KeyPress (juce::KeyPress::returnKey));
    answer ("Yes");
    EXPECT_EQ (look().alerts.size(), asked + 1);
    ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
    auto xml = juce::XmlDocument::parse (existing);
    ASSERT_NE (xml, nullptr);
    // The plain text is replaced by a real partset whose Name is "Old".
    EXPECT_EQ (xml->getStringAttribute ("Name"), "Old");
}

TEST_F (PrefsTest, AFailedPartsetSaveKeepsTheOldFileAndSaysSo)
{
    const auto folder = partsetFolder ("Voice");
    const auto existing = folder.getChildFile ("Keep.xml");
    ASSERT_TRUE (existing.replaceWithText ("old contents"));
    // A folder where the new file would be written first cannot be opened as a file.
    const auto blocker = folder.getChildFile ("Keep.xml.tmp");
    ASSERT_TRUE (blocker.createDirectory());
    ASSERT_TRUE (blocker.getChildFile ("inside").replaceWithText ("x"));

    savePartset (*editor, 2);
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    typeName (*w, "Keep");
    // Keep.xml exists, so the replace question comes first; Yes lets the write be tried and fail.
    answer ("Yes");
    // Searches every recorded alert for the cannot-write message and requires that it carries a
    // warning icon.
    const auto reported = [this] {
        for (auto& a : look().alerts)
            if (a.message == PartsetNameDialogClosedCallback::cannotWriteMessage)
                return a.icon == juce::MessageBoxIconType::WarningIcon;
        return false;
    };
    EXPECT_TRUE (pumpUntil (reported));
    // The write failed before anything replaced the old file, so its text is unchanged.
    EXPECT_EQ (existing.loadFileAsString(), "old contents");
}

TEST_F (PrefsTest, TheSaveCallbackRefusesNamesThatAreNoFileNames)
{
    const auto folder = partsetFolder ("Voice");
    const auto& descriptor = core->getPartsetRegistry().getDescriptor (2);
    const int filesBefore = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    for (const juce::String name : { "../Escaped", "", "sub/Name" })
    {
        SCOPED_TRACE (name);
        // The dialog is built directly with the name as its text and no parent, so the callback
        // can be called without any window.
        GenericNameDialog dialog (name, nullptr, "Name:");
        PartsetNameDialogClosedCallback callback (dialog, folder.getFullPathName(), descriptor,
                                                  core->getDocumentState());
        // Confirming throws runtime_error for each of these: a name leading out of the folder, an
        // empty name, and a name containing a separator.
        EXPECT_THROW (callback.finished (true), std::runtime_error);
        // Cancelling does nothing with the name, so it never throws.
        EXPECT_NO_THROW (callback.finished (false));
    }
    // Escaped.xml beside the Voice folder would mean "../" had led out of it.
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("Escaped.xml").exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), filesBefore);

    // An unknown kind opens nothing.
    savePartset (*editor, 999);
    pump (100);
    EXPECT_EQ (currentDialog(), nullptr);
}

TEST_F (PrefsTest, PreferencesOpenOnTheNamedPageWithTabsInAColumn)
{
    auto* w = openPreferences ("Devices");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "Preferences");
    EXPECT_EQ (w->getCallback(), nullptr);
    auto* content = w->getContentComponent();
    EXPECT_EQ (content->getWidth(), 600);
    EXPECT_EQ (content->getHeight(), 640);
    auto tabs = tabsOf (*w);
    // Four tabs when MIDI mappings exist, three otherwise. The tests below use index 0 for
    // Appearance, 1 for Key Bindings, 2 for Author and 3 for MIDI Learn.
    ASSERT_EQ (tabs.size(), core->getMidiMappings() != nullptr ? 4u : 3u);
    for (size_t i = 0; i < tabs.size(); ++i)
    {
        // Tabs stack down the left edge, each 120 wide and 28 high, from y = 4, so tab 2 starts at
        // y = 60. Only the first is selected.
        EXPECT_EQ (tabs[i]->getBounds(), juce::Rectangle<int> (0, 4 + 28 * static_cast<int> (i), 120, 28));
        EXPECT_EQ (tabs[i]->isSelected(), i == 0);
    }
    // No "Devices" page in the plug-in: the first page, "Appearance", is shown.
    EXPECT_NE (first<theme::FlatSlider> (*w), nullptr);

    // A click on the third tab shows the key bindings.
    clickCentre (*w, *tabs[1]);
    // The Key Bindings page is recognised by its reset button, and the Appearance page's slider
    // must be gone.
    ASSERT_TRUE (pumpUntil ([&] { return buttonNamed (*w, "Set All to Default") != nullptr; }));
    EXPECT_TRUE (tabs[1]->isSelected());
    EXPECT_EQ (first<theme::FlatSlider> (*w), nullptr);
    EXPECT_NE (buttonNamed (*w, "Set Selected to Default"), nullptr);
    // Escape closes the preferences window.
    press (*w, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
}

TEST_F (PrefsTest, AuthorPageStoresTheTypedNameInTheSettings)
{
    auto& settings = editortest::settingsOf (*core);
    // The empty string checks that clearing the name stores an empty value rather than keeping the
    // previous one.
    for (const juce::String typed : { "Ada Lovelace", "" })
    {
        SCOPED_TRACE (typed);
        auto* w = openPreferences ("Author");
        ASSERT_NE (w, nullptr);
        auto* field = first<juce::TextEditor> (*w);
        ASSERT_NE (field, nullptr);
        clickCentre (*w, *field);
        ASSERT_TRUE (waitForFocus (*field));
        press (*w, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        // Ctrl+A then Delete empties the field, whatever the previous round stored in it.
        press (*w, juce::KeyPress (juce::KeyPress::deleteKey));
        type (*w, typed);
        EXPECT_EQ (field->getText(), typed);
        w->closeButtonPressed();
        ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
        pumpUntil ([&] { return settings.getValue ("Author", "<none>") == typed; });
        EXPECT_EQ (settings.getValue ("Author", "<none>"), typed);
        // Writes the settings file, so its text can be checked for the key and the value.
        ASSERT_TRUE (settings.saveIfNeeded());
        const auto stored = settings.getFile().loadFileAsString();
        EXPECT_TRUE (stored.contains ("Author")) << stored;
        EXPECT_TRUE (stored.contains (typed)) << stored;
    }

    // A value set directly in the settings shows in the field when the page opens.
    settings.setValue ("Author", "Grace");
    auto* w = openPreferences ("Author");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (first<juce::TextEditor> (*w)->getText(), "Grace");
}

TEST_F (PrefsTest, MidiLearnModeAppliesWhenThePageGoes)
{
    auto* mappings = core->getMidiMappings();
    if (mappings == nullptr)
        GTEST_SKIP() << "no MIDI learn in this processor";
    // Starts from omni, so the Omni button is the one selected on opening.
    mappings->setPerChannel (false);
    auto* w = openPreferences ("MIDI Learn");
    ASSERT_NE (w, nullptr);
    auto buttons = all<brel::TextRadioButton> (*w);
    ASSERT_EQ (buttons.size(), 2u);
    EXPECT_EQ (buttons[0]->getText(), "Omni");
    EXPECT_EQ (buttons[1]->getText(), "Per-channel");
    EXPECT_TRUE (buttons[0]->isSelected());
    clickCentre (*w, *buttons[1]);
    EXPECT_TRUE (buttons[1]->isSelected());
    // Selecting Per-channel leaves the mappings unchanged while the page stays open.
    EXPECT_FALSE (mappings->isPerChannel());
    // Leaving the page for the Author tab applies the choice.
    clickCentre (*w, *tabsOf (*w)[2]);
    EXPECT_TRUE (mappings->isPerChannel());
    // Coming back to the page, which is built anew, shows the applied choice selected.
    clickCentre (*w, *tabsOf (*w)[3]);
    buttons = all<brel::TextRadioButton> (*w);
    ASSERT_EQ (buttons.size(), 2u);
    EXPECT_TRUE (buttons[1]->isSelected());
    clickCentre (*w, *buttons[0]);
    EXPECT_TRUE (buttons[0]->isSelected());
    w->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
    // Closing the window applies the page's pending choice, back to omni; the test waits for it.
    EXPECT_TRUE (pumpUntil ([mappings] { return ! mappings->isPerChannel(); }));
}

TEST_F (PrefsTest, AppearanceScalesOnLeavingThePageAndSwitchesTheRendererAtOnce)
{
    // Puts the editor in a window and waits for its peer before changing the scale or the
    // renderer.
    window = std::make_unique<editortest::EditorWindow> (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return editor->getPeer() != nullptr; }));
    editor->setUiScale (1.0);
    ASSERT_DOUBLE_EQ (editor->getUiScale(), 1.0);

    // Untouched, the scale stays.
    auto* w = openPreferences ("Appearance");
    ASSERT_NE (w, nullptr);
    // Leaving the page with the slider untouched must not rescale.
    clickCentre (*w, *tabsOf (*w)[2]);
    EXPECT_DOUBLE_EQ (editor->getUiScale(), 1.0);
    w->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));

    w = openPreferences ("Appearance");
    ASSERT_NE (w, nullptr);
    auto* slider = first<theme::FlatSlider> (*w);
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getValueText(), "100%");
    // A click toward the right end of the track drags the value up; the editor keeps its scale
    // until the page goes.
    mouseClick (*w, w->getLocalPoint (slider, juce::Point<int> (slider->getWidth() * 3 / 5, slider->getHeight() / 2)));
    // The chosen value is read back from the slider, so the test does not depend on the slider's
    // range.
    const double chosen = slider->getValue();
    EXPECT_GT (chosen, 1.0);
    EXPECT_DOUBLE_EQ (editor->getUiScale(), 1.0);

    auto* engines = first<theme::FlatDropDown> (*w);
    ASSERT_NE (engines, nullptr);
    const auto names = editor->getRenderingEngines();
    const int gl = names.indexOf (EditorBase::openGLRendererName);
    ASSERT_GE (gl, 0);
    EXPECT_EQ (engines->getSelectedId(), editor->getCurrentRenderingEngine());
    engines->setSelectedId (gl, true);
    // The renderer changes at once while the scale stays pending.
    EXPECT_EQ (editor->getCurrentRenderingEngine(), gl);
    EXPECT_DOUBLE_EQ (editor->getUiScale(), 1.0);

    // Leaving the page applies the pending scale.
    clickCentre (*w, *tabsOf (*w)[2]);
    EXPECT_NEAR (editor->getUiScale(), chosen, 1e-9);
    engines = nullptr;
    w->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
    editor->setRenderingEngine (0);
}

TEST_F (PrefsTest, KeyBindingsResetToTheDefaultsAndNotifyOnce)
{
    auto& shortcuts = editor->getShortcuts();
    juce::String id;
    // Both loops stop as soon as an editable command is found.
    for (int c = 0; c < shortcuts.getNumCategories() && id.isEmpty(); ++c)
        for (int i = 0; i < shortcuts.getNumCommands (c) && id.isEmpty(); ++i)
            if (shortcuts.isEditable (shortcuts.getCommandId (c, i)))
                id = shortcuts.getCommandId (c, i);
    ASSERT_TRUE (id.isNotEmpty());
    const juce::KeyPress extra ('j', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0);
    // Ctrl+Alt+J is added on top of the command's keys, so a reset to the defaults must remove it.
    shortcuts.addKey (id, extra);
    const int withExtra = shortcuts.getNumKeys (id);
    ChangeCounter counter;
    shortcuts.addListener (&counter);

    auto* w = openPreferences ("Key Bindings");
    ASSERT_NE (w, nullptr);
    auto* selected = buttonNamed (*w, "Set Selected to Default");
    ASSERT_NE (selected, nullptr);
    // The button sits 144 from the left and 32 above the bottom of the 640-high content.
    EXPECT_EQ (selected->getBounds(), juce::Rectangle<int> (144, 640 - 32, 148, 24));
    // Nothing selected: only the notification.
    clickCentre (*w, *selected);
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (shortcuts.getNumKeys (id), withExtra);

    auto* all = buttonNamed (*w, "Set All to Default");
    ASSERT_NE (all, nullptr);
    clickCentre (*w, *all);
    EXPECT_EQ (counter.count, 2);
    // Set All restores the default number of keys, drops the extra key and sends exactly one more
    // notification.
    EXPECT_EQ (shortcuts.getNumKeys (id), shortcuts.getDefaultKeys (id).size());
    EXPECT_FALSE (shortcuts.matches (id, extra));
    // Removed before the test returns, so shortcuts never calls a counter that no longer exists.
    shortcuts.removeListener (&counter);
    press (*w, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
}

TEST_F (PrefsTest, MagnificationShowsAndReadsPercentages)
{
    auto* w = openPreferences ("Appearance");
    ASSERT_NE (w, nullptr);
    auto* slider = first<theme::FlatSlider> (*w);
    ASSERT_NE (slider, nullptr);
    struct Case
    {
        double value;
        const char* text;
    };
    // 1.0 shows as "100%": the value times 100 with a percent sign and no decimals for these
    // values.
    for (const auto& c : { Case { 1.5, "150%" }, Case { 0.5, "50%" }, Case { 2.0, "200%" }, Case { 1.2, "120%" } })
    {
        slider->setValue (c.value, false);
        EXPECT_EQ (slider->getValueText(), c.text) << c.value;
    }
    // Typed values go through the same converter; none of this rescales the editor.
    EXPECT_DOUBLE_EQ (editor->getUiScale(), 1.0);
    w->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
    // The extra pump catches any rescale that arrives asynchronously after the window closes.
    pump (100);
    EXPECT_DOUBLE_EQ (editor->getUiScale(), 1.0);
}

TEST_F (PrefsTest, CancellingThePartsetSaveWritesNothing)
{
    const auto folder = partsetFolder ("Voice");
    const int filesBefore = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    savePartset (*editor, 2);
    auto* w = waitForDialog();
    ASSERT_NE (w, nullptr);
    auto* dialog = first<GenericNameDialog> (*w);
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (waitForFocus (dialog->getNameField()));
    type (*w, "Never");
    // Escape cancels even with a name typed, so no file and no alert may follow.
    press (*w, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([] { return currentDialog() == nullptr; }));
    pump (200);
    EXPECT_FALSE (folder.getChildFile ("Never.xml").exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), filesBefore);
    EXPECT_TRUE (look().alerts.empty());
}

TEST_F (PrefsTest, TheSelectedTabIsMarkedAndDrawnInTheLeadColour)
{
    auto* w = openPreferences ("Author");
    ASSERT_NE (w, nullptr);
    auto tabs = tabsOf (*w);
    ASSERT_GE (tabs.size(), 3u);
    // Opened on the Author page, the third tab is the selected one.
    EXPECT_TRUE (tabs[2]->isSelected());
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        auto& tab = *tabs[i];
        // Only the tab's own paint is drawn, without its children or parent.
        const auto image = render (tab.getWidth(), tab.getHeight(), [&] (juce::Graphics& g) { tab.paint (g); });
        // A bar 3 wide down the left, inset 4 from top and bottom, must be filled wholly in theme
        // colour 4 when the tab is selected, and not at all otherwise.
        const juce::Rectangle<int> bar (0, 4, 3, tab.getHeight() - 8);
        const int marked = countPixels (image, theme::colour (4), bar);
        if (tab.isSelected())
            EXPECT_EQ (marked, bar.getWidth() * bar.getHeight());
        else
            EXPECT_EQ (marked, 0);
        // The name is drawn right-aligned: ink near the right edge, none just right of the bar.
        const juce::Colour background (0xff00ff00);
        // Ink is any pixel that is neither background nor bar colour.
        const auto inkIn = [&] (juce::Rectangle<int> area) {
            return area.getWidth() * area.getHeight() - countPixels (image, background, area) -
                countPixels (image, theme::colour (4), area);
        };
        EXPECT_GT (inkIn ({ tab.getWidth() - 20, 0, 20, tab.getHeight() }), 0);
        EXPECT_EQ (inkIn ({ 3, 0, 12, tab.getHeight() }), 0);
        // The label uses theme colour 5 on the selected tab and 7 on the others.
        EXPECT_GT (countPixels (image, theme::colour (tab.isSelected() ? 5u : 7u), image.getBounds()), 0);
    }
}

TEST_F (PrefsTest, ClosingTheEditorTakesItsWindowsDownAtOnce)
{
    // A magnification chosen but not yet applied, with an alert above the dialog.
    auto* w = openPreferences ("Appearance");
    ASSERT_NE (w, nullptr);
    auto* slider = first<theme::FlatSlider> (*w);
    ASSERT_NE (slider, nullptr);
    mouseClick (*w, w->getLocalPoint (slider, juce::Point<int> (slider->getWidth() * 3 / 5, slider->getHeight() / 2)));
    const double chosen = slider->getValue();
    ASSERT_GT (chosen, 1.0);
    showAlert (juce::MessageBoxIconType::WarningIcon, "Something to read", nullptr, nullptr);
    ASSERT_NE (waitForAlert(), nullptr);

    // Counts dialog and alert windows on the desktop; 2 means the preferences window and the alert
    // above it.
    const auto windowsLeft = [] {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<WexModalDialogWindow*> (desktop.getComponent (i)) != nullptr ||
                dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
                ++count;
        return count;
    };
    ASSERT_EQ (windowsLeft(), 2);

    // Gone with the editor, before any message runs: nothing of theirs may paint or apply
    // itself to an editor that has gone.
    editor.reset();
    // Checked before any pump, so destroying the editor must delete both windows synchronously.
    EXPECT_EQ (windowsLeft(), 0);
    EXPECT_EQ (currentDialog(), nullptr);
    // The page applied its magnification while the editor was still there to take it.
    EXPECT_NEAR (editortest::settingsOf (*core).getDoubleValue ("UiScale", 0.0), chosen, 1e-9);
    pump (100);
    // After pending messages run, none of the windows comes back.
    EXPECT_EQ (windowsLeft(), 0);
}

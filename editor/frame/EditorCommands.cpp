/*
 * Routes the editor frame's commands. Header button clicks, options menu picks and key presses
 * mostly end in sendHeaderCommand, which passes the id to coreCommands. handleCommand answers the
 * frame's own ids (about, save, browsers, preferences, manual, web site, preset stepping) and
 * passes everything else to handleProductCommand. That includes dialog commands refused while a
 * modal component is showing. The options menu is shown asynchronously, and its pick returns
 * through the static optionsMenuFinished with a SafePointer, so a deleted editor ignores it. Files
 * and web pages open through one process-wide launcher that defaults to xdg-open.
 */
#include "editor/frame/EditorBase.h"

#include "core/midi/MidiMappings.h"
#include "core/plugin/PluginCore.h"
#include "core/plugin/WrapperType.h"
#include "core/presets/PresetAttributes.h"
#include "core/undo/UndoHandler.h"
#include "editor/commands/SvgCommandButton.h"
#include "editor/commands/UndoRedoButton.h"
#include "editor/dialogs/AboutDialogComponent.h"
#include "editor/dialogs/PreferencesDialog.h"
#include "editor/frame/TopMenuButton.h"
#include "editor/text/ProgramNameComponent.h"
#include "storage/library/LibraryUrl.h"
#include "storage/presets/PresetNavigator.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/widgets/SvgPushButton.h"
#include "toolkit/windows/OpenedWindows.h"

#include <tuple>
#include <utility>

namespace
{
// Starts xdg-open with the target as its single argument and asks for none of its output; true
// only means the child process started, not that anything opened the target.
bool runXdgOpen (const juce::String& target)
{
    juce::ChildProcess opener;
    return opener.start (juce::StringArray { "xdg-open", target }, 0);
}

// A function-local static, so the launcher is built on first use and shared by every editor in the
// process; setLauncher replaces it.
EditorBase::Launcher& currentLauncher()
{
    static EditorBase::Launcher launcher { runXdgOpen };
    return launcher;
}

// These commands open a dialog or a browser. While any modal component is up, handleCommand gives
// them to handleProductCommand instead of opening the frame's own window.
bool isRefusedWhileModal (int commandId)
{
    switch (commandId)
    {
        case EditorBase::preferencesCommand:
        case EditorBase::aboutCommand:
        case EditorBase::browsePresetsCommand:
        case EditorBase::saveAsCommand:
        case EditorBase::programChangeListCommand:
        case EditorBase::openPartsetCommand:
        case EditorBase::savePartsetCommand:
            return true;
        default:
            return false;
    }
}
} // namespace

// Each tooltip is built through keyboard::makeTooltip from the description, coreShortcuts and the
// shortcut id. A null control, such as an undo button the widget maker did not supply, is skipped.
void EditorBase::registerCommandTooltips()
{
    const std::tuple<juce::SettableTooltipClient*, const char*, const char*> commandTips[] = {
        { newButton.get(), "file--new", "Creates a new preset" },
        { previousButton.get(), "file--prev", "Loads the previous preset" },
        { programName.get(), "file--open",
          "The name of the currently loaded preset. Click to open a different preset." },
        { nextButton.get(), "file--next", "Loads the next preset" },
        { abButton.get(), "edit--ab", "Toggles between the current and the saved preset states" },
        { undoButton.get(), "edit--undo", "Undoes the most recent change" },
        { redoButton.get(), "edit--redo", "Redoes the most recent undone change" },
        { saveButton.get(), "file--save", "Saves the current preset with the same details" },
        { saveAsButton.get(), "file--save-as", "Saves the current preset with different details" },
        { optionsButton.get(), "menu--options", "Show the options" },
    };

    for (const auto& [control, commandId, description] : commandTips)
        if (control != nullptr)
            control->setTooltip (keyboard::makeTooltip (description, coreShortcuts, commandId));
}

// Answers only the header's text buttons and the options button; any other button is ignored here.
void EditorBase::pushButtonClicked (brel::PushButton* button)
{
    if (button == nullptr)
        return;

    if (button == optionsButton.get())
        showOptionsMenu();
    else if (button == newButton.get())
        newPreset();
    else if (button == abButton.get())
        sendHeaderCommand (commands::compareAB);
    else if (button == saveAsButton.get())
        sendHeaderCommand (saveAsCommand);
    else if (button == saveButton.get())
        sendHeaderCommand (saveCommand);
}

// Header commands carry no argument, so 0 is passed; the result is whatever coreCommands reports.
bool EditorBase::sendHeaderCommand (int commandId) { return coreCommands.handleCommand (commandId, 0); }

// Popups and the overlay are closed before the reset so none of them stays open over the state
// being replaced.
void EditorBase::newPreset()
{
    dismissModalComponents();
    closeOverlay();
    pluginCore.resetToDefaultState();
}

void EditorBase::showOptionsMenu()
{
    // Learning counts only when MIDI learn is enabled and mappings exist; otherwise the menu
    // offers Start enabled and Stop disabled.
    auto* mappings = pluginCore.getMidiMappings();
    const bool learnAvailable = pluginCore.isMidiLearnEnabled();
    auto menu = createOptionsMenu (pluginCore.isMidiProgramChangeEnabled(), learnAvailable,
                                   learnAvailable && mappings != nullptr && mappings->isLearning(), coreShortcuts,
                                   pluginCore.getWrapperNumber() == wrapper::standalone);
    addOptionsMenuItems (menu);

    auto options = juce::PopupMenu::Options();
    if (optionsButton != nullptr)
        options = options.withTargetComponent (optionsButton.get());

    // The menu is asynchronous. The SafePointer turns into null if the editor is deleted before a
    // pick, and optionsMenuFinished then does nothing.
    juce::Component::SafePointer<EditorBase> weakEditor (this);
    OpenedWindows::record (this, OpenedWindows::Kind::menu, [&] {
        menu.showMenuAsync (options,
                            [weakEditor] (int item) { optionsMenuFinished (item, weakEditor.getComponent()); });
    });
}

// Adds no items; the menu is shown as createOptionsMenu built it.
void EditorBase::addOptionsMenuItems (juce::PopupMenu&) {}

// Builds the menu from its arguments alone, without reading the editor's state. The two learn
// items share one shortcut text, and only the one that applies is enabled.
juce::PopupMenu EditorBase::createOptionsMenu (bool programChangesEnabled, bool midiLearnAvailable, bool learning,
                                               const keyboard::Shortcuts& shortcuts, bool standalone)
{
    juce::PopupMenu menu;
    keyboard::addItemWithShortcut (menu, preferencesItem, "Preferences...", shortcuts.getKeyText ("menu--options"),
                                   true, false);
    menu.addSeparator();

    if (midiLearnAvailable)
    {
        const auto learnKeys = shortcuts.getKeyText ("menu--toggle-midi-learn");
        keyboard::addItemWithShortcut (menu, startMidiLearnItem, "Start MIDI Learn", learnKeys, ! learning, false);
        keyboard::addItemWithShortcut (menu, stopMidiLearnItem, "Stop MIDI Learn", learnKeys, learning, false);
    }

    // One separator follows the program change item, or the learn items when there is none, so
    // zoom is set apart either way. With neither, the separator after Preferences already does.
    if (programChangesEnabled)
    {
        menu.addItem (programChangeListItem, "Edit MIDI Program Change List...\n");
        menu.addSeparator();
    }
    else if (midiLearnAvailable)
    {
        menu.addSeparator();
    }

    juce::PopupMenu zoom;
    keyboard::addItemWithShortcut (zoom, defaultSizeItem, "Restore Default Size",
                                   shortcuts.getKeyText ("menu--reset-ui-size"), true, false);
    zoom.addSeparator();
    // Labels run in steps of ten from 50%: the item firstZoomItem + 3 reads 80%, matching
    // zoomItemScale's 0.5 + 0.1 * 3.
    for (int item = firstZoomItem; item <= lastZoomItem; ++item)
        zoom.addItem (item, juce::String ((item - firstZoomItem) * 10 + 50) + "%");
    menu.addSubMenu ("Zoom", zoom);

    menu.addSeparator();
    menu.addItem (webSiteItem, "Visit Varnik Website...");
    menu.addSeparator();
    menu.addItem (aboutItem, "About Pellin2...");

    if (standalone)
    {
        menu.addSeparator();
        menu.addItem (quitItem, "Quit Pellin2");
    }

    return menu;
}

double EditorBase::zoomItemScale (int item) noexcept { return 0.5 + 0.1 * (item - firstZoomItem); }

// Static, so the async menu callback can call it without holding the editor; each known item maps
// to a command or a direct action.
void EditorBase::optionsMenuFinished (int item, EditorBase* editor)
{
    if (editor == nullptr)
        return;

    const bool standalone = editor->pluginCore.getWrapperNumber() == wrapper::standalone;

    switch (item)
    {
        case preferencesItem:
            editor->sendHeaderCommand (preferencesCommand);
            return;
        case aboutItem:
            editor->sendHeaderCommand (aboutCommand);
            return;
        case webSiteItem:
            editor->sendHeaderCommand (webSiteCommand);
            return;
        case startMidiLearnItem:
            editor->sendHeaderCommand (startMidiLearnCommand);
            return;
        case stopMidiLearnItem:
            editor->sendHeaderCommand (stopMidiLearnCommand);
            return;
        case programChangeListItem:
            editor->sendHeaderCommand (programChangeListCommand);
            return;

        case defaultSizeItem:
        {
            // A full-screen window would keep the screen's size; leave full screen first.
            auto& desktop = juce::Desktop::getInstance();
            // Kiosk mode is left only when this editor's own window holds it, so another window's
            // full screen stays untouched.
            if (standalone && desktop.getKioskModeComponent() != nullptr &&
                desktop.getKioskModeComponent() == editor->getTopLevelComponent())
                desktop.setKioskModeComponent (nullptr);
            editor->resetUiSize();
            return;
        }

        case quitItem:
            // The plug-in offers no such item; a host's process is not ours to end.
            if (auto* app = juce::JUCEApplicationBase::getInstance(); app != nullptr && standalone)
                app->systemRequestedQuit();
            return;

        default:
            if (item >= firstZoomItem && item <= lastZoomItem)
            {
                editor->setUiScale (zoomItemScale (item));
                return;
            }
            break;
    }

    // Any other id, such as one added by addOptionsMenuItems, is sent on as a command id
    // unchanged.
    editor->sendHeaderCommand (item);
}

void EditorBase::setLauncher (Launcher launcher)
{
    // An empty function puts back the xdg-open default, so currentLauncher never holds an empty
    // function to call.
    currentLauncher() = launcher ? std::move (launcher) : Launcher { runXdgOpen };
}

// Returns the launcher's own report; the callers in this file ignore it.
bool EditorBase::launch (const juce::String& target) { return currentLauncher() (target); }

bool EditorBase::handleCommand (int commandId, int argument)
{
    // A refused command is never opened here while a modal component is showing; the product
    // handler decides, and its answer is returned.
    if (isRefusedWhileModal (commandId) && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return handleProductCommand (commandId, argument);

    switch (commandId)
    {
        case aboutCommand:
            showAbout();
            return true;

        case saveCommand:
            // Only a path that isUserPreset accepts is written in place; any other path, and a
            // write that throws, go on to Save as.
            if (filesystem::isUserPreset (documentAttributes.getPath()))
            {
                try
                {
                    // The writer that reports a failure to its caller, so that a preset that
                    // cannot be written where it is gets saved under new details instead.
                    corePresetLoader.writeCurrentPreset();
                    return true;
                }
                catch (const std::exception&)
                {
                    // The save form asks for a place that can be written.
                }
            }
            // The recursion ends after one step: saveAsCommand opens the preset manager in save
            // mode or, with a modal showing, goes to the product handler.
            return handleCommand (saveAsCommand, argument);

        // Without browsers (no maker installed) these open nothing and report so.
        case browsePresetsCommand:
            return openPresetManager (EditorBrowsers::browsePresets);

        case saveAsCommand:
            return openPresetManager (EditorBrowsers::savePreset);

        case openPartsetCommand:
            // No maker means no browsers, so the command is reported unhandled.
            if (browsers == nullptr)
                return false;
            // A kind that is not registered shows nothing; the command still counts as handled.
            openPartsetBrowser (argument);
            return true;

        case programChangeListCommand:
            // With program changes off, the command falls through to handleProductCommand.
            if (! pluginCore.isMidiProgramChangeEnabled())
                break;
            return openPresetManager (EditorBrowsers::editProgramList);

        case preferencesCommand:
            // The plug-in has no "Devices" page; the dialog then opens on its first page.
            showPreferences (*this, "Devices");
            return true;

        case manualCommand:
            openManual();
            return true;

        case webSiteCommand:
            openMakerWebPage();
            return true;

        case savePartsetCommand:
            savePartset (argument);
            return true;

        case previousPresetCommand:
        case nextPresetCommand:
        {
            // The neighbour is found from the current document path. Recents are left alone, and
            // an empty result loads nothing because loadPreset ignores it.
            closeOverlay();
            dismissModalComponents();
            auto& navigator = pluginCore.getPresetNavigator();
            const auto current = documentAttributes.getPath();
            loadPreset (commandId == nextPresetCommand ? navigator.getNext (current) : navigator.getPrevious (current),
                        false);
            return true;
        }

        default:
            break;
    }

    return handleProductCommand (commandId, argument);
}

void EditorBase::resetUiSize() { setUiScale (1.0); }

// During a drag every key is declined so it reaches other handlers. Shortcuts are tried in a fixed
// order and the first match wins, so a key bound to two ids acts as the earlier one. Undo and redo
// go straight to coreUndo, and New to newPreset, rather than through commands.
bool EditorBase::keyPressed (const juce::KeyPress& key)
{
    if (juce::Desktop::getInstance().getNumDraggingMouseSources() > 0)
        return false;

    const auto send = [this] (int commandId) { sendHeaderCommand (commandId); };
    const auto is = [this, &key] (const char* commandId) { return coreShortcuts.matches (commandId, key); };

    if (is ("menu--reset-ui-size"))
        resetUiSize();
    else if (is ("file--save-as"))
        send (saveAsCommand);
    else if (is ("file--save"))
        send (saveCommand);
    else if (is ("file--open"))
        send (browsePresetsCommand);
    else if (is ("edit--undo"))
        coreUndo.undo();
    else if (is ("edit--redo"))
        coreUndo.redo();
    else if (is ("file--new"))
        newPreset();
    else if (is ("file--prev"))
        send (previousPresetCommand);
    else if (is ("file--next"))
        send (nextPresetCommand);
    else if (is ("menu--options"))
        send (preferencesCommand);
    else if (is ("edit--ab"))
        send (compareCommand);
    else if (pluginCore.isMidiLearnEnabled() && is ("menu--toggle-midi-learn"))
    {
        auto* mappings = pluginCore.getMidiMappings();
        // Toggles; with no mappings it always starts learning.
        send (mappings != nullptr && mappings->isLearning() ? stopMidiLearnCommand : startMidiLearnCommand);
    }
    else
    {
        // Unmatched keys are declined, except a bare Delete or Backspace, which is claimed without
        // any action so it goes no further.
        const bool deleting = key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey);
        return deleting && ! key.getModifiers().isAnyModifierKeyDown();
    }

    return true;
}

void EditorBase::loadPreset (const juce::String& url, bool addToRecents)
{
    // An empty url or a failed load stops before recents and the program list; the program list is
    // loaded only after the preset itself.
    if (url.isEmpty() || ! corePresetLoader.loadPreset (url))
        return;

    if (addToRecents)
        corePresetLoader.addRecentPreset (url);

    corePresetLoader.loadMidiProgramList (url);
}

void EditorBase::showAbout() { showAboutBox (*this); }

juce::Array<juce::File> EditorBase::getManualLocations()
{
    // Linux keeps documentation under the data folders: the user's own first, then the local and
    // the distribution's installations.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // A relative or unset XDG_DATA_HOME is ignored in favour of ~/.local/share.
    const auto userData = juce::File::isAbsolutePath (dataHome)
        ? juce::File (dataHome)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    const char* const manualName = "Pellin2 Manual.pdf";

    return { userData.getChildFile ("doc/pellin2").getChildFile (manualName),
             juce::File ("/usr/local/share/doc/pellin2").getChildFile (manualName),
             juce::File ("/usr/share/doc/pellin2").getChildFile (manualName) };
}

void EditorBase::openManual()
{
    // The first location that holds the file is opened; the launcher's result is not checked.
    for (const auto& manual : getManualLocations())
    {
        if (manual.existsAsFile())
        {
            launch (manual.getFullPathName());
            return;
        }
    }

    // No manual installed: the maker's web site is the next best place to find one.
    openMakerWebPage();
}

void EditorBase::openMakerWebPage() { launch (about::getWebsite (getSettings())); }

// The leading :: calls the free function of the same name, not this member.
std::vector<PreferencesPageFactory> EditorBase::getPreferencesPages() { return ::getPreferencesPages (*this); }

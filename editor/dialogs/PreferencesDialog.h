#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class EditorBase;
class MidiMappings;
class StandaloneAppWindow;
namespace keyboard
{
class Shortcuts;
}

/** A page of the preferences dialog: its tab name and how to make it. A page applies its settings
    when it is destroyed. */
struct PreferencesPageFactory
{
    juce::String name;
    std::function<std::unique_ptr<juce::Component>()> create;
};

PreferencesPageFactory makeDevicesPreferencesPageFactory (StandaloneAppWindow* window);
PreferencesPageFactory makeKeybindingsPreferencesPageFactory (keyboard::Shortcuts& shortcuts);
PreferencesPageFactory makeAppearancePreferencesPageFactory (EditorBase& editor);
/** settings may be null: the page then shows an empty field and stores nothing. */
PreferencesPageFactory makeLibraryPreferencesPageFactory (juce::PropertySet* settings);
PreferencesPageFactory makeMidiMappingPreferencesPageFactory (MidiMappings& mappings);

/** The pages the editor offers: "Devices" in the stand-alone program, "Appearance", "Key Bindings",
    "Author", and "MIDI Learn" when the core offers MIDI learn. */
std::vector<PreferencesPageFactory> getPreferencesPages (EditorBase& editor);

/** Opens the modal "Preferences" dialog on the page of that name (the first page when there is
    none). [message thread] */
void showPreferences (EditorBase& editor, const juce::String& initialPage);

/** The dialog's content, for whoever needs to reach the tabs and the current page. */
juce::Component* createPreferencesDialog (EditorBase& editor, std::vector<PreferencesPageFactory> pages,
                                          const juce::String& initialPage);

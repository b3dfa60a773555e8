/*
 * Sends the views' input on to the listeners, chooses between the list and grid views, and builds
 * the texts that drags, badges and rows show.
 */
#include "browser/views/PresetView.h"

#include "browser/views/GridView.h"
#include "browser/views/ListView.h"

void PresetView::notifySelected (PresetDescriptor preset) { listeners.call (&Listener::selected, this, preset); }

void PresetView::notifyShowMenu (PresetDescriptor preset, const juce::MouseEvent& e)
{
    listeners.call (&Listener::showMenu, this, preset, e);
}

void PresetView::notifyActivated (PresetDescriptor preset, const juce::MouseEvent& e)
{
    listeners.call (&Listener::activated, this, preset, e);
}

void PresetView::notifyReturnKey() { listeners.call (&Listener::returnKeyPressed, this); }

void PresetView::notifyDeleteKey() { listeners.call (&Listener::deleteKeyPressed, this); }

std::unique_ptr<PresetView> makePresetView (bool asList, presetfinder::Presets& presets, const URLs& favourites,
                                            keyboard::Shortcuts& shortcuts, PresetManagerPage* manager,
                                            juce::PropertySet* settings)
{
    // Only the list view receives the settings.
    if (asList)
        return makeListView (presets, favourites, shortcuts, manager, settings);

    return makeGridView (presets, favourites, shortcuts, manager);
}

juce::String makeDragDescription (const std::vector<PresetDescriptor>& presets)
{
    if (presets.empty())
        return {};

    juce::String text;
    // Only the first preset's folder is written, even when the others lie elsewhere. For example,
    // folder F and two plain file presets P and Q give F, P, move, Q, move, each on its own line.
    text << presets.front().folderUrl << "\n";

    for (const auto& preset : presets)
    {
        // Bank programs cannot leave their bank and factory presets are read-only: those are
        // copied by the receiving folder, files are moved.
        const bool copy = preset.inBank || preset.kind == PresetDescriptor::factoryPreset;
        text << preset.url << "\n" << (copy ? "copy" : "move") << "\n";
    }

    return text;
}

juce::String presetDisplayName (const PresetDescriptor& preset)
{
    if (! preset.inBank)
        return preset.name;

    // The suffix is chosen by the URL's prefix; a bank preset with neither prefix gets " (bank)".
    if (preset.url.startsWith ("[UsFb]"))
        return preset.name + " (fxb)";

    if (preset.url.startsWith ("[UsBk]"))
        return preset.name + " (xml bank)";

    return preset.name + " (bank)";
}

juce::String dragBadgeText (const std::vector<PresetDescriptor>& presets)
{
    // Any other count, zero included, shows the number; for example, three presets give "3".
    if (presets.size() == 1)
        return presets.front().name;

    return juce::String (static_cast<int> (presets.size()));
}

#pragma once

#include "storage/finder/PresetDescriptor.h"
#include "toolkit/widgets/ListenerVector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PresetManagerPage;
class URLs;

namespace keyboard
{
class Shortcuts;
}

namespace presetfinder
{
class Presets;
}

/**
    A view of the found presets, as a grid of tiles or as a sortable table. It turns the input of
    its control into calls of its listeners and leaves what they mean to the pane that owns it.
    [message thread]
*/
class PresetView : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void selected (PresetView* view, const PresetDescriptor& preset) = 0;
        /** Sent for every click on a preset, whatever the button; the listener decides whether a
            menu opens. */
        virtual void showMenu (PresetView* view, const PresetDescriptor& preset, const juce::MouseEvent& e) = 0;
        virtual void activated (PresetView* view, const PresetDescriptor& preset, const juce::MouseEvent& e) = 0;
        virtual void returnKeyPressed (PresetView* view) = 0;
        virtual void deleteKeyPressed (PresetView* view) = 0;
    };

    ~PresetView() override = default;

    /** Listeners are not owned; one may remove itself, or another, while being notified. */
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    virtual int getNumSelected() = 0;
    /** The i-th selected preset in the view's order, for 0 <= i < getNumSelected(). */
    virtual const PresetDescriptor& getSelected (int i) = 0;
    virtual void deselectAll() = 0;
    /** Selects exactly the presets whose URL equals one of these (case-sensitive), quietly. */
    virtual void selectUrls (const juce::StringArray& urls) = 0;
    virtual void repaintPreset (const juce::String& url) = 0;
    virtual void scrollToShow (int index) = 0;

protected:
    PresetView() = default;

    // The preset is passed as a copy taken before the first listener runs, because a listener may
    // change the found list and with it the entry the view would otherwise refer to.
    void notifySelected (PresetDescriptor preset);
    void notifyShowMenu (PresetDescriptor preset, const juce::MouseEvent& e);
    void notifyActivated (PresetDescriptor preset, const juce::MouseEvent& e);
    void notifyReturnKey();
    void notifyDeleteKey();

private:
    ListenerVector<Listener> listeners;
};

/** The settings key under which the list view keeps its column layout and sort order. */
inline constexpr const char* presetListViewKey = "PresetBrowserListView";

/** A new list view (asList) or grid view of the found presets. The favourites mark presets with
    their icon; the grid matches its Delete and select-all keys with the shortcuts; the list keeps
    its layout in the settings, which may be null. The manager is not used by either view and may
    be null. All references must outlive the view. */
std::unique_ptr<PresetView> makePresetView (bool asList, presetfinder::Presets& presets, const URLs& favourites,
                                            keyboard::Shortcuts& shortcuts, PresetManagerPage* manager,
                                            juce::PropertySet* settings);

/** The text a drag of presets carries: the first preset's folder URL, then each preset's URL
    followed by "copy" (bank programs and factory presets, which stay where they are) or "move",
    every line ended by a line feed; empty for no presets. */
juce::String makeDragDescription (const std::vector<PresetDescriptor>& presets);

/** The preset's name as the views show it, with a suffix naming the kind of bank it lives in. */
juce::String presetDisplayName (const PresetDescriptor& preset);

/** What a drag badge says: the preset's name for one preset, else the number of presets. */
juce::String dragBadgeText (const std::vector<PresetDescriptor>& presets);

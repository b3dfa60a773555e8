#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class EditorBase;

/**
    The preset manager and the partset browser as one editor frame opens and closes them. The
    browsers are built on top of the editor library, so the frame cannot name them; each editor
    gets one of these from the maker that the deliverable installs for the whole process. Without
    a maker the frame opens no browser. [message thread]
*/
class EditorBrowsers
{
public:
    /** The modes of the preset manager, fixed when it opens. */
    enum PresetManagerMode
    {
        browsePresets = 0,
        savePreset = 1,
        editProgramList = 2
    };

    /** Told once, with the result, when the preset manager closes. */
    using CloseCallback = std::function<void (bool accepted)>;

    /** Makes the browsers of one editor; the editor owns the result and outlives it. */
    using Maker = std::unique_ptr<EditorBrowsers> (*) (EditorBase& editor);

    /** Installs the maker for every editor made afterwards; null removes it. Any thread. */
    static void setMaker (Maker maker) noexcept;
    static Maker getMaker() noexcept;

    virtual ~EditorBrowsers() = default;

    /** Takes an audition snapshot and shows the preset manager as the editor's overlay page. */
    virtual bool openPresetManager (int mode, CloseCallback onClose) = 0;
    /** Keeps or reverts what the page did and asks the editor to remove the page later. */
    virtual void onPresetManagerClosed (juce::Component& page, bool accepted) = 0;
    /** True while the page is a preset manager that has not closed yet. */
    virtual bool isOpenPresetManager (const juce::Component& page) const = 0;

    /** Takes an audition snapshot and shows the partset browser of the kind in a hover box; false,
        with nothing shown, for a kind that is not registered. */
    virtual bool openPartsetBrowser (int partsetKind) = 0;
    /** Keeps the auditioned partset and stores the hidden factory partsets, or reverts. */
    virtual void onPartsetBrowserClosed (juce::Component& browser, bool accepted) = 0;
};

#pragma once

#include "browser/manager/PresetBrowserHost.h"
#include "browser/manager/PresetManagerComponent.h"
#include "browser/partsets/PartsetBrowserComponent.h"
#include "editor/frame/EditorBrowsers.h"

#include <memory>

class EditorBase;

namespace presets
{
class MidiPrograms;
}

/**
    The preset manager and the partset browser of one editor frame. Opening either takes an
    audition snapshot of the document; the browser's close then keeps the result or returns to the
    snapshot: a cancelled browse and a cancelled partset browser restore it, a cancelled save or
    program list restores nothing. Accepting the preset manager remembers its folder for the next
    opening, lets previous and next step through what was found and takes over the program links.

    It is the page's listener and host (loading through the editor) and the partset browser's
    listener; the notifications pass through the editor's presetManagerClosed and
    partsetBrowserClosed, so that a product can add to them. [message thread]
*/
class EditorBrowsersImpl : public EditorBrowsers,
                           public PresetBrowserHost,
                           public PresetManagerComponent::Listener,
                           public PartsetBrowserComponent::Listener
{
public:
    /** The editor owns this and outlives it. */
    explicit EditorBrowsersImpl (EditorBase& editor);
    ~EditorBrowsersImpl() override;

    bool openPresetManager (int mode, CloseCallback onClose) override;
    void onPresetManagerClosed (juce::Component& page, bool accepted) override;
    bool isOpenPresetManager (const juce::Component& page) const override;
    bool openPartsetBrowser (int partsetKind) override;
    void onPartsetBrowserClosed (juce::Component& browser, bool accepted) override;

    // PresetBrowserHost
    void loadPreset (const juce::String& url, bool addToRecents) override;
    keyboard::Shortcuts& getShortcuts() override;
    EditorBase* getEditorFrame() override { return &editor; }

    // PresetManagerComponent::Listener
    void closed (PresetManagerComponent* page, bool accepted) override;

    // PartsetBrowserComponent::Listener
    void partsetBrowserClosed (PartsetBrowserComponent* browser, bool accepted) override;

private:
    EditorBase& editor;

    JUCE_DECLARE_NON_COPYABLE (EditorBrowsersImpl)
};

/** Makes the processor's MIDI program change list the page's: a link per program the page links,
    none elsewhere, and one change notification for all 128. */
void storeProgramLinks (const PresetManagerComponent& page, presets::MidiPrograms& programs);

/** The maker to install with EditorBrowsers::setMaker. */
std::unique_ptr<EditorBrowsers> createEditorBrowsers (EditorBase& editor);

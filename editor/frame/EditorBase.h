#pragma once

#include "core/interfaces/OverlayHost.h"
#include "core/interfaces/UICommandHandler.h"
#include "core/params/ParameterAddress.h"
#include "core/params/ParameterMonitor.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/Broadcaster.h"
#include "editor/frame/BackBufferKeeper.h"
#include "editor/frame/EditorBaseOptions.h"
#include "editor/frame/EditorBrowsers.h"
#include "editor/learn/MidiReticles.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "toolkit/layout/RowLayout.h"
#include "toolkit/widgets/PushButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>
#include <vector>

class ActionHandler;
class DocumentState;
class FactoryPresets;
class HeaderComponent;
class HoverBox;
class MidiIndicator;
class MidiMappings;
class ModifiedFlag;
class ParameterChanger;
class ParameterManager;
class ParameterReader;
class PartsetRegistry;
class PerFrame;
class PluginCore;
struct PreferencesPageFactory;
class PresetAttributes;
class PresetIO;
class PresetLoader;
class PresetNavigator;
class ProcessCoreCallback;
class ProgramNameComponent;
class RecentPresets;
class SvgCommandButton;
class TempoWidget;
class TopMenuButton;
class UndoHandler;
class UndoRedoButton;
class UsesParametersRegistry;
class Widget;
class WidgetFactory;

namespace brel
{
class SvgPushButton;
}

namespace keyboard
{
class Shortcuts;
}

namespace filesystem
{
class FileSystem;
}

namespace logging
{
class InstanceLog;
}

namespace presets
{
class MidiPrograms;
}

/** Closes every modal component of the process (dialogs, alerts), creating the manager when
    missing. Message thread. */
void dismissModalComponents();

/**
    The editor window shared by both deliverables. It holds no processor state, only the core's
    interfaces, and builds what every product editor needs: the 862 by 645 unit design area drawn
    through the UI scale (0.5 to 4), the content that shows the body or one overlay page, the
    widget registry and factory, the parameter monitor that tells bound widgets of changes, the
    per-frame list with its frame timer, the rendering engine choice and one tooltip window shared
    by all editors of the process.

    A product editor derives from it, registers its widget types, builds its layout through
    createWidget and ends its constructor with restoreUiScale. Its destructor should begin with
    stopFrameTimer, so that no tick reaches the product's hooks while its members go.
    Message thread only.
*/
class EditorBase : public juce::AudioProcessorEditor,
                   public juce::ChangeListener,
                   public Broadcaster::Listener,
                   public AsyncBroadcaster::Listener,
                   public UICommandHandler,
                   public OverlayHost,
                   public juce::Timer,
                   public juce::DragAndDropContainer,
                   public ParameterMonitor::Listener,
                   public brel::PushButton::Listener
{
public:
    /** The content: either the body, the parent of every product panel, or one overlay page in
        its place, on an opaque background. */
    class Content : public juce::Component
    {
    public:
        Content (std::unique_ptr<juce::Component> body, juce::Colour background);
        ~Content() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::Component& getBody() noexcept { return *body; }
        /** The body, or the overlay page while one is shown. */
        juce::Component* getShown() const noexcept { return shown; }
        const std::shared_ptr<juce::Component>& getPage() const noexcept { return page; }

        /** Nothing when the page is already shown; else the page replaces what is shown. */
        void showPage (std::shared_ptr<juce::Component> pageToShow);
        /** Nothing while the body is shown; else drops the page and shows the body. */
        void showBody();

    private:
        void show (juce::Component& component);

        std::unique_ptr<juce::Component> body;
        std::shared_ptr<juce::Component> page;
        juce::Component* shown = nullptr;
        juce::Colour background;
    };

    /** The name of the OpenGL entry of the rendering engines. */
    static const char* const openGLRendererName;
    /** Settings keys of the UI scale (plug-in and stand-alone) and of the rendering engine. */
    static const char* const uiScaleKey;
    static const char* const appUiScaleKey;
    static const char* const gfxEngineKey;
    /** Frame timer: first tick after 10 ms, then every 33 ms. */
    static constexpr int firstFrameDelayMs = 10;
    static constexpr int frameIntervalMs = 33;
    /** Tooltip delays: the shared window is created with the first, each editor then sets the
        second. */
    static constexpr int tooltipCreationDelayMs = 700;
    static constexpr int tooltipDelayMs = 1200;
    /** Widget ids of the header's undo and redo buttons. */
    static constexpr int undoButtonId = 1025;
    static constexpr int redoButtonId = 1026;
    /** The commands the header's text buttons send to the core (besides A/B, commands::compareAB). */
    static constexpr int saveCommand = 1020;
    static constexpr int saveAsCommand = 1021;
    /** The command message that removes a closed preset manager page. */
    static constexpr int closeOverlayMessage = 10000;

    /** The instance log may be null (then nothing is logged). The editor does not size itself. */
    EditorBase (PluginCore& core, logging::InstanceLog* instanceLog, const EditorBaseOptions& options);
    ~EditorBase() override;

    //==============================================================================
    // UI scale.
    double getUiScale() const noexcept { return currentScale; }
    /** Stores s clamped to 0.5..4 and scales the content by it, then sizes the editor from s as
        given (a value that is not a positive number counts as 1); resized then derives the scale
        from the width again. */
    void setUiScale (double s);
    /** setUiScale with the stored scale ("AppUiScale" in the stand-alone program, "UiScale" in the
        plug-in); 1 without settings or key, and for a stored value that is not a positive number. */
    void restoreUiScale();
    /** Writes the scale under the key of the deliverable; nothing without settings. */
    void saveUiScale();
    void applyUiScaleTransform();
    /** The key the UI scale is stored under in this deliverable. */
    const char* getUiScaleKey() const noexcept;

    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return sizeLimits; }

    //==============================================================================
    // Widgets.
    /** WidgetFactory::createInParent. */
    Widget* createWidget (int parentId, int typeId, int widgetId, const std::vector<int>& parameterIndices, int x,
                          int y, bool visible = true);
    Widget* createHiddenWidget (int parentId, int typeId, int widgetId, const std::vector<int>& parameterIndices, int x,
                                int y);
    /** A widget added to a plain component, visible or hidden; with no parent the caller owns it. */
    Widget* createChildWidget (juce::Component* parent, int typeId, int widgetId,
                               const std::vector<int>& parameterIndices, int x, int y, bool visible = true);
    Widget* createHiddenChildWidget (juce::Component* parent, int typeId, int widgetId,
                                     const std::vector<int>& parameterIndices, int x, int y);

    /** The parameter index at the address, or -1. */
    int findParameter (ParameterAddress address);

    /** A MIDI-learn mark over a control, owned by the parent; null when the core offers no MIDI
        learn or there is no parent. */
    MidiReticles::MidiReticle* addMidiReticle (juce::Component* parent, int parameterIndex, juce::Component* control);
    /** The MIDI-learn marks' manager; null when the core offers no MIDI learn. */
    MidiReticles* getMidiReticles() noexcept { return learnOverlay.get(); }

    juce::Component& getBody() noexcept { return frameContent->getBody(); }
    Content& getContent() noexcept { return *frameContent; }
    PerFrame& getPerFrame() noexcept { return *frameListeners; }
    keyboard::Shortcuts& getShortcuts() noexcept { return coreShortcuts; }
    WidgetTypeRegistry& getTypeRegistry() noexcept { return widgetTypes; }
    WidgetFactory& getWidgetFactory() noexcept { return *widgetMaker; }
    UsesParametersRegistry& getParametersRegistry() noexcept { return *parameterBindings; }
    /** The core's interfaces and documents the editor reaches it through. */
    ParameterChanger& getParameterChanger() noexcept { return coreChanger; }
    ParameterReader& getParameterReader() noexcept { return coreReader; }
    ProcessCoreCallback& getProcessCoreCallback() noexcept { return coreCallback; }
    PresetLoader& getPresetLoader() noexcept { return corePresetLoader; }
    UndoHandler& getUndoHandler() noexcept { return coreUndo; }
    ActionHandler& getActionHandler() noexcept { return coreActions; }
    DocumentState& getDocumentState() noexcept { return coreDocument; }
    /** Null when the core has none. */
    ModifiedFlag* getModifiedFlag() noexcept { return coreModifiedFlag; }
    /** Null when the editor was made without one. */
    logging::InstanceLog* getInstanceLog() noexcept { return instanceLogger; }
    const EditorBaseOptions& getOptions() const noexcept { return frameOptions; }

    //==============================================================================
    // The core's stores and switches that the dialogs, the browsers and the product editor work
    // with, each the processor's own object; widgets and pages get these, never the core.
    /** The parameter model, for locking a parameter. */
    ParameterManager& getParameterManager() noexcept;
    PresetIO& getPresetIO() noexcept;
    FactoryPresets& getFactoryPresets() noexcept;
    filesystem::FileSystem& getFileSystem() noexcept;
    RecentPresets& getRecentPresets() noexcept;
    PresetNavigator& getPresetNavigator() noexcept;
    PartsetRegistry& getPartsetRegistry() noexcept;
    /** Null when the core offers no MIDI learn. */
    MidiMappings* getMidiMappings() noexcept;
    bool isMidiLearnEnabled() const noexcept;
    /** Null when the core keeps no program list. */
    presets::MidiPrograms* getMidiPrograms() noexcept;
    /** Program changes were asked for and the wrapper passes them on. */
    bool isMidiProgramChangeEnabled() const noexcept;
    /** The processor's wrapper type in the numbering of wrapper::. */
    int getWrapperNumber() const noexcept;
    /** Tells the product and the engine that the state was replaced, after the document has been
        restored behind the processor's back (an audition undone). */
    void reapplyState();

    //==============================================================================
    // Header and footer; any of them may be null (no footer, no lamp, no tempo field).
    HeaderComponent* getHeader() noexcept { return header.get(); }
    RowLayout& getHeaderLayout() noexcept { return headerLayout; }
    TopMenuButton* getNewButton() noexcept { return newButton.get(); }
    SvgCommandButton* getPreviousButton() noexcept { return previousButton.get(); }
    ProgramNameComponent* getProgramNameField() noexcept { return programName.get(); }
    SvgCommandButton* getNextButton() noexcept { return nextButton.get(); }
    UndoRedoButton* getUndoButton() noexcept { return undoButton.get(); }
    UndoRedoButton* getRedoButton() noexcept { return redoButton.get(); }
    TopMenuButton* getABButton() noexcept { return abButton.get(); }
    TopMenuButton* getSaveButton() noexcept { return saveButton.get(); }
    TopMenuButton* getSaveAsButton() noexcept { return saveAsButton.get(); }
    brel::SvgPushButton* getOptionsButton() noexcept { return optionsButton.get(); }
    juce::Component* getFooter() noexcept { return footer.get(); }
    MidiIndicator* getMidiIndicator() noexcept { return midiIndicator.get(); }
    TempoWidget* getTempoWidget() noexcept { return tempoWidget.get(); }

    /** The header's text and options buttons: "A/B", "Save" and "Save as..." send their commands
        to the core, "New" starts a new preset, the options button opens the options menu. */
    void pushButtonClicked (brel::PushButton* button) override;

    //==============================================================================
    // Overlay page.
    void showOverlay (std::shared_ptr<juce::Component> page);
    void closeOverlay() override;

    //==============================================================================
    // The preset manager and the partset browser, through the browsers the installed maker made
    // for this editor; without them nothing opens and the openers return false.
    /** Closes dialogs and the overlay page, snapshots the document for auditioning and shows the
        preset manager in the mode (EditorBrowsers::PresetManagerMode) as the overlay page. The
        callback, when given, is told the result once. */
    bool openPresetManager (int mode, EditorBrowsers::CloseCallback onClose = {});
    /** The page's close notification: keeps the result (accepted) or, after browsing, returns to
        the snapshot; the page itself goes when the posted closeOverlayMessage arrives. */
    virtual void presetManagerClosed (juce::Component* page, bool accepted);
    /** Closes dialogs and the overlay page, snapshots the document and shows the browser of the
        partset kind over the body; false when the kind is not registered. */
    bool openPartsetBrowser (int partsetKind);
    /** Told by the partset browser just before it closes its box: keeps the auditioned partset or
        returns to the snapshot. */
    void partsetBrowserClosed (juce::Component* browser, bool accepted);
    /** Shows the content in a new hover box over the body at the area (in body units), deleting
        the box shown before, if any. */
    void showInHoverBox (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area, int closesOnOutsideClick);
    /** The hover box last shown, null once it has gone. */
    HoverBox* getHoverBox() const noexcept;
    /** Null when no maker was installed when the editor was made. */
    EditorBrowsers* getBrowsers() noexcept { return browsers.get(); }

    //==============================================================================
    /** Opens the save dialog for the partset id (command 1024); nothing for an unknown id. */
    void savePartset (int partsetId);
    /** The pages the preferences dialog shows, in order: "Devices" in the stand-alone program,
        then "Appearance", "Key Bindings", "Author" and, with MIDI learn, "MIDI Mapping". */
    virtual std::vector<PreferencesPageFactory> getPreferencesPages();

    /** Delivers a pending parameter broadcast at once and runs the per-frame list, as a frame tick
        does, so that a restored document shows without waiting for the next tick. */
    void showRestoredParameters();
    /** Shows the document's preset name in the header, followed by "*" while it is modified. */
    virtual void updateProgramName();

    //==============================================================================
    // Rendering engine.
    /** The peer's engines (none while the editor is not on screen), then "OpenGL Renderer". */
    juce::StringArray getRenderingEngines() const;
    /** The index in getRenderingEngines, or -1 without a peer. */
    int getCurrentRenderingEngine() const;
    /** Nothing for an index out of range or the current one. */
    void setRenderingEngine (int index);
    juce::OpenGLContext& getOpenGLContext() noexcept { return glContext; }

    //==============================================================================
    // Shared tooltip window.
    /** The process's tooltip window, null while no editor exists. */
    static juce::TooltipWindow* getSharedTooltipWindow();
    /** How many editors use it. */
    static int getSharedTooltipUsers();

    //==============================================================================
    // juce::Component
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    /** The keyboard commands of the shortcuts, first match wins; nothing while a mouse button is
        held. Delete and Backspace without modifiers are swallowed so no host acts on them. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** closeOverlayMessage removes the overlay page, unless a preset manager opened since is
        shown; other ids do nothing. */
    void handleCommandMessage (int commandId) override;

    //==============================================================================
    // Notifications.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void changed (Broadcaster* sender) override;
    void asyncChanged (AsyncBroadcaster* sender) override;
    void parameterValueChanged (int index, float normalisedValue) override;
    /** The frame tick: delivers a pending parameter broadcast, then runs the per-frame list. */
    void timerCallback() override;

    //==============================================================================
    /** Asked before the stand-alone program quits; true keeps it running. Default: false. */
    virtual bool vetoQuit();
    /** Runs a user-interface command; the frame's own commands come first, every other one goes
        to handleProductCommand. */
    bool handleCommand (int commandId, int argument) override;
    /** After a refresh that changed something. Default: nothing. */
    virtual void refreshDisplays();
    virtual bool handleProductCommand (int commandId, int argument) = 0;

    /** The user-interface command ids the frame handles itself. */
    enum Command
    {
        startMidiLearnCommand = 1005,
        stopMidiLearnCommand = 1006,
        compareCommand = 1018,
        previousPresetCommand = 1001,
        nextPresetCommand = 1002,
        preferencesCommand = 1007,
        aboutCommand = 1012,
        manualCommand = 1014,
        webSiteCommand = 1017,
        browsePresetsCommand = 1019,
        programChangeListCommand = 1022,
        openPartsetCommand = 1023,
        savePartsetCommand = 1024
    };

    /** The ids of the options menu's own items. */
    enum OptionsMenuItem
    {
        preferencesItem = 1,
        aboutItem = 2,
        webSiteItem = 3,
        defaultSizeItem = 6,
        firstZoomItem = 7,
        lastZoomItem = 22,
        startMidiLearnItem = 23,
        stopMidiLearnItem = 24,
        programChangeListItem = 25,
        quitItem = 28
    };

    /** The options menu: preferences, MIDI learn (when available), the program change list (when
        enabled), the zoom submenu, the web site and the about box, and quitting in the stand-alone
        program. Items with keys show their current key text. */
    static juce::PopupMenu createOptionsMenu (bool programChangesEnabled, bool midiLearnAvailable, bool learning,
                                              const keyboard::Shortcuts& shortcuts, bool standalone);
    /** Acts on the chosen item; nothing when the editor has gone meanwhile. Ids the frame does not
        know (the product's items, 0 for a dismissed menu) go to the core as commands. */
    static void optionsMenuFinished (int item, EditorBase* editor);
    /** The scale of a zoom item: 0.5 for "50%" up to 2 for "200%". */
    static double zoomItemScale (int item) noexcept;

    /** Hands a file path or a web address to the desktop (a browser, a PDF viewer); false when it
        could not be started. */
    using Launcher = std::function<bool (const juce::String& target)>;
    /** Replaces how documents and web pages are opened for the whole process; an empty function
        restores the default, which runs "xdg-open". */
    static void setLauncher (Launcher launcher);
    /** Opens the target through the current launcher. */
    static bool launch (const juce::String& target);

    /** Loads a library URL; only when that succeeds, remembers it among the recent presets (when
        asked) and takes its MIDI program change list. Nothing for an empty URL. */
    void loadPreset (const juce::String& url, bool addToRecents);
    /** The about box, modal, at the current UI scale. */
    void showAbout();
    /** Opens the first manual found in getManualLocations; with none installed, the maker's web
        site. */
    void openManual();
    /** Where an installed manual is looked for, in order. */
    static juce::Array<juce::File> getManualLocations();
    /** Back to scale 1 and the design size. */
    void resetUiSize();
    /** Opens the maker's web site (a setting, a placeholder by default) in the browser. */
    void openMakerWebPage();
    /** Before the bound widgets are told of a changed parameter. */
    virtual void onParameterChanged (int index, float normalisedValue) = 0;
    /** After a preset was loaded, reset or applied. */
    virtual void onDocumentChanged() = 0;
    /** Whether every parameter broadcast refreshes the displays, changed or not. Default: false. */
    virtual bool needsFullRefresh();

protected:
    /** The whole core, for the frame and the product editor's own set-up only. */
    PluginCore& getCore() noexcept { return pluginCore; }

    /** Stops the frame tick. Product destructors call it first. */
    void stopFrameTimer();

    /** Builds the header and footer bars and the corner resizer; called once by the constructor. */
    virtual void createHeader();
    /** Back to the default preset: closes dialogs and the overlay page first. */
    virtual void newPreset();
    /** Opens the options menu under the options button, asynchronously. */
    virtual void showOptionsMenu();
    /** Lets the product add its own items to the options menu. Default: nothing. */
    virtual void addOptionsMenuItems (juce::PopupMenu& menu);
    /** Sends a command of the header's text buttons, the keys or the options menu to the core's
        command handler, argument 0. */
    virtual bool sendHeaderCommand (int commandId);
    /** Sets the tooltips of the command widgets from their key bindings. Default: nothing yet. */
    virtual void registerCommandTooltips();

    /** The corner resizer, made by the header set-up; placed by resized when present. */
    std::unique_ptr<juce::ResizableCornerComponent> cornerResizer;

private:
    /** The widget types every editor offers; the product registers its own after these. */
    void registerBaseWidgetTypes();
    /** Polls the parameters; refreshes the displays when something changed or a full refresh is
        wanted. */
    void refreshParameters();
    juce::PropertiesFile* getSettings() const;
    void setContentScale (double scale);
    void restoreRenderingEngine();
    void storeRenderingEngine();
    /** In the plug-in, takes the wrapper's window, left without the editor, off the desktop. */
    void leaveHostWindow();
    /** Lays the header and footer out in the content's unit coordinates. */
    void layoutHeaderAndFooter();
    /** A previous or next preset button through the widget factory, null when its type is
        missing. */
    std::unique_ptr<SvgCommandButton> createPresetStepButton (int commandId, const juce::String& iconPath);
    /** Deletes the header and footer in the order their parts depend on each other. */
    void deleteHeaderAndFooter();

    PluginCore& pluginCore;
    logging::InstanceLog* instanceLogger;
    const EditorBaseOptions frameOptions;

    // Interfaces of the core, taken once.
    ParameterChanger& coreChanger;
    ParameterReader& coreReader;
    UICommandHandler& coreCommands;
    ProcessCoreCallback& coreCallback;
    PresetLoader& corePresetLoader;
    UndoHandler& coreUndo;
    ActionHandler& coreActions;
    AsyncBroadcaster& parameterBroadcast;
    AsyncBroadcaster& statusBroadcast;
    ModifiedFlag* coreModifiedFlag;
    keyboard::Shortcuts& coreShortcuts;
    DocumentState& coreDocument;
    PresetAttributes& documentAttributes;

    // Declared in the order of construction; the destructor takes them down by hand in its own
    // order where that differs.
    std::unique_ptr<UsesParametersRegistry> parameterBindings;
    WidgetTypeRegistry widgetTypes;
    juce::TooltipWindow* tooltips = nullptr;
    /** The component the editor was last placed in: in the plug-in, the window JUCE's wrapper
        shows it in, which deletes the editor from its own destructor. */
    juce::Component::SafePointer<juce::Component> hostWindow;
    std::unique_ptr<PerFrame> frameListeners;
    std::unique_ptr<ParameterMonitor> parameterPoller;
    std::unique_ptr<WidgetFactory> widgetMaker;
    // Marks over the controls while MIDI learn is on; only when the core offers MIDI learn.
    std::unique_ptr<MidiReticles> learnOverlay;
    juce::ComponentBoundsConstrainer sizeLimits;
    std::unique_ptr<Content> frameContent;
    juce::OpenGLContext glContext;

    // Header and footer. The header and footer are children of the body, which deletes the
    // children left in it, so the destructor takes these down before the content goes.
    std::unique_ptr<HeaderComponent> header;
    std::unique_ptr<TopMenuButton> newButton;
    std::unique_ptr<SvgCommandButton> previousButton;
    std::unique_ptr<ProgramNameComponent> programName;
    std::unique_ptr<SvgCommandButton> nextButton;
    std::unique_ptr<UndoRedoButton> undoButton;
    std::unique_ptr<UndoRedoButton> redoButton;
    std::unique_ptr<TopMenuButton> abButton;
    std::unique_ptr<TopMenuButton> saveButton;
    std::unique_ptr<TopMenuButton> saveAsButton;
    std::unique_ptr<brel::SvgPushButton> optionsButton;
    RowLayout headerLayout;
    std::unique_ptr<juce::Component> footer;
    std::unique_ptr<MidiIndicator> midiIndicator;
    std::unique_ptr<TempoWidget> tempoWidget;

    std::unique_ptr<EditorBrowsers> browsers;
    juce::Component::SafePointer<juce::Component> hoverBox;
    BackBufferKeeper windowBufferKeeper;

    double currentScale = 1.0;
    bool engineRestored = false;
    bool frameTicksStopped = false;
};

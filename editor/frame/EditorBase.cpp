#include "editor/frame/EditorBase.h"

#include "core/midi/MidiMappings.h"
#include "core/params/UsesParametersRegistry.h"
#include "core/plugin/PluginCore.h"
#include "core/plugin/WrapperType.h"
#include "core/presets/DocumentState.h"
#include "core/presets/PresetAttributes.h"
#include "core/undo/UndoHandler.h"
#include "core/util/ModifiedFlag.h"
#include "editor/commands/CommandWidgetTypes.h"
#include "editor/commands/SvgCommandButton.h"
#include "editor/commands/UndoRedoButton.h"
#include "editor/dialogs/PartsetSaveDialog.h"
#include "editor/frame/EditorUnits.h"
#include "editor/frame/OpenGLAvailability.h"
#include "editor/frame/TopMenuButton.h"
#include "editor/learn/MidiReticles.h"
#include "editor/meters/MeterTypes.h"
#include "editor/meters/MidiIndicator.h"
#include "editor/text/ProgramNameComponent.h"
#include "editor/text/TempoWidget.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetFactory.h"
#include "storage/log/InstanceLog.h"
#include "storage/presets/PresetNavigator.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/perframe/PerFrame.h"
#include "toolkit/svg/DrawableSearch.h"
#include "toolkit/widgets/HeaderComponent.h"
#include "toolkit/widgets/HoverBox.h"
#include "toolkit/widgets/SvgPushButton.h"
#include "toolkit/windows/OpenedWindows.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
/** One tooltip window serves every editor of the process; the first editor creates it and the
    last one deletes it. Editors of several plug-in instances may live on different threads of a
    host that runs more than one message loop, hence the lock. */
struct SharedTooltip
{
    juce::SpinLock lock;
    juce::TooltipWindow* window = nullptr;
    int users = 0;
};

SharedTooltip& sharedTooltip()
{
    static SharedTooltip shared;
    return shared;
}

juce::TooltipWindow* acquireTooltipWindow()
{
    auto& shared = sharedTooltip();
    const juce::SpinLock::ScopedLockType lock (shared.lock);

    if (shared.users++ == 0)
    {
        delete shared.window;
        shared.window = new juce::TooltipWindow (nullptr, EditorBase::tooltipCreationDelayMs);
    }

    return shared.window;
}

void releaseTooltipWindow()
{
    auto& shared = sharedTooltip();
    const juce::SpinLock::ScopedLockType lock (shared.lock);

    if (shared.users > 0 && --shared.users == 0)
    {
        delete shared.window;
        shared.window = nullptr;
    }
}

/** The body deletes the panels still inside it, so that a product may hand them over. */
class Body : public juce::Component
{
public:
    ~Body() override { deleteAllChildren(); }
};

/** Sizes derived from a requested scale stay within what a window system can show. A request
    far outside the allowed scales is clamped by resized anyway. */
constexpr double minSizeScale = editorunits::minScale / 2.0;
constexpr double maxSizeScale = editorunits::maxScale * 2.0;

/** The editors alive in this process, one per plug-in instance with its window open. The last one
    to go also takes the windows that belong to no editor. [message thread] */
int liveEditors = 0;
} // namespace

void dismissModalComponents() { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); }

const char* const EditorBase::openGLRendererName = "OpenGL Renderer";
const char* const EditorBase::uiScaleKey = "UiScale";
const char* const EditorBase::appUiScaleKey = "AppUiScale";
const char* const EditorBase::gfxEngineKey = "GfxEngine";

//==============================================================================
EditorBase::Content::Content (std::unique_ptr<juce::Component> bodyToShow, juce::Colour backgroundColour)
    : body (std::move (bodyToShow)), background (backgroundColour)
{
    setOpaque (true);
    show (*body);
}

EditorBase::Content::~Content()
{
    page.reset();
    body.reset();
}

void EditorBase::Content::paint (juce::Graphics& g) { g.fillAll (background); }

void EditorBase::Content::resized()
{
    body->setBounds (getLocalBounds());
    if (page != nullptr)
        page->setBounds (getLocalBounds());
}

void EditorBase::Content::showPage (std::shared_ptr<juce::Component> pageToShow)
{
    if (pageToShow == nullptr || (page == pageToShow && shown == page.get()))
        return;

    if (shown != nullptr)
        removeChildComponent (shown);

    page = std::move (pageToShow);
    show (*page);
}

void EditorBase::Content::showBody()
{
    if (shown == body.get())
        return;

    // The page may be the last owner of itself; keep it alive until it has left the content.
    const auto leaving = std::move (page);
    if (shown != nullptr)
        removeChildComponent (shown);

    show (*body);
}

void EditorBase::Content::show (juce::Component& component)
{
    shown = &component;
    component.setBounds (getLocalBounds());
    addAndMakeVisible (component);

    if (component.isShowing())
        component.grabKeyboardFocus();
}

//==============================================================================
EditorBase::EditorBase (PluginCore& coreToUse, logging::InstanceLog* log, const EditorBaseOptions& optionsToUse)
    : juce::AudioProcessorEditor (coreToUse),
      pluginCore (coreToUse),
      instanceLogger (log),
      frameOptions (optionsToUse),
      coreChanger (coreToUse),
      coreReader (coreToUse),
      coreCommands (coreToUse),
      coreCallback (coreToUse),
      corePresetLoader (coreToUse),
      coreUndo (coreToUse),
      coreActions (coreToUse),
      parameterBroadcast (coreToUse.getParameterBroadcaster()),
      statusBroadcast (coreToUse.getStatusBroadcaster()),
      coreModifiedFlag (static_cast<ProcessCoreCallback&> (coreToUse).getModifiedFlag()),
      coreShortcuts (coreToUse.getShortcuts()),
      coreDocument (coreToUse.getDocumentState()),
      documentAttributes (coreToUse.getDocumentState().getAttributes()),
      parameterBindings (std::make_unique<UsesParametersRegistry>())
{
    ++liveEditors;
    tooltips = acquireTooltipWindow();

    frameListeners = std::make_unique<PerFrame>();
    parameterPoller = std::make_unique<ParameterMonitor> (coreReader);
    widgetMaker = std::make_unique<WidgetFactory>();

    if (pluginCore.isMidiLearnEnabled())
        if (auto* mappings = pluginCore.getMidiMappings())
            learnOverlay = std::make_unique<MidiReticles> (*mappings, *frameListeners, coreActions, coreShortcuts,
                                                           frameOptions.learnColour);

    if (instanceLogger != nullptr)
        instanceLogger->write ("Creating UI");

    setOpaque (true);
    setWantsKeyboardFocus (true);
    currentScale = 1.0;

    sizeLimits.setSizeLimits (431, 322, 3448, 2580);
    sizeLimits.setFixedAspectRatio (static_cast<double> (editorunits::designWidth) / editorunits::designHeight);

    frameContent = std::make_unique<Content> (std::make_unique<Body>(), frameOptions.backgroundColour);
    frameContent->setBounds (0, 0, editorunits::designWidth, editorunits::designHeight);
    addAndMakeVisible (*frameContent);

    registerBaseWidgetTypes();
    parameterPoller->addListener (this);

    widgetMaker->init (this, &widgetTypes, parameterBindings.get(), &coreChanger, &coreReader, &coreCommands,
                       &coreCallback, &coreUndo, &coreActions);

    createHeader();

    parameterBroadcast.addListener (this);
    statusBroadcast.addListener (this);
    // Activity from before the editor existed must not light the lamps.
    pluginCore.takeMidiInActivity();
    pluginCore.takeMidiOutActivity();

    coreDocument.addListener (this);
    documentAttributes.addChangeListener (this);
    updateProgramName();

    startTimer (firstFrameDelayMs);

    registerCommandTooltips();
    coreShortcuts.addListener (this);

    if (tooltips != nullptr)
        tooltips->setMillisecondsBeforeTipAppears (tooltipDelayMs);

    if (auto maker = EditorBrowsers::getMaker())
        browsers = maker (*this);
}

EditorBase::~EditorBase()
{
    // The windows the editor opened go first and at once, while the editor their pages apply
    // their settings to is still whole. Left to the modal manager, they would be deleted from a
    // later message, and a plug-in's host may have deleted the processor by then. The same holds
    // for the plug-in's window inside the host's. Another instance's windows stay.
    --liveEditors;
    OpenedWindows::closeAllOf (*this, liveEditors == 0 ? OpenedWindows::Unowned::close : OpenedWindows::Unowned::stay);
    leaveHostWindow();

    if (instanceLogger != nullptr)
        instanceLogger->write ("Closing UI");

    coreShortcuts.removeListener (this);
    parameterPoller->removeListener (this);

    saveUiScale();
    storeRenderingEngine();

    documentAttributes.removeChangeListener (this);
    coreDocument.removeListener (this);
    parameterBroadcast.removeListener (this);
    statusBroadcast.removeListener (this);

    OpenedWindows::cancelModalComponentsOf (*this);
    stopFrameTimer();

    // A page or a hover box still open reports its close while it goes, which the browsers hear;
    // the editor no longer listens to the document by then.
    closeOverlay();
    browsers.reset();
    glContext.detach();

    learnOverlay.reset();
    deleteHeaderAndFooter();

    // Widgets leave the factory, the registry and the per-frame list as they go, so the content
    // goes before all three.
    frameContent.reset();
    widgetMaker.reset();
    cornerResizer.reset();
    parameterPoller.reset();
    frameListeners.reset();

    releaseTooltipWindow();
    tooltips = nullptr;
}

//==============================================================================
void EditorBase::registerBaseWidgetTypes()
{
    // The level, voice and CPU meters (6, 8, 5), then the undo/redo button (13), the command
    // button (3), the scaled image panel (23) and the partset open and save buttons (11, 12),
    // all before the product registers its own.
    registerMeterTypes (widgetTypes, *frameListeners, pluginCore.getAudioState());
    registerCommandWidgetTypes (widgetTypes, *frameListeners, coreUndo);
}

void EditorBase::leaveHostWindow()
{
    // JUCE's VST 2 wrapper on Linux deletes the window component it shows the editor in only
    // after it has handed the message loop back to the plug-in's own message thread, so that
    // window's peer would be destroyed on the host's thread while the message thread may be
    // painting it. The wrapper deletes the editor first, from its destructor: the editor takes
    // the window off the desktop then, while this thread is still the message thread.
    auto* window = hostWindow.getComponent();
    if (pluginCore.getWrapperNumber() != wrapper::vst || window == nullptr || window->getParentComponent() != nullptr ||
        window->getNumChildComponents() > 0 || ! window->isOnDesktop() ||
        dynamic_cast<juce::TopLevelWindow*> (window) != nullptr)
        return;

    window->removeFromDesktop();
}

void EditorBase::stopFrameTimer()
{
    frameTicksStopped = true;
    stopTimer();
}

//==============================================================================
const char* EditorBase::getUiScaleKey() const noexcept
{
    return pluginCore.getWrapperNumber() == wrapper::standalone ? appUiScaleKey : uiScaleKey;
}

juce::PropertiesFile* EditorBase::getSettings() const { return coreCallback.getSettings(); }

void EditorBase::setContentScale (double scale)
{
    frameContent->setTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
}

void EditorBase::setUiScale (double s)
{
    // A scale that is no positive number (a damaged setting) would give an editor of no size.
    if (! std::isfinite (s) || s <= 0.0)
        s = editorunits::sanitiseScale (s);

    currentScale = std::clamp (s, editorunits::minScale, editorunits::maxScale);
    setContentScale (currentScale);

    const auto sizeScale = std::clamp (s, minSizeScale, maxSizeScale);
    setSize (static_cast<int> (sizeScale * editorunits::designWidth),
             static_cast<int> (sizeScale * editorunits::designHeight));
}

void EditorBase::restoreUiScale()
{
    auto* settings = getSettings();
    setUiScale (settings != nullptr ? settings->getDoubleValue (getUiScaleKey(), 1.0) : 1.0);
}

void EditorBase::saveUiScale()
{
    if (auto* settings = getSettings())
        settings->setValue (getUiScaleKey(), currentScale);
}

void EditorBase::applyUiScaleTransform() { setContentScale (currentScale); }

//==============================================================================
Widget* EditorBase::createWidget (int parentId, int typeId, int widgetId, const std::vector<int>& parameterIndices,
                                  int x, int y, bool visible)
{
    return widgetMaker->createInParent (parentId, typeId, widgetId, parameterIndices, x, y, visible);
}

Widget* EditorBase::createHiddenWidget (int parentId, int typeId, int widgetId,
                                        const std::vector<int>& parameterIndices, int x, int y)
{
    return createWidget (parentId, typeId, widgetId, parameterIndices, x, y, false);
}

Widget* EditorBase::createChildWidget (juce::Component* parent, int typeId, int widgetId,
                                       const std::vector<int>& parameterIndices, int x, int y, bool visible)
{
    auto* widget = widgetMaker->createInParent (0, typeId, widgetId, parameterIndices, x, y, visible);

    if (widget != nullptr && parent != nullptr)
    {
        if (visible)
            parent->addAndMakeVisible (widget);
        else
            parent->addChildComponent (widget);
    }

    return widget;
}

Widget* EditorBase::createHiddenChildWidget (juce::Component* parent, int typeId, int widgetId,
                                             const std::vector<int>& parameterIndices, int x, int y)
{
    return createChildWidget (parent, typeId, widgetId, parameterIndices, x, y, false);
}

int EditorBase::findParameter (ParameterAddress address) { return coreReader.findParameter (address); }

//==============================================================================
void EditorBase::showOverlay (std::shared_ptr<juce::Component> page) { frameContent->showPage (std::move (page)); }

void EditorBase::closeOverlay()
{
    // A browser in the hover box goes at once too, not when the modal manager gets round to it:
    // its audition must be undone before whatever closes the overlays acts on the document.
    delete hoverBox.getComponent();

    if (frameContent != nullptr)
        frameContent->showBody();
}

void EditorBase::handleCommandMessage (int commandId)
{
    if (commandId != closeOverlayMessage || frameContent == nullptr)
        return;

    // The message was posted by a page that closed; a preset manager opened since then (its
    // opening removed the closed page at once) is not the page meant.
    if (const auto& page = frameContent->getPage();
        page != nullptr && browsers != nullptr && browsers->isOpenPresetManager (*page))
        return;

    // Only the page: a hover box opened since then stays.
    frameContent->showBody();
}

//==============================================================================
bool EditorBase::openPresetManager (int mode, EditorBrowsers::CloseCallback onClose)
{
    return browsers != nullptr && browsers->openPresetManager (mode, std::move (onClose));
}

void EditorBase::presetManagerClosed (juce::Component* page, bool accepted)
{
    if (browsers != nullptr && page != nullptr)
        browsers->onPresetManagerClosed (*page, accepted);
}

bool EditorBase::openPartsetBrowser (int partsetKind)
{
    return browsers != nullptr && browsers->openPartsetBrowser (partsetKind);
}

void EditorBase::partsetBrowserClosed (juce::Component* browser, bool accepted)
{
    if (browsers != nullptr && browser != nullptr)
        browsers->onPartsetBrowserClosed (*browser, accepted);
}

void EditorBase::showInHoverBox (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                 int closesOnOutsideClick)
{
    delete hoverBox.getComponent();
    hoverBox = HoverBox::show (std::move (content), &getBody(), area, closesOnOutsideClick != 0).getComponent();
}

HoverBox* EditorBase::getHoverBox() const noexcept { return dynamic_cast<HoverBox*> (hoverBox.getComponent()); }

void EditorBase::showRestoredParameters()
{
    // While the editor goes (a page closing from the destructor) there is nothing left to show,
    // and the product's hooks must not run.
    if (frameTicksStopped)
        return;

    parameterBroadcast.timerCallback();
    frameListeners->callListeners();
}

//==============================================================================
juce::StringArray EditorBase::getRenderingEngines() const
{
    juce::StringArray names;

    if (auto* peer = getPeer())
        names = peer->getAvailableRenderingEngines();

    names.add (openGLRendererName);
    return names;
}

int EditorBase::getCurrentRenderingEngine() const
{
    if (glContext.isAttached())
        return getRenderingEngines().indexOf (openGLRendererName);

    if (auto* peer = getPeer())
        return peer->getCurrentRenderingEngine();

    return -1;
}

void EditorBase::setRenderingEngine (int index)
{
    const auto names = getRenderingEngines();

    if (index < 0 || index >= names.size() || index == getCurrentRenderingEngine())
        return;

    if (names[index] == openGLRendererName)
    {
        // The context keeps JUCE's default pixel format. On a server that cannot make one (no
        // GLX, as on some remote and virtual screens) the renderer in use stays.
        if (openGLCanDrawOnDisplay (juce::OpenGLPixelFormat()))
            glContext.attachTo (*getTopLevelComponent());
        return;
    }

    // Detaching waits for a frame being drawn to end before the context goes.
    glContext.detach();

    if (auto* peer = getPeer())
        peer->setCurrentRenderingEngine (index);
}

void EditorBase::restoreRenderingEngine()
{
    auto* settings = getSettings();
    if (engineRestored || settings == nullptr)
        return;

    setRenderingEngine (getRenderingEngines().indexOf (settings->getValue (gfxEngineKey)));
    engineRestored = true;
}

void EditorBase::storeRenderingEngine()
{
    auto* settings = getSettings();
    if (settings == nullptr)
        return;

    const auto current = getCurrentRenderingEngine();
    if (current < 0)
        return;

    // A choice of OpenGL that this server could not serve stays for the screens that can.
    if (settings->getValue (gfxEngineKey) == openGLRendererName && ! glContext.isAttached() &&
        ! openGLCanDrawOnDisplay (juce::OpenGLPixelFormat()))
        return;

    settings->setValue (gfxEngineKey, getRenderingEngines()[current]);
}

//==============================================================================
juce::TooltipWindow* EditorBase::getSharedTooltipWindow()
{
    auto& shared = sharedTooltip();
    const juce::SpinLock::ScopedLockType lock (shared.lock);
    return shared.window;
}

int EditorBase::getSharedTooltipUsers()
{
    auto& shared = sharedTooltip();
    const juce::SpinLock::ScopedLockType lock (shared.lock);
    return shared.users;
}

//==============================================================================
void EditorBase::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();

    if (auto* parent = getParentComponent())
        hostWindow = parent;

    restoreRenderingEngine();
}

void EditorBase::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff101010)); }

void EditorBase::paintOverChildren (juce::Graphics&) {}

void EditorBase::resized()
{
    if (cornerResizer != nullptr)
        cornerResizer->setBounds (getWidth() - 12, getHeight() - 12, 12, 12);

    currentScale = std::clamp (static_cast<double> (getWidth()) / editorunits::designWidth, editorunits::minScale,
                               editorunits::maxScale);
    setContentScale (currentScale);

    layoutHeaderAndFooter();

    saveUiScale();
}

//==============================================================================
void EditorBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &documentAttributes)
        updateProgramName();
}

void EditorBase::changed (Broadcaster* sender)
{
    if (sender == &coreDocument)
    {
        refreshParameters();
        onDocumentChanged();
    }
    else if (sender == &coreShortcuts)
    {
        registerCommandTooltips();
    }
}

void EditorBase::asyncChanged (AsyncBroadcaster* sender)
{
    if (sender == &parameterBroadcast)
        refreshParameters();

    if (sender == &statusBroadcast)
    {
        // The flags are taken even without a lamp, so that a lamp never shows stale activity.
        if (midiIndicator != nullptr)
        {
            midiIndicator->takeActivityFrom (pluginCore);
        }
        else
        {
            pluginCore.takeMidiInActivity();
            pluginCore.takeMidiOutActivity();
        }

        updateProgramName();
    }
}

void EditorBase::refreshParameters()
{
    const auto anyChanged = parameterPoller->update();

    if (needsFullRefresh() || anyChanged)
    {
        refreshDisplays();

        if (learnOverlay != nullptr)
            learnOverlay->refreshVisibility();
    }
}

MidiReticles::MidiReticle* EditorBase::addMidiReticle (juce::Component* parent, int parameterIndex,
                                                       juce::Component* control)
{
    if (learnOverlay == nullptr || parent == nullptr)
        return nullptr;

    return learnOverlay->add (*parent, parameterIndex, control);
}

void EditorBase::parameterValueChanged (int index, float normalisedValue)
{
    onParameterChanged (index, normalisedValue);
    parameterBindings->parameterChanged (index, normalisedValue);
}

void EditorBase::timerCallback()
{
    // A broadcast raised since the last frame is delivered now rather than by the broadcaster's
    // own timer, so that displays move in step with the frame.
    parameterBroadcast.timerCallback();

    if (frameTicksStopped)
        return;

    frameListeners->callListeners();
    windowBufferKeeper.keep (*this);

    if (! frameTicksStopped && getTimerInterval() != frameIntervalMs)
        startTimer (frameIntervalMs);
}

//==============================================================================
bool EditorBase::vetoQuit() { return false; }

void EditorBase::refreshDisplays() {}

bool EditorBase::needsFullRefresh() { return false; }

void EditorBase::savePartset (int partsetId) { ::savePartset (*this, partsetId); }

//==============================================================================
ParameterManager& EditorBase::getParameterManager() noexcept { return pluginCore.getParameterManager(); }

PresetIO& EditorBase::getPresetIO() noexcept { return pluginCore.getPresetIO(); }

FactoryPresets& EditorBase::getFactoryPresets() noexcept { return pluginCore.getFactoryPresets(); }

filesystem::FileSystem& EditorBase::getFileSystem() noexcept { return pluginCore.getFileSystem(); }

RecentPresets& EditorBase::getRecentPresets() noexcept { return pluginCore.getRecentPresets(); }

PresetNavigator& EditorBase::getPresetNavigator() noexcept { return pluginCore.getPresetNavigator(); }

PartsetRegistry& EditorBase::getPartsetRegistry() noexcept { return pluginCore.getPartsetRegistry(); }

MidiMappings* EditorBase::getMidiMappings() noexcept { return pluginCore.getMidiMappings(); }

bool EditorBase::isMidiLearnEnabled() const noexcept { return pluginCore.isMidiLearnEnabled(); }

presets::MidiPrograms* EditorBase::getMidiPrograms() noexcept { return pluginCore.getMidiPrograms(); }

bool EditorBase::isMidiProgramChangeEnabled() const noexcept { return pluginCore.isMidiProgramChangeEnabled(); }

int EditorBase::getWrapperNumber() const noexcept { return pluginCore.getWrapperNumber(); }

void EditorBase::reapplyState() { pluginCore.reapplyState(); }

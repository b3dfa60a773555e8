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
#include "editor/dialogs/AboutDialogComponent.h"
#include "editor/dialogs/PartsetSaveDialog.h"
#include "editor/dialogs/PreferencesDialog.h"
#include "editor/frame/EditorUnits.h"
#include "editor/frame/TopMenuButton.h"
#include "editor/learn/MidiReticles.h"
#include "editor/meters/MeterTypes.h"
#include "editor/meters/MidiIndicator.h"
#include "editor/text/ProgramNameComponent.h"
#include "editor/text/TempoWidget.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetFactory.h"
#include "storage/library/LibraryUrl.h"
#include "storage/log/InstanceLog.h"
#include "storage/packages/SvgResourceHolder.h"
#include "storage/presets/PresetNavigator.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/perframe/PerFrame.h"
#include "toolkit/svg/DrawableSearch.h"
#include "toolkit/svg/GroupActions.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/widgets/HeaderComponent.h"
#include "toolkit/widgets/HoverBox.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <algorithm>
#include <cmath>
#include <tuple>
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

/** Header icon colours: the resting one and two dimmer shades for pointer feedback (the preset
    step buttons dim less while pressed, the options button while hovered). */
constexpr juce::uint32 iconColour = 0xffd8d8d8;
constexpr juce::uint32 iconDimColour = 0xffc8c8c8;
constexpr juce::uint32 iconDimmerColour = 0xffc0c0c0;

/** A copy of a packaged icon with its group "icon" filled in the colour. */
std::shared_ptr<const juce::Drawable> recolouredIcon (const juce::String& path, juce::uint32 colour)
{
    std::shared_ptr<juce::Drawable> copy = SvgResourceHolder::getInstance()->getCopy (path);
    gfx::FillGroupAction fill { juce::Colour (colour) };
    gfx::applyToGroup (copy.get(), "icon", fill);
    return copy;
}

RowLayout::Spec headerItem (int width, int height, int gapBefore, int gapAfter)
{
    RowLayout::Spec slot (width, height);
    slot.setGapBefore (gapBefore);
    slot.setGapAfter (gapAfter);
    return slot;
}

/** The footer: a plain strip that draws nothing of its own and passes clicks on to its parts. */
class Footer : public juce::Component
{
public:
    Footer() { setInterceptsMouseClicks (false, true); }
};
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

    dismissModalComponents();
    juce::PopupMenu::dismissAllActiveMenus();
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

void EditorBase::createHeader()
{
    auto& body = getBody();

    header = std::make_unique<HeaderComponent> (frameOptions.headerShadow, frameOptions.headerColour,
                                                frameOptions.headerAccentLine);
    body.addAndMakeVisible (*header);
    header->setBounds (0, 0, editorunits::designWidth, frameOptions.headerHeight);
    // Product panels are added to the body later; the header stays in front of them.
    header->setAlwaysOnTop (true);

    newButton = std::make_unique<TopMenuButton> ("New");
    newButton->addListener (this);
    header->addAndMakeVisible (*newButton);

    previousButton = createPresetStepButton (ProgramNameComponent::previousPresetCommand, "framework/prev.svg");

    programName = std::make_unique<ProgramNameComponent> (&coreCommands);
    header->addAndMakeVisible (*programName);

    nextButton = createPresetStepButton (ProgramNameComponent::nextPresetCommand, "framework/next.svg");

    auto makeUndoRedo = [this] (int widgetId, bool redo) {
        std::unique_ptr<UndoRedoButton> button (dynamic_cast<UndoRedoButton*> (
            widgetMaker->createInParent (0, UndoRedoButton::typeId, widgetId, {}, 0, 0, true)));

        if (button != nullptr)
        {
            button->setInsets (2, 2, 2, 2);
            button->setRedo (redo);
            header->addAndMakeVisible (*button);
        }

        return button;
    };

    undoButton = makeUndoRedo (undoButtonId, false);
    redoButton = makeUndoRedo (redoButtonId, true);

    for (auto* slot : { &abButton, &saveButton, &saveAsButton })
    {
        const char* text = slot == &abButton ? "A/B" : slot == &saveButton ? "Save" : "Save as...";
        *slot = std::make_unique<TopMenuButton> (text);
        (*slot)->addListener (this);
        header->addAndMakeVisible (**slot);
    }

    optionsButton = std::make_unique<brel::SvgPushButton>();
    optionsButton->setDrawable (brel::Button::normal,
                                gfx::loadIcon ("framework/settings.svg", juce::Colour (iconColour)));
    optionsButton->setDrawable (brel::Button::over,
                                gfx::loadIcon ("framework/settings.svg", juce::Colour (iconDimColour)));
    optionsButton->setDrawable (brel::Button::down,
                                gfx::loadIcon ("framework/settings.svg", juce::Colour (iconDimmerColour)));
    optionsButton->setInset (3.0f);
    header->addAndMakeVisible (*optionsButton);
    optionsButton->addListener (this);

    if (frameOptions.showFooter)
    {
        footer = std::make_unique<Footer>();
        footer->setBounds (1, editorunits::designHeight - frameOptions.footerHeight, editorunits::designWidth - 2,
                           frameOptions.footerHeight);
        footer->setAlwaysOnTop (true);
        body.addAndMakeVisible (*footer);

        // A VST3 host shows MIDI activity itself.
        if (pluginCore.getWrapperNumber() != wrapper::vst3)
        {
            midiIndicator = std::make_unique<MidiIndicator> (frameOptions.darkFooter, *frameListeners);
            footer->addAndMakeVisible (*midiIndicator);

            if (pluginCore.getWrapperNumber() == wrapper::standalone)
            {
                tempoWidget = std::make_unique<TempoWidget> (frameListeners.get(), frameOptions.darkFooter);
                footer->addAndMakeVisible (*tempoWidget);
            }
        }
    }

    headerLayout.setMargins (8);
    headerLayout.add (newButton.get(), headerItem (32, 22, 8, 8));
    headerLayout.add (previousButton.get(), headerItem (14, 22, 8, 4));
    headerLayout.add (programName.get(), headerItem (240, 28, 4, 4));
    headerLayout.add (nextButton.get(), headerItem (14, 22, 4, 4));
    headerLayout.add (undoButton.get(), headerItem (22, 22, 12, 3));
    headerLayout.add (redoButton.get(), headerItem (22, 22, 3, 12));
    headerLayout.add (abButton.get(), headerItem (26, 22, 8, 8));
    headerLayout.add (saveButton.get(), headerItem (40, 22, 8, 8));
    headerLayout.add (saveAsButton.get(), headerItem (52, 22, 8, 8));
    auto optionsItem = headerItem (22, 22, 2, 2);
    optionsItem.setAtEnd (1);
    headerLayout.add (optionsButton.get(), optionsItem);

    const std::pair<juce::Component*, int> focusOrder[] = { { newButton.get(), 1 },    { previousButton.get(), 2 },
                                                            { programName.get(), 3 },  { nextButton.get(), 4 },
                                                            { undoButton.get(), 5 },   { redoButton.get(), 6 },
                                                            { abButton.get(), 7 },     { saveButton.get(), 8 },
                                                            { saveAsButton.get(), 9 }, { optionsButton.get(), 1000 } };

    for (const auto& [component, order] : focusOrder)
        if (component != nullptr)
            component->setExplicitFocusOrder (order);

    cornerResizer = std::make_unique<juce::ResizableCornerComponent> (this, &sizeLimits);
    addAndMakeVisible (*cornerResizer);
}

std::unique_ptr<SvgCommandButton> EditorBase::createPresetStepButton (int commandId, const juce::String& iconPath)
{
    std::unique_ptr<SvgCommandButton> button (dynamic_cast<SvgCommandButton*> (
        widgetMaker->createInParent (0, SvgCommandButton::typeId, commandId, {}, 0, 0, true)));

    if (button == nullptr)
        return nullptr;

    header->addAndMakeVisible (*button);
    button->setInsets (5, 3, 5, 3);
    button->setDrawables (recolouredIcon (iconPath, iconColour), recolouredIcon (iconPath, iconDimColour),
                          recolouredIcon (iconPath, iconDimmerColour));
    return button;
}

void EditorBase::deleteHeaderAndFooter()
{
    tempoWidget.reset();
    midiIndicator.reset();
    footer.reset();

    redoButton.reset();
    undoButton.reset();
    nextButton.reset();
    previousButton.reset();
    optionsButton.reset();
    saveAsButton.reset();
    saveButton.reset();
    abButton.reset();
    newButton.reset();
    programName.reset();
    header.reset();
}

void EditorBase::layoutHeaderAndFooter()
{
    const auto contentWidth = frameContent->getWidth();

    if (header != nullptr)
    {
        header->setBounds (0, 0, contentWidth, header->getHeight());
        headerLayout.layout (header->getLocalBounds());
    }

    if (footer != nullptr)
    {
        footer->setBounds (0, editorunits::designHeight - frameOptions.footerHeight, contentWidth,
                           frameOptions.footerHeight);
        const auto footerWidth = footer->getWidth();
        auto x = footerWidth - 8;

        if (midiIndicator != nullptr)
        {
            x = footerWidth - 31;
            midiIndicator->setBounds (footerWidth - 30, 0, 22, 22);
        }

        if (tempoWidget != nullptr)
            tempoWidget->setBounds (x - 66, 0, 64, 22);
    }
}

void EditorBase::updateProgramName()
{
    if (programName == nullptr)
        return;

    auto text = documentAttributes.getName();

    if (coreModifiedFlag != nullptr && coreModifiedFlag->isModified())
        text << "*";

    programName->setPresetName (text);
}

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

bool EditorBase::sendHeaderCommand (int commandId) { return coreCommands.handleCommand (commandId, 0); }

void EditorBase::newPreset()
{
    dismissModalComponents();
    closeOverlay();
    pluginCore.resetToDefaultState();
}

void EditorBase::showOptionsMenu()
{
    auto* mappings = pluginCore.getMidiMappings();
    const bool learnAvailable = pluginCore.isMidiLearnEnabled();
    auto menu = createOptionsMenu (pluginCore.isMidiProgramChangeEnabled(), learnAvailable,
                                   learnAvailable && mappings != nullptr && mappings->isLearning(), coreShortcuts,
                                   pluginCore.getWrapperNumber() == wrapper::standalone);
    addOptionsMenuItems (menu);

    auto options = juce::PopupMenu::Options();
    if (optionsButton != nullptr)
        options = options.withTargetComponent (optionsButton.get());

    juce::Component::SafePointer<EditorBase> weakEditor (this);
    menu.showMenuAsync (options, [weakEditor] (int item) { optionsMenuFinished (item, weakEditor.getComponent()); });
}

void EditorBase::addOptionsMenuItems (juce::PopupMenu&) {}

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

    editor->sendHeaderCommand (item);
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
    if (current >= 0)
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

    if (! frameTicksStopped && getTimerInterval() != frameIntervalMs)
        startTimer (frameIntervalMs);
}

//==============================================================================
bool EditorBase::vetoQuit() { return false; }

namespace
{
bool runXdgOpen (const juce::String& target)
{
    juce::ChildProcess opener;
    return opener.start (juce::StringArray { "xdg-open", target }, 0);
}

EditorBase::Launcher& currentLauncher()
{
    static EditorBase::Launcher launcher { runXdgOpen };
    return launcher;
}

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

void EditorBase::setLauncher (Launcher launcher)
{
    currentLauncher() = launcher ? std::move (launcher) : Launcher { runXdgOpen };
}

bool EditorBase::launch (const juce::String& target) { return currentLauncher() (target); }

bool EditorBase::handleCommand (int commandId, int argument)
{
    if (isRefusedWhileModal (commandId) && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return handleProductCommand (commandId, argument);

    switch (commandId)
    {
        case aboutCommand:
            showAbout();
            return true;

        case saveCommand:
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
            return handleCommand (saveAsCommand, argument);

        // Without browsers (no maker installed) these open nothing and report so.
        case browsePresetsCommand:
            return openPresetManager (EditorBrowsers::browsePresets);

        case saveAsCommand:
            return openPresetManager (EditorBrowsers::savePreset);

        case openPartsetCommand:
            if (browsers == nullptr)
                return false;
            // A kind that is not registered shows nothing; the command still counts as handled.
            openPartsetBrowser (argument);
            return true;

        case programChangeListCommand:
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
        send (mappings != nullptr && mappings->isLearning() ? stopMidiLearnCommand : startMidiLearnCommand);
    }
    else
    {
        const bool deleting = key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey);
        return deleting && ! key.getModifiers().isAnyModifierKeyDown();
    }

    return true;
}

void EditorBase::loadPreset (const juce::String& url, bool addToRecents)
{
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

void EditorBase::refreshDisplays() {}

bool EditorBase::needsFullRefresh() { return false; }

void EditorBase::savePartset (int partsetId) { ::savePartset (*this, partsetId); }

std::vector<PreferencesPageFactory> EditorBase::getPreferencesPages() { return ::getPreferencesPages (*this); }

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

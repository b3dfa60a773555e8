/*
 * Builds the product's editor: it registers extra widget types, loads the partset icons and knob
 * shadows, then lays out the voice, time, grain, LFO, input/output and right-hand tabs on a UiBody
 * placed inside the base editor's body. Alternate pages and overlapping knobs are shown or hidden
 * by visibility rules keyed on parameters. Their predicates read choices that the editor caches:
 * visible voice and LFO, tempo sync, per-voice shift mode, per-LFO sync and tracking panel. The
 * constructor seeds those caches from stored values before the first applyAll. After that,
 * onParameterChanged keeps the caches current, reapplies the rules for the changed parameter and
 * refreshes the MIDI-learn reticles. It also recolours modulation depth knobs, resnaps the
 * sync-time knobs and updates the voice-on dots.
 */
#include "editor/product/UIEditor.h"

#include "core/params/ParameterManager.h"
#include "core/params/ParameterReader.h"
#include "editor/commands/ContainerWidget.h"
#include "editor/commands/PartsetOpen.h"
#include "editor/commands/PartsetSave.h"
#include "editor/commands/ShadowMaker.h"
#include "editor/controls/RadioButtonBase.h"
#include "editor/meters/WexVUMeter.h"
#include "editor/product/Divider.h"
#include "editor/product/FilterFrame.h"
#include "editor/product/GridComponent.h"
#include "editor/product/HighlightedRotary.h"
#include "editor/product/IconToggleButton.h"
#include "editor/product/LFOColourPanel.h"
#include "editor/product/ModRotary.h"
#include "editor/product/PellinBigLabel.h"
#include "editor/product/PellinParamLabel.h"
#include "editor/product/PitchDisplay.h"
#include "editor/product/ProductControlTypes.h"
#include "editor/product/ProductLook.h"
#include "editor/product/SmallRotary.h"
#include "editor/product/Tab.h"
#include "editor/product/TextRadioButton.h"
#include "editor/product/UiBody.h"
#include "editor/product/VoiceStateDisplay.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetFactory.h"
#include "processor/params/ParameterIndex.h"
#include "processor/tables/SyncTimeTable.h"
#include "storage/packages/SvgResourceHolder.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/widgets/HeaderComponent.h"
#include "toolkit/widgets/SvgComp.h"
#include "toolkit/widgets/SvgToggleButton.h"

#include <algorithm>
#include <cmath>

namespace
{
using P = ParameterIndex;
using V = VoiceParameter;
using L = LfoParameter;

// Shadow ids for ShadowMaker: each is registered in the constructor as its own crop of the same
// image and later chosen per knob through addShadowTo.
constexpr int standardShadow = 0;
constexpr int depthShadow = 1;
constexpr int dryShadow = 2;

/** The gain knobs' detent: 0 dB on their scale. */
constexpr float unityGainDetent = 0.795455f;

// Passed to EditorBase in the constructor's initialiser list, so the header, background and footer
// styling is fixed before any tab is built.
EditorBaseOptions productOptions()
{
    return EditorBaseOptions()
        .withHeaderHeight (50)
        .withHeaderColour (juce::Colour (0xff222530))
        .withBackgroundColour (juce::Colour (0xff0e0f19))
        .withHeaderAccentLine (true)
        .withDarkFooter (true);
}

/** Each of red, green and blue raised by the amount, clamped at 255; alpha kept. */
juce::Colour brighter (juce::Colour c, int amount)
{
    // The byte is promoted to int before the addition, so 250 raised by 16 gives 266, which is
    // clamped to 255 instead of wrapping round to a small value.
    auto raise = [amount] (juce::uint8 v) { return static_cast<juce::uint8> (std::min (255, v + amount)); };
    return juce::Colour (raise (c.getRed()), raise (c.getGreen()), raise (c.getBlue()), c.getAlpha());
}

/** Tune detents in semitones: 12 below the centre and 12 above, mirrored about it. */
void addTuneDetents (RotaryBase& knob)
{
    // Twenty-five positions with 0.5 at index 12, so twelve detents lie on each side of the
    // centre.
    static constexpr float detents[] = { 0.0f,       0.0416493f, 0.0832986f, 0.1249479f, 0.1665972f,
                                         0.2082466f, 0.2498959f, 0.2915452f, 0.3331945f, 0.3748438f,
                                         0.4164931f, 0.4581424f, 0.5f,       0.5418575f, 0.5835069f,
                                         0.6251562f, 0.6668055f, 0.7084548f, 0.7501041f, 0.7917534f,
                                         0.8334028f, 0.8750520f, 0.9167014f, 0.9583507f, 1.0f };
    // Snap mode 1 here and in the diatonic table, while snapTo uses mode 2 for its single detent.
    knob.setSnapMode (1);

    for (float d : detents)
        knob.addDetent (d);
}

/** Diatonic detents: seven scale steps either side of a middle that lies just below 0.5. */
void addDiatonicTuneDetents (RotaryBase& knob)
{
    // Fifteen positions, index 7 being the middle one, so seven detents lie on each side of it.
    static constexpr float detents[] = { 0.0f,       0.0713776f, 0.1427552f, 0.2141328f, 0.2855104f,
                                         0.3568879f, 0.4282655f, 0.4996431f, 0.5717345f, 0.6431121f,
                                         0.7144896f, 0.7858672f, 0.8572448f, 0.9286224f, 1.0f };
    knob.setSnapMode (1);

    for (float d : detents)
        knob.addDetent (d);
}

// Callers pass the result of a dynamic_cast straight in; a knob that is not a RotaryBase arrives
// as null and gets no detent.
void snapTo (RotaryBase* knob, float detent)
{
    if (knob == nullptr)
        return;

    knob->setSnapMode (2);
    knob->addDetent (detent);
}

/** A caption whose width follows its text (fixed is false) or that keeps its bounds and centres
    its text. */
juce::Component* addBigLabel (juce::Component& parent, const juce::String& text, int x, int y, int w, int h,
                              bool fixedSize = false)
{
    // Passes 0 as the label flags when fixedSize is set, and the widthFollowsText flag otherwise.
    auto* label = new PellinBigLabel (fixedSize ? 0 : MetroTextLabel::widthFollowsText);
    label->setBounds (x, y, w, h);

    if (fixedSize)
        label->setJustification (juce::Justification::centred);

    label->setText (text);
    parent.addAndMakeVisible (label);
    return label;
}

// Unlike addBigLabel, the text is always centred within the given bounds.
juce::Component* addParamLabel (juce::Component& parent, const juce::String& text, int x, int y, int w, int h)
{
    auto* label = new PellinParamLabel();
    label->setBounds (x, y, w, h);
    label->setJustification (juce::Justification::centred);
    label->setText (text);
    parent.addAndMakeVisible (label);
    return label;
}

// Drawn above its siblings and ignoring the mouse, so a divider laid over a page never blocks
// clicks on the controls beneath it. Its line colour matches the background colour set in
// productOptions.
void addDivider (juce::Component& parent, int x, int y, int w, int h)
{
    auto* divider = new Divider();
    divider->setLineColour (juce::Colour (0xff0e0f19));
    divider->setBounds (x, y, w, h);
    divider->setAlwaysOnTop (true);
    divider->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (divider);
}

// Callers dereference the returned tab at once to use it as the parent of its labels and widgets.
Tab* addTab (juce::Component& parent, float tabWidth, int x, int y, int w, int h)
{
    auto* tab = new Tab (tabWidth);
    tab->setBounds (x, y, w, h);
    parent.addAndMakeVisible (tab);
    return tab;
}

// A null widget, or one that is not a WexRotary, is left unchanged; the same holds for the setters
// below.
void setCaption (Widget* widget, const juce::String& caption)
{
    if (auto* knob = dynamic_cast<WexRotary*> (widget))
        knob->setCaption (caption);
}

// ownChoice is the value this button stands for and maxIndex the highest choice in its group. For
// example, the four filter-type buttons take choices 0 to 3 with maxIndex 3.
void setChoice (Widget* widget, int ownChoice, int maxIndex)
{
    if (auto* radio = dynamic_cast<RadioButtonBase*> (widget))
        radio->setChoice (ownChoice, maxIndex);
}

// Sets the public bipolar flag directly; used for tune and pan, whose neutral point is the centre
// of travel.
void setBipolar (Widget* widget)
{
    if (auto* knob = dynamic_cast<HighlightedRotary*> (widget))
        knob->bipolar = true;
}

/** Recolours a knob of a voice or LFO page, repainting only on a change. */
void setKnobColour (Widget* widget, juce::Colour colour)
{
    // The casts are tried in this order; a widget of any other type keeps its colour.
    if (auto* knob = dynamic_cast<HighlightedRotary*> (widget))
        knob->setHighlightColour (colour);
    else if (auto* modKnob = dynamic_cast<ModRotary*> (widget))
        modKnob->setHighlightColour (colour);
    else if (auto* smallKnob = dynamic_cast<SmallRotary*> (widget))
        smallKnob->setHighlightColour (colour);
}
} // namespace

//==============================================================================
UIEditor::UIEditor (PluginCore& core, logging::InstanceLog* instanceLog)
    : EditorBase (core, instanceLog, productOptions()), visibilityRules (*this, getWidgetFactory())
{
    // Read once here; reticle() checks it for every MIDI-learn mark, so it has to be set before
    // any build call.
    midiLearnEnabled = isMidiLearnEnabled();

    // Product widget types have to be registered before the build calls place widgets of those
    // types, and the icons have to be loaded before addPartsetButtons hands them out.
    registerProductTypes();
    createPartsetIcons();

    // Lives only for the duration of the constructor; each build call adds shadows to its knobs
    // through it.
    ShadowMaker shadows;
    const juce::String shadowImage ("plugin/rotary_shadow2.png");
    shadows.registerShadow (standardShadow, shadowImage, 2, 27, 73, 60, 0.75f);
    shadows.registerShadow (depthShadow, shadowImage, 2, 7, 58, 47, 0.75f);
    shadows.registerShadow (dryShadow, shadowImage, 2, 27, 58, 47, 0.75f);

    // Created before the build calls, since they add tabs to it and add the voice dots and LFO
    // panels directly to it.
    body = std::make_unique<UiBody>();
    body->setTopLeftPosition (bodyX, bodyY);
    getBody().addAndMakeVisible (*body);

    // buildRightHandTab creates the grid, which listenToGridParameters and the grid visibility
    // rule below both depend on.
    buildVoiceTab (shadows);
    buildTimeAndGrainTabs (shadows);
    buildLfoTab (shadows);
    buildInputOutputGroup (shadows);
    buildRightHandTab (shadows);
    listenToGridParameters();
    addLogo();

    auto& reader = getParameterReader();

    // Seeds the caches the visibility predicates read; applyAll below would otherwise see default
    // values instead of the stored ones.
    for (int i = 0; i < numVoices; ++i)
        voiceModes[static_cast<size_t> (i)] = storedChoiceOf (P::voice (i, V::shiftMode));

    for (int j = 0; j < numLfos; ++j)
        lfoTempoSyncs[static_cast<size_t> (j)] = storedChoiceOf (P::lfo (j, L::tempoSync)) != 0;

    visibleLfo = storedChoiceOf (P::visibleLfo);
    tempoSyncOn = storedChoiceOf (P::tempoSync) != 0;
    visibleVoice = storedChoiceOf (P::visibleVoice);
    trackingPanelShown = storedChoiceOf (P::bottomPanel) != 0;
    juce::ignoreUnused (reader);

    // The quantize group is found by its fixed id. As with the delay and sync-time knob pair, the
    // final flag picks whether the target shows when the predicate holds (true) or when it fails
    // (false).
    visibilityRules.addForWidget (quantizeGroupId, { P::tempoSync }, &UIEditor::isTempoSyncOn, 0, true);

    // The rule targets the grid's parent page, which is visible while the bottom panel choice is
    // 0. If the grid failed to create, no rule is added.
    if (auto* gridPage = grid != nullptr ? grid->getParentComponent() : nullptr)
        visibilityRules.add (gridPage, { P::bottomPanel }, &UIEditor::isTrackingPanelShown, 0, false);

    // The pitch display's parent is the tracking page, so that page shows while the bottom panel
    // choice is non-zero.
    if (auto* display = getWidgetFactory().findWidget (pitchDisplayId))
        visibilityRules.add (display->getParentComponent(), { P::bottomPanel }, &UIEditor::isTrackingPanelShown, 0,
                             true);

    // Initial sync-time steps come first, then one pass over all rules so that pages and alternate
    // knobs match the stored state. Reticles are refreshed last so they follow that visibility.
    updateSyncTimeSnapping();
    visibilityRules.applyAll();
    refreshReticles();
    restoreUiScale();
}

UIEditor::~UIEditor()
{
    // Runs before any member is released, so no frame callback runs during the teardown below.
    stopFrameTimer();

    // The listener is removed before the button is destroyed.
    if (freezeButton != nullptr)
        freezeButton->removeListener (this);

    // Taken out of the header layout while the logo still exists, so the layout keeps no pointer
    // to a freed component.
    if (logo != nullptr)
        getHeaderLayout().remove (logo.get());

    freezeButton.reset();
    logo.reset();
    // Raw pointers into widgets are dropped before the body that holds those widgets is released
    // last.
    modDepthKnobs.clear();
    partsetIcons = {};
    grid = nullptr;
    voiceStateDisplays = {};
    syncTimeKnobs = {};
    body.reset();
}

//==============================================================================
void UIEditor::registerProductTypes()
{
    auto& registry = getTypeRegistry();
    registerProductControlTypes (registry);
    // Wraps the raw pointer from createGridComponent in a unique_ptr, which is what the maker has
    // to return.
    registry.registerType (GridComponent::widgetType, WidgetTypeRegistry::PlainMaker { [] {
                               return std::unique_ptr<Widget> (createGridComponent());
                           } });
    // The pitch display maker receives the editor's per-frame source.
    registry.registerType (PitchDisplay::typeId, PitchDisplay::maker (getPerFrame()));
    registry.registerType (ContainerWidget::typeId, WidgetTypeRegistry::PlainMaker { &ContainerWidget::create });
}

void UIEditor::createPartsetIcons()
{
    // Three states per icon: white for normal, light grey for hover and dark grey for pressed.
    const juce::Colour white (0xffffffff), lightGrey (0xffd3d3d3), darkGrey (0xff555555);
    partsetIcons.openNormal = gfx::loadIcon ("plugin/load.svg", white);
    partsetIcons.openOver = gfx::loadIcon ("plugin/load.svg", lightGrey);
    partsetIcons.openDown = gfx::loadIcon ("plugin/load.svg", darkGrey);
    partsetIcons.saveNormal = gfx::loadIcon ("plugin/disk.svg", white);
    partsetIcons.saveOver = gfx::loadIcon ("plugin/disk.svg", lightGrey);
    partsetIcons.saveDown = gfx::loadIcon ("plugin/disk.svg", darkGrey);
}

//==============================================================================
Widget* UIEditor::place (juce::Component& parent, int type, int widgetId, const std::vector<int>& parameters, int x,
                         int y, int w, int h, bool visible)
{
    // A widgetId of 0 draws a fresh id from the factory. Fixed ids are passed for widgets that are
    // later looked up or bound by id, such as the quantize group, grid, pitch display and meters.
    auto& factory = getWidgetFactory();
    const int id = widgetId != 0 ? widgetId : factory.nextWidgetId();
    auto* widget = createChildWidget (&parent, type, id, parameters, x, y, visible);

    // With a width or height of zero, the widget keeps whatever size createChildWidget gave it.
    if (widget != nullptr && w > 0 && h > 0)
        widget->setBounds (x, y, w, h);

    return widget;
}

juce::Component* UIEditor::reticle (juce::Component& parent, int parameterIndex, juce::Component* control, int x, int y,
                                    int w, int h)
{
    // With MIDI learn off no mark is made; every caller ignores the return value, so null is
    // harmless here.
    if (! midiLearnEnabled)
        return nullptr;

    // A control is passed only where two alternate knobs share a spot: delay and sync time, the
    // two tune knobs, and the two LFO rates.
    auto* mark = addMidiReticle (&parent, parameterIndex, control);

    if (mark != nullptr)
        mark->setBounds (x, y, w, h);

    return mark;
}

void UIEditor::addPartsetButtons (juce::Component& parent, int kind, int openX, int saveX, int y,
                                  juce::Component** openOut, juce::Component** saveOut)
{
    // kind tells the buttons which partset they handle: 0 for grains, 1 for tracking and i + 2 for
    // voice i. The drawables are given in normal, down, over order.
    if (auto* open = dynamic_cast<PartsetOpen*> (place (parent, PartsetOpen::typeId, 0, {}, openX, y, 16, 16)))
    {
        open->setKind (kind);
        open->setDrawables (partsetIcons.openNormal, partsetIcons.openDown, partsetIcons.openOver);

        // Out-pointers are optional; only voice pages ask for them, to attach visibility rules.
        if (openOut != nullptr)
            *openOut = open;
    }

    if (auto* save = dynamic_cast<PartsetSave*> (place (parent, PartsetSave::typeId, 0, {}, saveX, y, 16, 16)))
    {
        save->setKind (kind);
        save->setDrawables (partsetIcons.saveNormal, partsetIcons.saveDown, partsetIcons.saveOver);

        if (saveOut != nullptr)
            *saveOut = save;
    }
}

void UIEditor::setVoiceColourIcons (juce::Component* button, const juce::String& iconPath, juce::Colour colour)
{
    // Sets only the on-state drawables, in the voice colour and 8 and 16 steps brighter; a button
    // that is not an IconToggleButton is left unchanged.
    if (auto* iconButton = dynamic_cast<IconToggleButton*> (button))
        iconButton->setOnDrawables (gfx::loadIcon (iconPath, colour), gfx::loadIcon (iconPath, brighter (colour, 8)),
                                    gfx::loadIcon (iconPath, brighter (colour, 16)));
}

//==============================================================================
void UIEditor::buildVoiceTab (ShadowMaker& shadows)
{
    auto& voiceTab = *addTab (*body, 186.0f, 2, 20, 490, 392);
    addBigLabel (voiceTab, "VOICE", 10, 0, 40, 24);

    for (int i = 0; i < numVoices; ++i)
    {
        // One radio per voice, spaced 22 pixels apart and all bound to visibleVoice, with voice i
        // standing for choice i.
        setChoice (place (voiceTab, productTypes::voiceTextRadio, 0, { P::visibleVoice }, 50 + 22 * i, 2, 17, 20), i,
                   numVoices - 1);

        // The dot is added to body rather than the tab, so its bounds are in body coordinates.
        auto* dot = new VoiceStateDisplay (i);
        dot->setBounds (58 + 22 * i, 8, 5, 5);
        dot->setWantsKeyboardFocus (false);
        dot->setOn (storedChoiceOf (P::voice (i, V::on)) != 0);
        body->addAndMakeVisible (dot);
        // Kept so onParameterChanged can switch the dot when the voice's on parameter changes.
        voiceStateDisplays[static_cast<size_t> (i)] = dot;
    }

    // A single reticle spans the whole row of voice radios.
    reticle (voiceTab, P::visibleVoice, nullptr, 48, 1, 114, 24);

    for (int i = 0; i < numVoices; ++i)
        buildVoicePage (voiceTab, i, shadows);
}

void UIEditor::buildVoicePage (juce::Component& voiceTab, int i, ShadowMaker& shadows)
{
    // Maps a voice parameter kind to its global index for voice i.
    auto index = [i] (V kind) { return P::voice (i, kind); };
    const auto colour = productColour (i);

    juce::Component* partsetOpen = nullptr;
    juce::Component* partsetSave = nullptr;
    // Voice partsets use kinds from 2 upwards, so they never share kind 0 (grains) or 1
    // (tracking).
    addPartsetButtons (voiceTab, i + 2, 442, 466, 4, &partsetOpen, &partsetSave);

    // Every voice page occupies the same bounds; the isVisibleVoice rule at the end leaves only
    // the selected voice's page visible.
    auto& page = *place (voiceTab, containerType, 0, {}, 0, 26, 490, 366);

    // Delay.
    addBigLabel (page, "DELAY", 10, 4, 80, 24);
    addParamLabel (page, "MODE", 58, 27, 94, 24);

    // The mode box keeps its own height but is widened to 94 to match its label.
    if (auto* mode = place (page, productTypes::labelessMetroBox, 0, { index (V::shiftMode) }, 58, 50))
        mode->setSize (94, mode->getHeight());

    reticle (page, index (V::shiftMode), nullptr, 56, 49, 98, 24);

    // Delay time and sync time sit at the same position (13, 90). The sync knob is created hidden,
    // and the tempo sync rules at the end decide which of the two shows.
    auto* delayTime = place (page, productTypes::highlightedRotary, 0, { index (V::delayTime) }, 13, 90);
    setCaption (delayTime, "TIME");
    setKnobColour (delayTime, colour);
    reticle (page, index (V::delayTime), delayTime, 11, 108, 60, 82);

    // Bound to timeSnap as well as the voice's sync time.
    auto* syncTime =
        place (page, productTypes::highlightedRotaryAlt, 0, { index (V::syncTime), P::timeSnap }, 13, 90, 0, 0, false);
    setCaption (syncTime, "TIME");
    setKnobColour (syncTime, colour);
    shadows.addShadowTo (syncTime, standardShadow);
    // Kept so updateSyncTimeSnapping can set the step count from the quantize choice.
    syncTimeKnobs[static_cast<size_t> (i)] = dynamic_cast<HighlightedRotary*> (syncTime);
    reticle (page, index (V::syncTime), syncTime, 11, 108, 60, 82);

    auto* feedback = place (page, productTypes::highlightedRotary, 0, { index (V::feedback) }, 78, 90);
    setCaption (feedback, "FEEDBACK");
    setKnobColour (feedback, colour);
    shadows.addShadowTo (feedback, standardShadow);
    reticle (page, index (V::feedback), nullptr, 76, 108, 60, 82);

    // Overlaps the diatonic tune knob at (143, 90); the shift mode rules at the end show this one
    // unless the mode is diatonic.
    auto* tune = place (page, productTypes::highlightedRotary, 0, { index (V::tune) }, 143, 90);

    if (auto* knob = dynamic_cast<RotaryBase*> (tune))
        addTuneDetents (*knob);

    setCaption (tune, "TUNE");
    setBipolar (tune);
    setKnobColour (tune, colour);
    reticle (page, index (V::tune), tune, 141, 108, 60, 82);

    auto* diatonicTune =
        place (page, productTypes::highlightedRotary, 0, { index (V::diatonicTune) }, 143, 90, 0, 0, false);

    if (auto* knob = dynamic_cast<RotaryBase*> (diatonicTune))
        addDiatonicTuneDetents (*knob);

    setCaption (diatonicTune, "TUNE");
    setBipolar (diatonicTune);
    setKnobColour (diatonicTune, colour);
    shadows.addShadowTo (diatonicTune, standardShadow);
    reticle (page, index (V::diatonicTune), diatonicTune, 141, 108, 60, 82);

    addDivider (page, 208, 0, 1, 366);

    // Filter.
    addBigLabel (page, "FILTER", 218, 4, 80, 24);
    addParamLabel (page, "TYPE", 230, 27, 94, 24);

    // A frame drawn behind the four filter-type buttons placed just inside it.
    auto* frame = new FilterFrame();
    frame->setBounds (213, 51, 129, 20);
    page.addAndMakeVisible (frame);

    static const char* const filterCaptions[] = { "OFF", "LP", "BP", "HP" };

    // Four buttons spaced 32 pixels apart, each standing for choice k of the filter type,
    // captioned OFF, LP, BP and HP.
    for (int k = 0; k < 4; ++k)
    {
        auto* typeButton = place (page, productTypes::textRadioButton, 0, { index (V::filterType) }, 214 + 32 * k, 52);
        setChoice (typeButton, k, 3);

        if (auto* radio = dynamic_cast<TextRadioButton*> (typeButton))
            radio->setLook (colour, filterCaptions[k]);
    }

    // One reticle covers the whole row of filter buttons.
    reticle (page, index (V::filterType), nullptr, 211, 49, 133, 24);

    auto* cutoff = place (page, productTypes::highlightedRotary, 0, { index (V::fltrCutoff) }, 217, 90);
    setCaption (cutoff, "CUTOFF");
    setKnobColour (cutoff, colour);
    shadows.addShadowTo (cutoff, standardShadow);
    reticle (page, index (V::fltrCutoff), nullptr, 216, 108, 60, 82);

    auto* resonance = place (page, productTypes::highlightedRotary, 0, { index (V::fltrRes) }, 282, 90);
    setCaption (resonance, "RES");
    setKnobColour (resonance, colour);
    shadows.addShadowTo (resonance, standardShadow);
    reticle (page, index (V::fltrRes), nullptr, 280, 108, 60, 82);

    addDivider (page, 347, 0, 1, 366);

    // Mix.
    addBigLabel (page, "MIX", 357, 4, 80, 24);

    auto* power = place (page, productTypes::powerButton, 0, { index (V::on) }, 460, 7);
    setVoiceColourIcons (power, "plugin/power.svg", colour);
    reticle (page, index (V::on), nullptr, 448, 4, 42, 24);

    auto* pan = place (page, productTypes::highlightedRotary, 0, { index (V::pan) }, 356, 90);
    // A single detent at the centre of travel.
    snapTo (dynamic_cast<RotaryBase*> (pan), 0.5f);
    setCaption (pan, "PAN");
    setBipolar (pan);
    setKnobColour (pan, colour);
    reticle (page, index (V::pan), nullptr, 354, 108, 60, 82);
    shadows.addShadowTo (pan, standardShadow);

    auto* volume = place (page, productTypes::highlightedRotary, 0, { index (V::wetVolume) }, 421, 90);
    // A single detent at unity gain.
    snapTo (dynamic_cast<RotaryBase*> (volume), unityGainDetent);
    setCaption (volume, "VOLUME");
    setKnobColour (volume, colour);
    reticle (page, index (V::wetVolume), nullptr, 419, 108, 60, 82);
    shadows.addShadowTo (volume, standardShadow);

    // Modulation: seven sources, each with its depth knob below it.
    addBigLabel (page, "MODULATION", 10, 218, 200, 24);

    // One modulation slot: the source selector with its reticle x and the depth knob with its
    // reticle x. Each reticle sits one or two pixels left of its control.
    struct ModRow
    {
        V source;
        int selectorX, selectorReticleX;
        V depth;
        int knobX, knobReticleX;
    };

    // Each depth knob sits 7 pixels right of its selector.
    static const ModRow rows[] = {
        { V::timeModSrc, 11, 10, V::timeMod, 18, 16 },     { V::feedbackModSrc, 76, 75, V::feedbackMod, 83, 81 },
        { V::tuneModSrc, 141, 140, V::tuneMod, 148, 146 }, { V::cutoffModSrc, 215, 214, V::cutoffMod, 222, 220 },
        { V::resModSrc, 280, 279, V::resMod, 287, 285 },   { V::panModSrc, 354, 353, V::panMod, 361, 359 },
        { V::volModSrc, 419, 418, V::volumeMod, 426, 424 }
    };

    for (const auto& row : rows)
        place (page, productTypes::labelessMetroBox, 0, { index (row.source) }, row.selectorX, 249);

    for (const auto& row : rows)
        reticle (page, index (row.source), nullptr, row.selectorReticleX, 248, 64, 24);

    std::vector<Widget*> depthKnobs;

    for (const auto& row : rows)
    {
        auto* depth = place (page, productTypes::modRotary, 0, { index (row.depth) }, row.knobX, 284);
        depthKnobs.push_back (depth);

        if (auto* knob = dynamic_cast<ModRotary*> (depth))
        {
            // Keyed by the source parameter rather than the depth, so a change of source finds and
            // recolours the matching depth knob.
            modDepthKnobs[index (row.source)] = knob;
            // Sets the initial colour from the stored source choice.
            colourDepthKnob (index (row.source));
        }

        reticle (page, index (row.depth), nullptr, row.knobReticleX, 280, 52, 72);
    }

    // Shadows and centre detents are added once every depth knob has been placed.
    for (auto* depth : depthKnobs)
    {
        shadows.addShadowTo (depth, depthShadow);
        snapTo (dynamic_cast<RotaryBase*> (depth), 0.5f);
    }

    // Both partset buttons and the page follow the visible voice; the remaining pairs swap the
    // overlapping knobs.
    visibilityRules.add (partsetSave, { P::visibleVoice }, &UIEditor::isVisibleVoice, i, true);
    visibilityRules.add (partsetOpen, { P::visibleVoice }, &UIEditor::isVisibleVoice, i, true);
    visibilityRules.add (&page, { P::visibleVoice }, &UIEditor::isVisibleVoice, i, true);
    visibilityRules.add (delayTime, { P::tempoSync }, &UIEditor::isTempoSyncOn, 0, false);
    visibilityRules.add (syncTime, { P::tempoSync }, &UIEditor::isTempoSyncOn, 0, true);
    visibilityRules.add (tune, { index (V::shiftMode) }, &UIEditor::isVoiceDiatonic, i, false);
    visibilityRules.add (diatonicTune, { index (V::shiftMode) }, &UIEditor::isVoiceDiatonic, i, true);
}

void UIEditor::buildTimeAndGrainTabs (ShadowMaker& shadows)
{
    auto& timeTab = *addTab (*body, 70.0f, 2, 430, 100, 142);
    addBigLabel (timeTab, "TIME", 10, 0, 40, 24);
    auto& grainTab = *addTab (*body, 80.0f, 104, 430, 222, 142);
    addBigLabel (grainTab, "GRAINS", 10, 0, 40, 24);

    addParamLabel (timeTab, "SYNC", 30, 36, 40, 19);
    place (timeTab, productTypes::syncButton, 0, { P::tempoSync }, 40, 58);
    reticle (timeTab, P::tempoSync, nullptr, 29, 56, 42, 24);

    // Given the fixed quantizeGroupId so the constructor can attach its tempo sync rule to it.
    auto& quantize = *place (timeTab, containerType, quantizeGroupId, {}, 0, 84, 100, 67);
    addParamLabel (quantize, "QUANTIZE", 17, 0, 65, 19);
    place (quantize, productTypes::labelessMetroBox, 0, { P::timeSnap }, 19, 21);
    reticle (quantize, P::timeSnap, nullptr, 17, 20, 64, 24);

    struct GrainKnob
    {
        int parameter;
        int x;
        const char* caption;
    };

    static const GrainKnob grainKnobs[] = { { P::grainSize, 13, "SIZE" },
                                            { P::grainRange, 83, "RANGE" },
                                            { P::grainShape, 153, "SHAPE" } };
    std::vector<Widget*> knobs;

    for (int k = 0; k < 3; ++k)
    {
        // Fixed ids firstGrainKnobId to firstGrainKnobId + 2, in size, range and shape order.
        auto* knob = place (grainTab, productTypes::highlightedRotary, firstGrainKnobId + k,
                            { grainKnobs[k].parameter }, grainKnobs[k].x, 36);
        setCaption (knob, grainKnobs[k].caption);
        knobs.push_back (knob);
    }

    for (auto* knob : knobs)
        shadows.addShadowTo (knob, standardShadow);

    for (int k = 0; k < 3; ++k)
        reticle (grainTab, grainKnobs[k].parameter, nullptr, grainKnobs[k].x - 2, 54, 60, 82);

    // Grain partsets use kind 0. No out-pointers are taken, so these buttons stay visible.
    addPartsetButtons (grainTab, 0, 174, 200, 4);
}

void UIEditor::buildLfoTab (ShadowMaker& shadows)
{
    auto& lfoTab = *addTab (*body, 134.0f, 328, 430, 164, 142);
    addBigLabel (lfoTab, "LFO", 10, 0, 30, 24);
    // One reticle spans the row of LFO selector radios.
    reticle (lfoTab, P::visibleLfo, nullptr, 35, 1, 88, 24);

    for (int j = 0; j < numLfos; ++j)
    {
        auto index = [j] (L kind) { return P::lfo (j, kind); };
        // LFO colours are taken from productColour counting down from 4, so LFO 0 uses the colour
        // index voice 4 would use.
        const auto colour = productColour (4 - j);

        setChoice (place (lfoTab, productTypes::voiceTextRadio, 0, { P::visibleLfo }, 37 + 22 * j, 2, 17, 20), j,
                   numLfos - 1);

        // Added to body, so its bounds are in body coordinates, like the voice dots.
        auto* panel = new LFOColourPanel (j);
        panel->setBounds (371 + 22 * j, 418, 5, 5);
        panel->setWantsKeyboardFocus (false);
        body->addAndMakeVisible (panel);

        // Every LFO page occupies the same bounds; the isVisibleLfo rule leaves only the selected
        // one visible.
        auto& page = *place (lfoTab, containerType, 0, {}, 0, 26, 190, 122);

        addParamLabel (page, "SYNC", 8, 9, 60, 19);
        auto* sync = place (page, productTypes::syncButton, 0, { index (L::tempoSync) }, 28, 32);
        setVoiceColourIcons (sync, "plugin/sync.svg", colour);
        reticle (page, index (L::tempoSync), nullptr, 18, 30, 42, 24);

        addParamLabel (page, "SHAPE", 10, 58, 60, 19);
        place (page, productTypes::labelessMetroBox, 0, { index (L::shape) }, 9, 79);
        reticle (page, index (L::shape), nullptr, 7, 78, 64, 24);

        auto* rate = place (page, productTypes::highlightedRotary, 0, { index (L::rate) }, 94, 10);
        setCaption (rate, "RATE");
        setKnobColour (rate, colour);
        shadows.addShadowTo (rate, standardShadow);

        // Shares the free-running rate knob's position; the LFO's own tempo sync choice picks
        // which of the two shows.
        auto* syncRate = place (page, productTypes::highlightedRotary, 0, { index (L::syncRate) }, 94, 10);
        setCaption (syncRate, "RATE");
        setKnobColour (syncRate, colour);

        // The synced rate moves in 19 steps.
        if (auto* knob = dynamic_cast<RotaryBase*> (syncRate))
            knob->setNumSteps (19);

        reticle (page, index (L::rate), rate, 92, 28, 60, 82);
        reticle (page, index (L::syncRate), syncRate, 92, 28, 60, 82);

        visibilityRules.add (rate, { index (L::tempoSync) }, &UIEditor::isLfoTempoSyncOn, j, false);
        visibilityRules.add (syncRate, { index (L::tempoSync) }, &UIEditor::isLfoTempoSyncOn, j, true);
        visibilityRules.add (&page, { P::visibleLfo }, &UIEditor::isVisibleLfo, j, true);
    }
}

void UIEditor::buildInputOutputGroup (ShadowMaker& shadows)
{
    auto& group = *place (*body, containerType, 0, {}, 525, 430, 300, 150);

    addBigLabel (group, "INPUT", 10, 0, 80, 24, true);
    // Fixed ids are used for the input gain, dry and output gain knobs.
    auto* input = place (group, productTypes::highlightedRotary, inputGainId, { P::inputVolume }, 10, 36);
    snapTo (dynamic_cast<RotaryBase*> (input), unityGainDetent);
    setCaption (input, "GAIN");
    shadows.addShadowTo (input, standardShadow);

    // Meters take ids firstMeterId to firstMeterId + 3; onDocumentChanged finds them by these ids
    // to reset their clip state.
    auto* meterIn1 = dynamic_cast<WexVUMeter*> (place (group, WexVUMeter::typeId, firstMeterId, {}, 75, 36, 6, 96));
    auto* meterIn2 = dynamic_cast<WexVUMeter*> (place (group, WexVUMeter::typeId, firstMeterId + 1, {}, 83, 36, 6, 96));

    addBigLabel (group, "OUTPUT", 140, 0, 160, 24, true);
    auto* dry = place (group, productTypes::smallRotary, dryId, { P::dryVolume }, 150, 36);
    snapTo (dynamic_cast<RotaryBase*> (dry), unityGainDetent);
    setCaption (dry, "DRY");
    shadows.addShadowTo (dry, dryShadow);

    // Owned by the editor rather than created through the widget factory, which is why the
    // destructor removes its listener and resets it explicitly.
    freezeButton = std::make_unique<brel::SvgToggleButton> ("plugin/freeze.svg", juce::Colour (0xff1a9dc8),
                                                            juce::Colour (0xff505050));
    freezeButton->setBounds (185, 35, 20, 20);
    freezeButton->setAlwaysOnTop (true);
    freezeButton->setTooltip ("Freeze the DRY parameter so that it will remain at its current value, even after "
                              "loading a new preset.");
    // Starts from the dry parameter's current lock state; toggleStateChanged writes later changes
    // back to that lock.
    freezeButton->setToggleState (getParameterManager().isLocked (P::dryVolume), false);
    group.addAndMakeVisible (*freezeButton);
    freezeButton->addListener (this);

    auto* output = place (group, productTypes::highlightedRotary, outputGainId, { P::outputVolume }, 210, 36);
    snapTo (dynamic_cast<RotaryBase*> (output), unityGainDetent);
    setCaption (output, "GAIN");
    shadows.addShadowTo (output, standardShadow);

    reticle (group, P::inputVolume, nullptr, 8, 54, 60, 82);
    reticle (group, P::dryVolume, nullptr, 144, 54, 60, 82);
    reticle (group, P::outputVolume, nullptr, 208, 54, 60, 82);

    auto* meterOut1 =
        dynamic_cast<WexVUMeter*> (place (group, WexVUMeter::typeId, firstMeterId + 2, {}, 272, 36, 6, 96));
    auto* meterOut2 =
        dynamic_cast<WexVUMeter*> (place (group, WexVUMeter::typeId, firstMeterId + 3, {}, 280, 36, 6, 96));

    // Pairs each meter with the module index passed to setMeter alongside -1; a meter whose cast
    // failed is skipped.
    const std::pair<WexVUMeter*, int> meters[] = {
        { meterIn1, 9 }, { meterIn2, 10 }, { meterOut1, 11 }, { meterOut2, 12 }
    };

    for (const auto& [meter, moduleIndex] : meters)
        if (meter != nullptr)
            meter->setMeter (-1, moduleIndex);

    // Links two meters in both directions, and does nothing if either of them is missing.
    auto link = [] (WexVUMeter* a, WexVUMeter* b) {
        if (a != nullptr && b != nullptr)
        {
            a->addLinkedMeter (b);
            b->addLinkedMeter (a);
        }
    };

    link (meterIn1, meterIn2);
    link (meterOut1, meterOut2);
}

void UIEditor::buildRightHandTab (ShadowMaker& shadows)
{
    auto& tab = *addTab (*body, 146.0f, 494, 20, 366, 392);

    // Two radios on bottomPanel: choice 0 for the grid page and choice 1 for the tracking page.
    setChoice (place (tab, productTypes::groupTextRadio, 0, { P::bottomPanel }, 2, 0, 50, 24), 0, 1);
    setChoice (place (tab, productTypes::groupTextRadio, 0, { P::bottomPanel }, 58, 0, 66, 24), 1, 1);

    // Both pages are created hidden with the same bounds; the bottomPanel rules in the constructor
    // show one of them.
    auto& gridPage = *place (tab, containerType, 0, {}, 0, 26, 366, 366, false);
    auto& trackingPage = *place (tab, containerType, 0, {}, 0, 26, 366, 366, false);
    reticle (tab, P::bottomPanel, nullptr, 0, 1, 126, 24);

    buildGridPage (gridPage);
    buildTrackingPage (trackingPage, shadows);
}

void UIEditor::buildGridPage (juce::Component& page)
{
    // Stored so listenToGridParameters, updateGridPositions and the constructor's page rule can
    // reach it; it stays null if the cast fails.
    grid = dynamic_cast<GridComponent*> (place (page, GridComponent::widgetType, gridId, {}, 30, 12));

    struct AxisChoice
    {
        int x, y, w, h, choice;
    };

    // Four vertical-axis choices stacked upwards, choice 0 at the bottom (y 266) and choice 3 at
    // the top.
    static const AxisChoice vertical[] = {
        { 6, 266, 18, 70, 0 }, { 6, 219, 18, 39, 1 }, { 6, 180, 18, 32, 2 }, { 6, 117, 18, 54, 3 }
    };

    for (const auto& c : vertical)
        setChoice (place (page, productTypes::verticalTextRadio, 0, { P::gridVertical }, c.x, c.y, c.w, c.h), c.choice,
                   3);

    place (page, productTypes::lockButton, 0, { P::gridVertLock }, 6, 13);

    // Three horizontal-axis choices placed left to right along the bottom edge.
    static const AxisChoice horizontal[] = { { 30, 340, 40, 18, 0 }, { 82, 340, 48, 18, 1 }, { 142, 340, 32, 18, 2 } };

    for (const auto& c : horizontal)
        setChoice (place (page, productTypes::groupTextRadio, 0, { P::gridHorizontal }, c.x, c.y, c.w, c.h), c.choice,
                   2);

    place (page, productTypes::lockButton, 0, { P::gridHorizLock }, 336, 340);

    reticle (page, P::gridHorizontal, nullptr, 30, 338, 146, 24);
    reticle (page, P::gridHorizLock, nullptr, 324, 338, 42, 24);
    reticle (page, P::gridVertical, nullptr, 3, 115, 24, 220);
    reticle (page, P::gridVertLock, nullptr, 3, 4, 24, 42);
}

void UIEditor::buildTrackingPage (juce::Component& page, ShadowMaker& shadows)
{
    // Follows the tracking key and scale plus the shift mode of voices 0 to 4.
    place (page, PitchDisplay::typeId, pitchDisplayId,
           { P::trackKey, P::trackScale, P::voice (0, V::shiftMode), P::voice (1, V::shiftMode),
             P::voice (2, V::shiftMode), P::voice (3, V::shiftMode), P::voice (4, V::shiftMode) },
           88, 14);

    addBigLabel (page, "SENSITIVITY", 10, 235, 40, 24);
    // Tracking partsets use kind 1, with no visibility rules attached.
    addPartsetButtons (page, 1, 237, 261, 237);
    addParamLabel (page, "CHANNEL", 10, 260, 60, 19);
    place (page, productTypes::labelessMetroBox, 0, { P::trackChannel }, 9, 280);

    struct TrackKnob
    {
        int parameter;
        int x;
        const char* caption;
    };

    static const TrackKnob trackKnobs[] = { { P::trackHP, 85, "HIGHPASS" },
                                            { P::trackLP, 150, "LOWPASS" },
                                            { P::trackSpeed, 215, "SPEED" } };
    std::vector<Widget*> knobs;

    for (const auto& k : trackKnobs)
    {
        auto* knob = place (page, productTypes::highlightedRotary, 0, { k.parameter }, k.x, 260);
        setCaption (knob, k.caption);
        knobs.push_back (knob);
    }

    for (auto* knob : knobs)
        shadows.addShadowTo (knob, standardShadow);

    addDivider (page, 285, 230, 1, 136);
    addDivider (page, 0, 230, 366, 1);

    addBigLabel (page, "TUNING", 295, 236, 60, 24, true);
    addParamLabel (page, "KEY", 295, 260, 60, 19);
    place (page, productTypes::labelessMetroBox, 0, { P::trackKey }, 295, 280);
    addParamLabel (page, "SCALE", 295, 305, 60, 19);
    place (page, productTypes::labelessMetroBox, 0, { P::trackScale }, 295, 325);

    reticle (page, P::trackHP, nullptr, 83, 278, 60, 82);
    reticle (page, P::trackLP, nullptr, 148, 278, 60, 82);
    reticle (page, P::trackSpeed, nullptr, 213, 278, 60, 82);
    reticle (page, P::trackChannel, nullptr, 7, 279, 64, 24);
    reticle (page, P::trackKey, nullptr, 293, 279, 64, 24);
    reticle (page, P::trackScale, nullptr, 293, 324, 64, 24);
}

void UIEditor::listenToGridParameters()
{
    // Bound through the grid's own parameter list, so that its destructor takes every entry out
    // of the registry again.
    if (grid != nullptr)
        grid->setParameters (GridComponent::followedParameters());
}

void UIEditor::addLogo()
{
    // Without a header no logo is made, and the destructor's null check on logo covers that case.
    auto* headerBar = getHeader();

    if (headerBar == nullptr)
        return;

    logo = std::make_unique<brel::SvgComp> (SvgResourceHolder::getInstance()->getCopy ("plugin/logo.svg"));
    headerBar->addAndMakeVisible (*logo);

    // A 113 by 30 slot set at the end of the header row with gaps of 24.
    RowLayout::Spec slot (113, 30);
    slot.setAtEnd (1);
    slot.setGaps (24);
    getHeaderLayout().add (logo.get(), slot);
}

//==============================================================================
int UIEditor::choiceOf (int index, float normalisedValue)
{
    // Maps a normalised value onto the parameter's step count. For example, with 4 steps, 0.6
    // scales to 2.4 and gives choice 2, while 1.0 scales to 4 and is clamped to 3. A parameter
    // with no steps gives 0.
    const int steps = getParameterReader().getNumSteps (index);

    if (steps <= 0)
        return 0;

    const float scaled = normalisedValue * static_cast<float> (steps);
    return std::clamp (static_cast<int> (scaled), 0, steps - 1);
}

int UIEditor::storedChoiceOf (int index) { return choiceOf (index, getParameterReader().getValue (index)); }

// Recolours the depth knob for a modulation source by that source's current stored choice; a
// source with no registered knob is ignored.
void UIEditor::colourDepthKnob (int sourceParameter)
{
    auto found = modDepthKnobs.find (sourceParameter);

    if (found == modDepthKnobs.end() || found->second == nullptr)
        return;

    const int source = storedChoiceOf (sourceParameter);
    found->second->setHighlightColour (modulationSourceColour (source));
}

void UIEditor::updateSyncTimeSnapping()
{
    // The stored quantize choice picks a sync table entry, whose grid line count becomes the step
    // count of every voice's sync-time knob.
    const int choice = storedChoiceOf (P::timeSnap);
    const auto& entry = SyncTimeTable::get (choice);

    for (auto* knob : syncTimeKnobs)
    {
        if (knob == nullptr)
            continue;

        knob->setNumSteps (entry.gridLines);
        knob->repaint();
    }
}

void UIEditor::refreshReticles()
{
    if (auto* reticles = getMidiReticles())
        reticles->refreshVisibility();
}

//==============================================================================
bool UIEditor::handleProductCommand (int, int) { return false; }

// Called for each parameter change; p is the index and x the new normalised value.
void UIEditor::onParameterChanged (int p, float x)
{
    // A modulation source change recolours its depth knob.
    if (modDepthKnobs.count (p) != 0)
        colourDepthKnob (p);

    // q is computed before the branch because several caches store either the choice itself or
    // whether it is non-zero.
    const int q = choiceOf (p, x);
    const bool on = q != 0;
    bool applied = true;

    if (p == P::visibleVoice)
        visibleVoice = q;
    else if (p == P::visibleLfo)
        visibleLfo = q;
    else if (p >= P::firstLfo && p < P::firstLfo + P::perLfo * P::numLfos &&
             (p - P::firstLfo) % P::perLfo == static_cast<int> (L::tempoSync))
        lfoTempoSyncs[static_cast<size_t> ((p - P::firstLfo) / P::perLfo)] = on;
    else if (p == P::tempoSync)
        tempoSyncOn = on;
    else if (p == P::bottomPanel)
        trackingPanelShown = on;
    else if (P::isVoiceParameter (p) && P::voiceParameterOf (p) == V::shiftMode)
        voiceModes[static_cast<size_t> (P::voiceOf (p))] = q;
    else
        applied = false;

    // Rules are reapplied only for parameters whose cached choice changed the predicates' input.
    if (applied)
    {
        visibilityRules.applyForParameter (p);
        refreshReticles();
    }

    // timeSnap leaves applied false, yet still has to resnap the sync-time knobs.
    if (p == P::tempoSync || p == P::timeSnap)
        updateSyncTimeSnapping();

    // The dot is switched and repainted only when its state differs from the new value.
    if (P::isVoiceParameter (p) && P::voiceParameterOf (p) == V::on)
    {
        if (auto* dot = voiceStateDisplays[static_cast<size_t> (P::voiceOf (p))];
            dot != nullptr && dot->isVoiceOn() != on)
        {
            dot->setOn (on);
            dot->repaint();
        }
    }
}

void UIEditor::refreshDisplays() { updateGridPositions(); }

void UIEditor::updateGridPositions()
{
    if (grid != nullptr)
        grid->updateNodePositions();
}

// Clears the clip state of the four meters, found by their fixed ids.
void UIEditor::onDocumentChanged()
{
    for (int k = 0; k < 4; ++k)
        if (auto* meter = dynamic_cast<WexVUMeter*> (getWidgetFactory().findWidget (firstMeterId + k)))
            meter->resetClip();
}

void UIEditor::toggleStateChanged (brel::ToggleButton* button, bool newState)
{
    // Only the freeze button's state is mapped to the dry parameter's lock.
    if (button != nullptr && button == freezeButton.get())
        getParameterManager().setLocked (P::dryVolume, newState);
}

void UIEditor::resized()
{
    EditorBase::resized();

    if (body == nullptr)
        return;

    const auto& content = getBody();
    const int footerHeight = getFooter() != nullptr ? getFooter()->getHeight() : 0;
    // Fills the content area right of and below the body's fixed top-left position, minus the
    // footer height.
    body->setSize (content.getWidth() - body->getX(), content.getHeight() - body->getY() - footerHeight);
}

//==============================================================================
bool UIEditor::isVisibleVoice (int voice) const { return visibleVoice == voice; }
bool UIEditor::isTempoSyncOn (int) const { return tempoSyncOn; }

bool UIEditor::isVoiceDiatonic (int voice) const
{
    // Shift mode choice 2 counts as diatonic; a voice number out of range gives false.
    return voice >= 0 && voice < numVoices && voiceModes[static_cast<size_t> (voice)] == 2;
}

bool UIEditor::isVisibleLfo (int lfo) const { return visibleLfo == lfo; }

// An LFO number out of range gives false.
bool UIEditor::isLfoTempoSyncOn (int lfo) const
{
    return lfo >= 0 && lfo < numLfos && lfoTempoSyncs[static_cast<size_t> (lfo)];
}

bool UIEditor::isTrackingPanelShown (int) const { return trackingPanelShown; }

// Returns null when no depth knob is registered for that source parameter.
ModRotary* UIEditor::getModDepthKnob (int sourceParameter) const
{
    auto found = modDepthKnobs.find (sourceParameter);
    return found != modDepthKnobs.end() ? found->second : nullptr;
}

brel::ToggleButton* UIEditor::getFreezeButton() noexcept { return freezeButton.get(); }

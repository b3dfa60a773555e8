/*
 * Places one numbered node for each voice that is on, on a square lattice, using two of the
 * voice's parameters chosen by the axis settings. parameterChanged keeps local copies of the
 * followed parameters and of the axis, lock, sync and snap settings. init replays them all from
 * the reader, and placeNode turns the copies into node positions. A press selects a voice, can
 * reset its axis parameters to their defaults, and opens host gestures. mouseDrag feeds those
 * gestures, and finishDrag closes them, adding one compound undo step that runs from the start
 * values to the copied end values. A double-click switches a hit voice off, or switches the first
 * voice that is off on at the clicked point.
 */
#include "editor/product/GridComponent.h"

#include "core/params/ParameterChanger.h"
#include "core/params/ParameterCurves.h"
#include "core/params/ParameterReader.h"
#include "core/undo/ActionHandler.h"
#include "core/undo/CompoundAction.h"
#include "core/undo/ParamChangeAction.h"
#include "editor/product/ProductLook.h"
#include "processor/params/ParameterIndex.h"
#include "processor/tables/GridQuantise.h"
#include "processor/tables/SyncTimeTable.h"

#include <algorithm>
#include <cmath>

namespace
{
using P = ParameterIndex;
using V = VoiceParameter;

const juce::Colour panelFill { 0xff0e0f19 };
const juce::Colour latticeColour { 0x18b0b0f0 };

/** Step counts of the choices the grid reads, for a grid that has no paramReader (yet). */
int fallbackSteps (int index) noexcept
{
    switch (index)
    {
        case P::visibleVoice:
            return 5;
        case P::gridVertical:
            return 4;
        case P::gridHorizontal:
            return 3;
        case P::timeSnap:
            return SyncTimeTable::numEntries;
        default:
            break;
    }

    // shiftMode has three choices; parameterChanged treats the third as diatonic.
    if (P::isVoiceParameter (index) && P::voiceParameterOf (index) == V::shiftMode)
        return 3;

    // Every other choice the grid reads is taken as an on/off switch of two steps.
    return 2;
}

/** The choice a value stands for among n steps, the product taken in single precision. */
int choiceOf (float value, int steps) noexcept
{
    // Truncation picks the step and the clamp keeps the result within range. For example, 0.5 with
    // 5 steps gives 2.5, so choice 2; 1.0 gives 5, clamped to 4.
    const auto product = static_cast<float> (steps) * value;
    return std::max (0, std::min (steps - 1, static_cast<int> (product)));
}

/** The usable travel of a node along an axis of this length; never 0, so that a grid shrunk
    below a node's size divides by something. */
float travel (int length) noexcept { return static_cast<float> (std::max (1, length - GridComponent::nodeSize)); }

std::shared_ptr<AbstractAction> changeOf (ParameterChanger& paramChanger, int index, float from, float to)
{
    // One change of a parameter from `from` to `to`, in the shared form that the compound and the
    // action handler take.
    return std::shared_ptr<AbstractAction> (makeParamChangeAction (paramChanger, index, from, to));
}
} // namespace

//==============================================================================
GridComponent::TapComponent::TapComponent (int voice) : voiceIndex (voice), numberFont (semiboldFont())
{
    // GridComponent gets every click and finds the node itself through hitTest.
    setInterceptsMouseClicks (false, false);
}

void GridComponent::TapComponent::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setColour (panelFill);
    g.fillEllipse (0.0f, 0.0f, w, h);

    g.setColour (productColour (voiceIndex));
    // The ring is inset by one pixel so the 1-pixel stroke stays inside the bounds; max keeps a
    // tiny node from negative sizes.
    g.drawEllipse (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f), 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (numberFont);
    // Voices are numbered from 1. The text box is one pixel shorter than the node.
    g.drawText (juce::String (voiceIndex + 1), juce::Rectangle<int> (0, 0, getWidth(), std::max (getHeight() - 1, 0)),
                juce::Justification::centred, false);
}

//==============================================================================
GridComponent::Background::Background()
{
    panel.setCornerSize (10.0f);
    panel.setShadowOffset (0, 0);
    panel.setFill (panelFill);
    // The lattice takes no clicks and is cached, so it repaints only when its size changes.
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void GridComponent::Background::paint (juce::Graphics& g)
{
    panel.paint (g, getLocalBounds());

    // The grid is square: both directions are spaced by the width.
    const auto width = static_cast<float> (getWidth());
    // For example, a width of 200 gives a spacing of 22.5. Lines then sit at 10, 32.5 … 190, and
    // each line is 181 long, so it reaches the far edge of the last 1-pixel line at 191.
    const float spacing = (width - 20.0f) / 8.0f;
    const float length = width - 19.0f;

    // A width of 19 or less leaves no room for lines, so only the panel is drawn.
    if (length <= 0.0f)
        return;

    juce::RectangleList<float> lines;

    // Nine lines in each direction, both borders included.
    for (int j = 0; j <= 8; ++j)
        lines.addWithoutMerging ({ 10.0f + static_cast<float> (j) * spacing, 10.0f, 1.0f, length });

    for (int i = 0; i <= 8; ++i)
        lines.addWithoutMerging ({ 10.0f, 10.0f + static_cast<float> (i) * spacing, length, 1.0f });

    g.setColour (latticeColour);
    g.fillRectList (lines);
}

//==============================================================================
GridComponent::GridComponent()
{
    // Added first, so the background lies behind every node.
    background = std::make_unique<Background>();
    addAndMakeVisible (*background);

    for (int r = 0; r < numVoices; ++r)
    {
        auto& node = nodes[static_cast<size_t> (r)];
        node = std::make_unique<TapComponent> (r);
        // Nodes start hidden; init and placeNode show the voices that are on.
        addChildComponent (*node);
        node->setBounds (0, 0, nodeSize, nodeSize);
    }

    setSize (defaultSize, defaultSize);
}

GridComponent::~GridComponent()
{
    // A host must never be left inside a gesture.
    if (draggedNode != nullptr)
        finishDrag (false);

    // The background goes first, then the nodes from the last voice down (member order).
}

std::vector<int> GridComponent::followedParameters()
{
    // init replays exactly this list, so any parameter that parameterChanged reads must appear in
    // it.
    std::vector<int> indices { P::gridVertLock,   P::gridHorizLock, P::visibleVoice, P::gridVertical,
                               P::gridHorizontal, P::tempoSync,     P::timeSnap };

    for (int r = 0; r < numVoices; ++r)
        for (auto kind : { V::pan, V::wetVolume, V::feedback, V::tune, V::diatonicTune, V::fltrCutoff, V::fltrRes,
                           V::delayTime, V::syncTime, V::on, V::shiftMode })
            indices.push_back (P::voice (r, kind));

    return indices;
}

void GridComponent::init()
{
    auto* paramReader = getParameterReader();

    // Without a reader, init does nothing and the nodes stay hidden at the origin.
    if (paramReader == nullptr)
        return;

    // Replaying every followed value makes the copies match the model before any node is placed.
    for (const int index : followedParameters())
        parameterChanged (index, paramReader->getValue (index));

    for (int r = 0; r < numVoices; ++r)
    {
        auto& node = getNode (r);
        node.setVisible (voices[static_cast<size_t> (r)].isOn);
        // Unlike placeNode, this sets bounds without asking for a repaint.
        node.setBounds (
            juce::Rectangle<int> (nodeSize, nodeSize)
                .withPosition (nodePosition (horizontalValue (r), verticalValue (r), getWidth(), getHeight())));
    }
}

void GridComponent::parameterChanged (int index, float value)
{
    auto* paramReader = getParameterReader();
    // Steps come from the reader when there is one and from fallbackSteps otherwise. The lambda
    // runs only in the cases that need a choice.
    const auto choice = [paramReader, index, value] {
        return choiceOf (value, paramReader != nullptr ? paramReader->getNumSteps (index) : fallbackSteps (index));
    };

    switch (index)
    {
        case P::visibleVoice:
            // The clamp keeps selectedVoice a valid node index even when the parameter has more
            // steps than voices.
            selectedVoice = std::min (choice(), numVoices - 1);
            // Brings the selected node above overlapping nodes without taking keyboard focus;
            // hitTest gives it priority to match.
            getNode (selectedVoice).toFront (false);
            return;
        case P::gridVertical:
            verticalAxis = choice();
            return;
        case P::gridHorizontal:
            horizontalAxis = choice();
            return;
        case P::gridVertLock:
            verticalLocked = choice() != 0;
            return;
        case P::gridHorizLock:
            horizontalLocked = choice() != 0;
            return;
        case P::tempoSync:
            tempoSync = choice() != 0;
            return;
        case P::timeSnap:
            snapStep = SyncTimeTable::get (choice()).fraction;
            return;
        // Any index not handled above falls through to the voice handling.
        default:
            break;
    }

    if (! P::isVoiceParameter (index))
        return;

    auto& voice = voices[static_cast<size_t> (P::voiceOf (index))];

    switch (P::voiceParameterOf (index))
    {
        case V::on:
            voice.isOn = choice() != 0;
            break;
        case V::shiftMode:
            // With three steps, any value from 2/3 up is diatonic. For example, 0.7 × 3 = 2.1,
            // which is choice 2.
            voice.isDiatonic = choice() == 2;
            break;
        case V::wetVolume:
            // Continuous parameters are copied exactly as passed.
            voice.volume = value;
            break;
        case V::feedback:
            voice.feedback = value;
            break;
        case V::tune:
            voice.tune = value;
            break;
        case V::diatonicTune:
            voice.diatonicTune = value;
            break;
        case V::fltrRes:
            voice.resonance = value;
            break;
        case V::pan:
            voice.pan = value;
            break;
        case V::delayTime:
            voice.delayTime = value;
            break;
        case V::syncTime:
            voice.syncTime = value;
            break;
        case V::fltrCutoff:
            voice.cutoff = value;
            break;
        default:
            break;
    }
}

float GridComponent::copiedValue (int index) const noexcept
{
    // Gives back the copied value of a voice parameter. Anything without a copy here, such as
    // shiftMode or any global index, reads 0.
    if (! P::isVoiceParameter (index))
        return 0.0f;

    const auto& voice = voices[static_cast<size_t> (P::voiceOf (index))];

    switch (P::voiceParameterOf (index))
    {
        case V::on:
            return voice.isOn ? 1.0f : 0.0f;
        case V::wetVolume:
            return voice.volume;
        case V::feedback:
            return voice.feedback;
        case V::tune:
            return voice.tune;
        case V::diatonicTune:
            return voice.diatonicTune;
        case V::fltrRes:
            return voice.resonance;
        case V::pan:
            return voice.pan;
        case V::delayTime:
            return voice.delayTime;
        case V::syncTime:
            return voice.syncTime;
        case V::fltrCutoff:
            return voice.cutoff;
        default:
            return 0.0f;
    }
}

float GridComponent::horizontalValue (int voice) const noexcept
{
    const auto& values = voices[static_cast<size_t> (voice)];

    switch (horizontalAxis)
    {
        case static_cast<int> (GridAxisKind::cutoff):
            return values.cutoff;
        case static_cast<int> (GridAxisKind::pan):
            return values.pan;
        default:
            // Synced times span two whole notes: the node sits on the snap grid.
            return tempoSync ? quantiseToGrid (2.0f * values.syncTime, snapStep) * 0.5f : values.delayTime;
    }
}

float GridComponent::verticalValue (int voice) const noexcept
{
    const auto& values = voices[static_cast<size_t> (voice)];

    switch (verticalAxis)
    {
        case tuneAxis:
            // The tune axis follows the shift mode; verticalParameter makes the same choice, so a
            // drag edits the value the node shows.
            return values.isDiatonic ? values.diatonicTune : values.tune;
        case resonanceAxis:
            return values.resonance;
        case volumeAxis:
            return values.volume;
        default:
            return values.feedback;
    }
}

int GridComponent::horizontalParameter (int voice) const noexcept
{
    return gridAxisParameter (horizontalAxis, tempoSync, voice);
}

int GridComponent::verticalParameter (int voice) const noexcept
{
    switch (verticalAxis)
    {
        case tuneAxis:
            return P::voice (voice, voices[static_cast<size_t> (voice)].isDiatonic ? V::diatonicTune : V::tune);
        case resonanceAxis:
            return P::voice (voice, V::fltrRes);
        case volumeAxis:
            return P::voice (voice, V::wetVolume);
        default:
            return P::voice (voice, V::feedback);
    }
}

juce::Point<int> GridComponent::nodePosition (float horizontal, float vertical, int width, int height) noexcept
{
    // Horizontal 0 puts the node at the left edge and 1 at width - nodeSize. The vertical value is
    // inverted, so 1 is the top row. Both are truncated to whole pixels.
    const auto w = static_cast<float> (width - nodeSize);
    const auto h = static_cast<float> (height - nodeSize);
    return { static_cast<int> (horizontal * w), static_cast<int> (h - vertical * h) };
}

bool GridComponent::placeNode (int voice)
{
    auto& node = getNode (voice);

    if (voices[static_cast<size_t> (voice)].isOn)
    {
        const auto position = nodePosition (horizontalValue (voice), verticalValue (voice), getWidth(), getHeight());
        // Taken before setBounds: true when the node is newly shown or moves.
        const bool changed = ! node.isVisible() || node.getPosition() != position;
        node.setBounds (juce::Rectangle<int> (nodeSize, nodeSize).withPosition (position));
        node.setVisible (true);
        return changed;
    }

    if (node.isVisible())
    {
        // Off voices are hidden, and this counts as a change so the caller repaints.
        node.setVisible (false);
        return true;
    }

    return false;
}

void GridComponent::updateNodePositions()
{
    bool changed = false;

    for (int r = 0; r < numVoices; ++r)
        changed = placeNode (r) || changed;

    if (changed)
        repaint();
}

void GridComponent::resized()
{
    background->setBounds (getLocalBounds());
    updateNodePositions();
}

int GridComponent::hitTest (juce::Point<int> point, bool selectedFirst) const
{
    const auto hits = [this, point] (int r) {
        // A voice that is off never hits, even if its node is still visible.
        return voices[static_cast<size_t> (r)].isOn && getNode (r).getBounds().contains (point);
    };

    // The selected node is drawn on top, so it wins an overlap when asked. Otherwise the lowest
    // voice index wins.
    if (selectedFirst && hits (selectedVoice))
        return selectedVoice;

    for (int r = 0; r < numVoices; ++r)
        if (hits (r))
            return r;

    return -1;
}

bool GridComponent::canEdit (int index) const
{
    // A parameter locked in the parameter model would ignore the edit while the grid showed it.
    auto* paramReader = getParameterReader();
    return paramReader == nullptr || ! paramReader->isLocked (index);
}

//==============================================================================
void GridComponent::mouseDown (const juce::MouseEvent& e)
{
    // A second press while dragging (another button) ends the drag it interrupts.
    if (draggedNode != nullptr)
        finishDrag (true);

    draggedNode = nullptr;
    dragHorizontalParam = -1;
    dragVerticalParam = -1;
    fineDrag = e.mods.isShiftDown();

    auto* paramChanger = getParameterChanger();

    // Without a changer, a press neither selects nor drags.
    if (paramChanger == nullptr)
        return;

    const int voice = hitTest (e.getPosition(), true);

    if (voice < 0)
        return;

    selectedVoice = voice;
    draggedNode = &getNode (voice);
    // The grab offset keeps the point under the cursor fixed on the node, so the node does not
    // jump to the cursor.
    grabOffsetX = e.x - draggedNode->getX();
    grabOffsetY = e.y - draggedNode->getY();

    // Selecting is not an edit: no undo step.
    paramChanger->beginChangeGesture (P::visibleVoice);
    paramChanger->setValueNotifyingHost (P::visibleVoice, indexToNormalised (voice, numVoices - 1));
    paramChanger->endChangeGesture (P::visibleVoice);

    const int horizontal = horizontalParameter (voice);
    const int vertical = verticalParameter (voice);
    // An axis is edited only when the grid does not lock it and the model does not lock its
    // parameter. A locked axis keeps its drag index at -1.
    const bool editHorizontal = ! horizontalLocked && canEdit (horizontal);
    const bool editVertical = ! verticalLocked && canEdit (vertical);
    // Ctrl or Alt resets the editable axes to their defaults.
    const bool reset = e.mods.isCtrlDown() || e.mods.isAltDown();
    auto* paramReader = getParameterReader();

    if (reset && paramReader != nullptr)
    {
        for (const auto& [edit, index] :
             { std::pair { editHorizontal, horizontal }, std::pair { editVertical, vertical } })
        {
            if (! edit)
                continue;

            // Each reset is its own closed gesture, sent before the drag gestures open.
            paramChanger->beginChangeGesture (index);
            paramChanger->setValueNotifyingHost (index, paramReader->getDefaultValue (index));
            paramChanger->endChangeGesture (index);
        }
    }

    if (editHorizontal)
    {
        dragHorizontalParam = horizontal;
        dragStartHorizontal = copiedValue (horizontal);
        paramChanger->beginChangeGesture (horizontal);
    }

    if (editVertical)
    {
        dragVerticalParam = vertical;
        dragStartVertical = copiedValue (vertical);
        paramChanger->beginChangeGesture (vertical);
    }

    // The undo step runs from the values before the reset; the node shows the reset at once,
    // and a release before the next parameter poll still records the reset as its end.
    if (reset && paramReader != nullptr)
    {
        if (editHorizontal)
            parameterChanged (horizontal, paramReader->getValue (horizontal));

        if (editVertical)
            parameterChanged (vertical, paramReader->getValue (vertical));
    }

    // The node shows the new selection, and any reset, before the first drag event.
    placeNode (voice);
    repaint();
}

void GridComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedNode == nullptr)
        return;

    const int voice = draggedNode->getVoiceIndex();
    // Fine drag scales the motion since the press to a tenth, so 50 pixels of mouse travel moves
    // the node 5.
    const double factor = fineDrag ? 0.1 : 1.0;
    const auto px =
        static_cast<int> (std::trunc (static_cast<float> (e.getMouseDownX() + factor * e.getDistanceFromDragStartX())));
    const auto py =
        static_cast<int> (std::trunc (static_cast<float> (e.getMouseDownY() + factor * e.getDistanceFromDragStartY())));

    // The node's left edge over its travel. For example, with a travel of 180, a left edge at 90
    // gives 0.5.
    float h = juce::jlimit (0.0f, 1.0f, static_cast<float> (px - grabOffsetX) / travel (getWidth()));

    if (horizontalAxis == static_cast<int> (GridAxisKind::time) && tempoSync)
        h = quantiseToGrid (2.0f * h, snapStep) * 0.5f;

    // grabOffsetY + height - py - nodeSize is the distance of the node's top from its lowest row.
    // This inverts nodePosition, so the top row gives 1.
    const float v = juce::jlimit (
        0.0f, 1.0f, static_cast<float> (grabOffsetY + getHeight() - py - nodeSize) / travel (getHeight()));

    // The copy follows the drag at once, before the next parameter poll.
    if (dragHorizontalParam >= 0)
        parameterChanged (dragHorizontalParam, h);

    if (dragVerticalParam >= 0)
        parameterChanged (dragVerticalParam, v);

    placeNode (voice);
    repaint();

    if (auto* paramChanger = getParameterChanger())
    {
        // The host is told only after the local copy has moved.
        if (dragHorizontalParam >= 0)
            paramChanger->setValueNotifyingHost (dragHorizontalParam, h);

        if (dragVerticalParam >= 0)
            paramChanger->setValueNotifyingHost (dragVerticalParam, v);
    }
}

void GridComponent::mouseUp (const juce::MouseEvent&)
{
    if (draggedNode != nullptr)
        finishDrag (true);
}

void GridComponent::finishDrag (bool record)
{
    // record is false only from the destructor, which closes the gestures without adding an undo
    // step.
    auto* paramChanger = getParameterChanger();
    auto compound = std::make_shared<CompoundAction>();

    if (paramChanger != nullptr)
    {
        // The parameters' own values, not the snapped positions: undo must restore what was there.
        if (dragHorizontalParam >= 0)
        {
            // The end value is the copy that mouseDrag kept in step with the host. Without a
            // changer, no gesture is ended and nothing is recorded.
            compound->add (
                changeOf (*paramChanger, dragHorizontalParam, dragStartHorizontal, copiedValue (dragHorizontalParam)));
            paramChanger->endChangeGesture (dragHorizontalParam);
        }

        if (dragVerticalParam >= 0)
        {
            compound->add (
                changeOf (*paramChanger, dragVerticalParam, dragStartVertical, copiedValue (dragVerticalParam)));
            paramChanger->endChangeGesture (dragVerticalParam);
        }
    }

    // When both axes were locked, the compound is empty and no undo step is added.
    if (record && compound->size() >= 1)
        if (auto* handler = getActionHandler())
            handler->addAction (compound, true);

    // Clearing these fields makes a later mouseUp or destructor a no-op.
    draggedNode = nullptr;
    dragHorizontalParam = -1;
    dragVerticalParam = -1;
}

void GridComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* paramChanger = getParameterChanger();
    auto* handler = getActionHandler();

    // The action needs both the changer and the handler.
    if (paramChanger == nullptr || handler == nullptr)
        return;

    std::vector<int> touched;
    // The lowest voice index wins an overlap here, not the selected node.
    const int hit = hitTest (e.getPosition(), false);

    if (hit >= 0)
    {
        const int on = P::voice (hit, V::on);
        // The copy goes off before the action runs, so the grid already treats the voice as off.
        voices[static_cast<size_t> (hit)].isOn = false;
        handler->performAction (changeOf (*paramChanger, on, 1.0f, 0.0f), false);
        touched = { on };
    }
    else
    {
        int voice = 0;

        // Finds the first voice that is off; if all are on, a double-click on empty space does
        // nothing.
        while (voice < numVoices && voices[static_cast<size_t> (voice)].isOn)
            ++voice;

        if (voice == numVoices)
            return;

        // The clicked point becomes the node's centre.
        const float h =
            juce::jlimit (0.0f, 1.0f, static_cast<float> (e.getMouseDownX() - margin) / travel (getWidth()));
        const float v = juce::jlimit (
            0.0f, 1.0f, static_cast<float> (getHeight() - e.getMouseDownY() - margin) / travel (getHeight()));

        const int on = P::voice (voice, V::on);
        const int horizontal = horizontalParameter (voice);
        const int vertical = verticalParameter (voice);

        auto compound = std::make_shared<CompoundAction>();
        // Selection, switching on and both axis values form one undo step. Each start value is
        // taken from the copies.
        compound->add (changeOf (*paramChanger, P::visibleVoice, indexToNormalised (selectedVoice, numVoices - 1),
                                 indexToNormalised (voice, numVoices - 1)));
        compound->add (changeOf (*paramChanger, on, 0.0f, 1.0f));
        compound->add (changeOf (*paramChanger, horizontal, copiedValue (horizontal), h));
        compound->add (changeOf (*paramChanger, vertical, copiedValue (vertical), v));

        // Updating the copies first lets the replay below overwrite only what the processor
        // refused.
        voices[static_cast<size_t> (voice)].isOn = true;
        parameterChanged (horizontal, h);
        parameterChanged (vertical, v);

        handler->performAction (compound, false);
        touched = { on, horizontal, vertical };
    }

    // What the processor took (a locked parameter keeps its value) is what the grid shows.
    if (auto* paramReader = getParameterReader())
        for (const int index : touched)
            parameterChanged (index, paramReader->getValue (index));
}

//==============================================================================
Widget* createGridComponent()
{
    auto* grid = new GridComponent();

    // The nodes take no clicks, so mouse activity over them does not make them repaint.
    for (int r = 0; r < GridComponent::numVoices; ++r)
        grid->getNode (r).setRepaintsOnMouseActivity (false);

    // The caller receives the only pointer to the new grid.
    return grid;
}

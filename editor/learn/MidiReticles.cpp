/*
 * Builds the MIDI-learn overlay: a manager that creates translucent reticles over controls and
 * shows or hides them as learning starts and stops, and the reticles themselves, which listen to
 * the mappings to keep their own target flag, mapping, label, delete button and spinner current.
 * The manager holds only safe pointers and prunes the ones whose reticles were deleted before each
 * pass. A click makes a reticle's parameter the learn target. The delete button or the delete
 * shortcut posts a command message, whose handler removes the mapping through an undoable action
 * and moves the learn target away. Per-frame callbacks advance the frame counts behind the pulsing
 * outline and the turning arc.
 */
#include "editor/learn/MidiReticles.h"

#include "core/undo/AbstractAction.h"
#include "core/undo/ActionHandler.h"
#include "storage/packages/FontHolder.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/theme/ThemeFactories.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <algorithm>

namespace
{
const juce::Colour labelTextColour { 0xfff0f0f0 };
const juce::Colour spinnerColour { 0xfff0f0f0 };
constexpr float fillAlpha = 0.425f;
constexpr float bandAlpha = 0.9f;
// Frames per outline pulse: over 40 frames the brightening rises from nothing to its peak and
// falls back.
constexpr int pulseFrames = 40;
constexpr int spinnerSize = 18;
constexpr int deleteButtonSize = 20;
// At most this wide, a reticle stacks its children instead of placing them side by side.
constexpr int narrowWidth = 24;
// With a delete button present, a wide reticle at most this wide, or a narrow one at most this
// tall, moves its spinner aside so the two do not overlap.
constexpr int smallSize = 42;
constexpr int labelSizeStep = -3;

/** Removes one parameter's mapping; undo puts back the mapping it had when the action was made.
    Mappings belong to the settings, not to the preset, so the document stays unmodified. */
class UnmapAction final : public AbstractAction
{
public:
    // The mapping is read here, before perform removes it, so undo restores what existed when the
    // action was built.
    UnmapAction (MidiMappings& mappingsToUse, int index)
        : mappings (mappingsToUse), parameterIndex (index), previousMapping (mappingsToUse.getMapping (index))
    {}

    bool perform() override
    {
        mappings.removeMapping (parameterIndex);
        return true;
    }

    bool undo() override
    {
        // If the parameter had no mapping when the action was made, undo leaves it unmapped and
        // still reports success.
        if (previousMapping.has_value())
            mappings.setMapping (parameterIndex, *previousMapping);
        return true;
    }

    bool changesDocument() const override { return false; }

private:
    MidiMappings& mappings;
    const int parameterIndex;
    const std::optional<MidiMappings::Mapping> previousMapping;
};

juce::Font labelFont()
{
    return FontHolder::getInstance()->getSemiboldTypeface().withHeight (getFontSize (labelSizeStep));
}
} // namespace

//==============================================================================
/** The turning arc inside the learn target. It ignores the mouse, so a click on it reaches the
    reticle underneath. */
class MidiReticles::MidiReticle::Spinner final : public juce::Component, public PerFrame::Listener
{
public:
    explicit Spinner (PerFrame& perFrameToUse) : perFrame (perFrameToUse)
    {
        setInterceptsMouseClicks (false, false);
        // Registered for the spinner's whole life and removed in the destructor, so the per-frame
        // list must outlive the spinner.
        perFrame.addListener (this);
    }

    ~Spinner() override { perFrame.removeListener (this); }

    Spinner (const Spinner&) = delete;
    Spinner& operator= (const Spinner&) = delete;

    void onFrame() override
    {
        ++frameCount;
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        // Inset by one pixel so the 2-pixel stroke, centred on the path, stays inside the bounds.
        const auto area = getLocalBounds().toFloat().reduced (1.0f);
        // Five frames per radian: at frame 10 the arc runs from 2 to 7 radians, a sweep of 5 out
        // of the full 2π, and the gap left over makes the turning visible.
        const auto start = static_cast<float> (frameCount) / 5.0f;

        juce::Path arc;
        // std::max keeps the arc size non-negative when the spinner is smaller than 2 pixels.
        arc.addArc (area.getX(), area.getY(), std::max (0.0f, area.getWidth()), std::max (0.0f, area.getHeight()),
                    start, start + 5.0f, true);

        g.setColour (spinnerColour);
        g.strokePath (arc, juce::PathStrokeType (2.0f));
    }

private:
    PerFrame& perFrame;
    int frameCount = 0;
};

//==============================================================================
juce::String getMappingText (const MidiMappings::Mapping& mapping)
{
    // Channel 0 stands for omni; controller 7 on channel 3 gives "Mapped to controller 7, channel
    // 3".
    juce::String text ("Mapped to controller ");
    text << static_cast<int> (mapping.controller);

    if (mapping.channel == 0)
        text << ", omni channel";
    else
        text << ", channel " << static_cast<int> (mapping.channel);

    return text;
}

juce::String chooseMappingLabel (const MidiMappings::Mapping& mapping, const juce::Font& font, float limit)
{
    const juce::String controller (static_cast<int> (mapping.controller));
    const auto omni = mapping.channel == 0;
    const juce::String channel (static_cast<int> (mapping.channel));

    // Ordered from longest to shortest: controller 7 on channel 3 tries "CC7/CH3" and then "7/3";
    // an omni mapping tries "CC7/OMNI" and then "7/X".
    const juce::String candidates[] = {
        "CC" + controller + (omni ? juce::String ("/OMNI") : "/CH" + channel),
        controller + "/" + (omni ? juce::String ("X") : channel),
    };

    for (const auto& text : candidates)
        if (font.getStringWidthFloat (text) < limit)
            return text;

    // If neither candidate fits, the bare controller number is used, even when it is still wider
    // than the limit.
    return controller;
}

//==============================================================================
MidiReticles::MidiReticles (MidiMappings& mappingsToUse, PerFrame& perFrameToUse, ActionHandler& actionHandlerToUse,
                            keyboard::Shortcuts& shortcutsToUse, juce::Colour colour)
    : mappings (mappingsToUse),
      perFrame (perFrameToUse),
      actionHandler (actionHandlerToUse),
      shortcuts (shortcutsToUse),
      reticleColour (colour)
{
    mappings.addListener (this);
}

MidiReticles::~MidiReticles() { mappings.removeListener (this); }

MidiReticles::MidiReticle* MidiReticles::add (juce::Component& parent, int parameterIndex, juce::Component* control)
{
    // Pruning first keeps the list from growing with entries for reticles whose parents were
    // already destroyed.
    dropDeletedReticles();

    auto* reticle =
        new MidiReticle (mappings, perFrame, actionHandler, shortcuts, reticleColour, parameterIndex, control);
    // Added hidden; the reticle shows only through the learning check below or a later visibility
    // pass.
    parent.addChildComponent (reticle);
    reticles.emplace_back (reticle);

    // A reticle made while learning is already on (an editor reopened mid-learn) would otherwise
    // wait for the next learning notification to get its delete button or spinner.
    reticle->updateChildren();

    if (mappings.isLearning() && reticle->wantsToBeVisible())
        reticle->setVisible (true);

    return reticle;
}

void MidiReticles::refreshVisibility()
{
    // Outside learning every reticle stays hidden, so there is nothing to show.
    if (! mappings.isLearning())
        return;

    dropDeletedReticles();

    // Indexed and checked: showing a component may run code that deletes others.
    for (size_t i = 0; i < reticles.size(); ++i)
        if (auto* reticle = reticles[i].getComponent())
            reticle->setVisible (reticle->wantsToBeVisible());
}

std::vector<MidiReticles::MidiReticle*> MidiReticles::getReticles() const
{
    std::vector<MidiReticle*> alive;

    // Entries whose reticle was deleted since the last prune are skipped, so every returned
    // pointer is live.
    for (const auto& reticle : reticles)
        if (reticle != nullptr)
            alive.push_back (reticle.getComponent());

    return alive;
}

void MidiReticles::dropDeletedReticles()
{
    // Erase-remove of the safe pointers that became null when their reticles were deleted.
    reticles.erase (std::remove_if (reticles.begin(), reticles.end(), [] (const auto& r) { return r == nullptr; }),
                    reticles.end());
}

void MidiReticles::learningStarted() { refreshVisibility(); }

void MidiReticles::learningStopped()
{
    dropDeletedReticles();

    // Hides every live reticle regardless of its control, using the same indexed, null-checked
    // walk as refreshVisibility.
    for (size_t i = 0; i < reticles.size(); ++i)
        if (auto* reticle = reticles[i].getComponent())
            reticle->setVisible (false);
}

// Empty because each reticle listens to the mappings itself and follows target and mapping changes
// on its own.
void MidiReticles::learnTargetChanged (int) {}
void MidiReticles::mappingSet (const MidiMappings::Mapping&, int) {}
void MidiReticles::mappingRemoved (int) {}

//==============================================================================
MidiReticles::MidiReticle::MidiReticle (MidiMappings& mappingsToUse, PerFrame& perFrameToUse,
                                        ActionHandler& actionHandlerToUse, keyboard::Shortcuts& shortcutsToUse,
                                        juce::Colour colour, int index, juce::Component* controlToCover)
    : mappings (&mappingsToUse),
      parameterIndex (index),
      isLearnTarget (index == mappingsToUse.getLearnTarget()),
      mapping (mappingsToUse.getMapping (index)),
      perFrame (&perFrameToUse),
      actionHandler (&actionHandlerToUse),
      shortcuts (&shortcutsToUse),
      reticleColour (colour),
      hasControl (controlToCover != nullptr),
      control (controlToCover)
{
    // Always on top, so the reticle stays in front of the control it covers and of its ordinary
    // siblings.
    setAlwaysOnTop (true);
    // The delete key reaches a reticle only while it has the focus, which a click gives it.
    setWantsKeyboardFocus (true);

    // The target flag and the mapping are copied at construction; the listener callbacks below
    // keep them current.
    if (mapping.has_value())
        setTooltip (getMappingText (*mapping));

    perFrame->addListener (this);
    mappings->addListener (this);
}

MidiReticles::MidiReticle::~MidiReticle()
{
    // Both listeners are removed before the children are destroyed; the spinner leaves the frame
    // list in its own destructor.
    mappings->removeListener (this);
    perFrame->removeListener (this);
    spinner.reset();
    deleteButton.reset();
}

bool MidiReticles::MidiReticle::wantsToBeVisible() const
{
    // A reticle made without a control always wants to show. hasControl is kept apart from the
    // safe pointer, so a control deleted later hides its reticle instead of counting as no
    // control.
    if (! hasControl)
        return true;

    return control != nullptr && control->isShowing();
}

juce::String MidiReticles::MidiReticle::getLabelText() const
{
    if (isLearnTarget || ! mapping.has_value())
        return {};

    // Wide reticles leave room for the delete button at the right, while narrow ones draw the
    // label upward and leave 20 pixels for the button at the top. A reticle 60 wide gets a limit
    // of 36; one 20 wide and 100 tall gets 80.
    const auto limit = getWidth() > narrowWidth ? getWidth() - narrowWidth : getHeight() - 20;
    return chooseMappingLabel (*mapping, labelFont(), static_cast<float> (limit));
}

void MidiReticles::MidiReticle::updateChildren()
{
    // The spinner is only created here; learnTargetChanged is what removes it.
    updateDeleteButton();

    if (isLearnTarget && spinner == nullptr)
        createSpinner();
}

void MidiReticles::MidiReticle::mouseDown (const juce::MouseEvent&)
{
    // Clicking the current target does not restart its pulse.
    if (isLearnTarget)
        return;

    mappings->setLearnTarget (parameterIndex);
    // Restarts the pulse from its dark end for this reticle, which becomes the new target.
    frameCount = 0;
}

void MidiReticles::MidiReticle::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (reticleColour.withAlpha (fillAlpha));
    // Inset by 2 pixels, leaving a gap between the fill and the 1-pixel outline drawn next.
    g.fillRect (getLocalBounds().reduced (2));

    auto outline = reticleColour;

    if (isLearnTarget)
    {
        // Triangle wave: frame n gives u = (n mod 40) / 39, and min(u, 1 - u) rises to about 0.49
        // at frame 19 and falls back, so the brightening peaks near 1.46. The second modulo keeps
        // the remainder non-negative if the count is ever negative.
        const auto u = static_cast<float> ((frameCount % pulseFrames + pulseFrames) % pulseFrames) /
            static_cast<float> (pulseFrames - 1);
        outline = reticleColour.brighter (1.5f * 2.0f * std::min (u, 1.0f - u));
    }

    g.setColour (outline);
    g.drawRect (getLocalBounds(), 1);

    const auto text = getLabelText();

    // The learn target and unmapped reticles draw only the fill and the outline.
    if (text.isEmpty())
        return;

    const auto font = labelFont();
    g.setFont (font);

    // Wide layout: a 20-pixel band across the top with the label at the left, leaving 20 pixels at
    // the right for the delete button.
    if (w > narrowWidth)
    {
        g.setColour (reticleColour.withAlpha (bandAlpha));
        g.fillRect (2, 2, w - 4, 20);
        g.setColour (labelTextColour);
        g.drawText (text, 4, 2, w - 24, 20, juce::Justification::centredLeft, true);
        return;
    }

    // Narrow layout: a vertical band as tall as the text plus 22 pixels, capped at the inner
    // height. Text 30 pixels wide in a reticle 100 tall gives a band 52 tall.
    const auto a = std::min (h - 4, font.getStringWidth (text) + 22);
    g.setColour (reticleColour.withAlpha (bandAlpha));
    g.fillRect (2, 2, w - 4, a);

    // Read upward along the narrow control.
    const juce::Graphics::ScopedSaveState saved (g);
    // A quarter turn anticlockwise, then a shift to (2, a - 2), starts the text near the bottom of
    // the band. Its box width of a - 2 then runs upward, and its height of w - 4 runs across the
    // band.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                        .translated (2.0f, static_cast<float> (a - 2)));
    g.setColour (labelTextColour);
    g.drawText (text, 0, 0, std::max (0, a - 2), w - 4, juce::Justification::centredLeft, true);
}

bool MidiReticles::MidiReticle::keyPressed (const juce::KeyPress& key)
{
    // Unrelated keys return false, so they pass on to other handlers.
    if (! shortcuts->matches ("edit--delete", key))
        return false;

    // Posted rather than handled here, so the key and the delete button share one asynchronous
    // path.
    postCommandMessage (deleteMappingCommand);
    return true;
}

void MidiReticles::MidiReticle::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto narrow = w <= narrowWidth;

    if (spinner != nullptr)
    {
        // Centred by default. With a delete button, a wide reticle at most 42 wide moves the
        // spinner to the left edge, and a narrow one at most 42 tall moves it below the button to
        // y = 20. For example, w = 40 and h = 30 give x = 2, y = 6.
        auto x = w / 2 - spinnerSize / 2;
        auto y = h / 2 - spinnerSize / 2;

        if (deleteButton != nullptr)
        {
            if (! narrow && w <= smallSize)
                x = 2;
            else if (narrow && h <= smallSize)
                y = 20;
        }

        spinner->setBounds (x, y, spinnerSize, spinnerSize);
    }

    if (deleteButton != nullptr)
        deleteButton->setBounds (narrow ? (w - deleteButtonSize) / 2 : w - deleteButtonSize, 2, deleteButtonSize,
                                 deleteButtonSize);
}

void MidiReticles::MidiReticle::handleCommandMessage (int commandId)
{
    if (commandId != deleteMappingCommand)
        return;

    // Reached later through postCommandMessage, so the removal, and the deletion of the button
    // that mappingRemoved then performs, happen outside the button's click callback. The learn
    // target is then moved to -1.
    actionHandler->performAction (std::make_shared<UnmapAction> (*mappings, parameterIndex), false);
    mappings->setLearnTarget (-1);
}

void MidiReticles::MidiReticle::onFrame()
{
    // Only the learn target counts frames and repaints; every other reticle does no work per
    // frame.
    if (! isLearnTarget)
        return;

    ++frameCount;
    repaint();
}

// Learning switching on or off creates or drops the delete button to match the stored mapping.
void MidiReticles::MidiReticle::learningStarted() { updateDeleteButton(); }

void MidiReticles::MidiReticle::learningStopped() { updateDeleteButton(); }

void MidiReticles::MidiReticle::learnTargetChanged (int index)
{
    const auto wasTarget = isLearnTarget;
    isLearnTarget = index == parameterIndex;

    // Repaints only when the target status flips, because both the outline and the label depend on
    // it.
    if (isLearnTarget != wasTarget)
        repaint();

    if (! isLearnTarget)
        spinner.reset();
    else if (spinner == nullptr)
        createSpinner();
}

void MidiReticles::MidiReticle::mappingSet (const MidiMappings::Mapping& newMapping, int index)
{
    // Ignores other parameters, and a repeat of the mapping already held.
    if (index != parameterIndex || (mapping.has_value() && *mapping == newMapping))
        return;

    mapping = newMapping;
    updateDeleteButton();
    // Lays out again even when the button already existed, because updateDeleteButton lays out
    // only when it creates the button.
    resized();
    setTooltip (getMappingText (newMapping));
    repaint();
}

void MidiReticles::MidiReticle::mappingRemoved (int index)
{
    if (index != parameterIndex || ! mapping.has_value())
        return;

    mapping.reset();
    deleteButton.reset();
    // The spinner of a target moves back to the centre once the button is gone.
    resized();
    setTooltip ({});
    repaint();
}

// A click takes the same command path as the delete key.
void MidiReticles::MidiReticle::pushButtonClicked (brel::PushButton*) { postCommandMessage (deleteMappingCommand); }

void MidiReticles::MidiReticle::updateDeleteButton()
{
    // Without a mapping there is nothing to delete, so any existing button is removed.
    if (! mapping.has_value())
    {
        deleteButton.reset();
        return;
    }

    // Idempotent: an existing button is kept as it is.
    if (deleteButton != nullptr)
        return;

    deleteButton.reset (theme::createFullCloseButton());
    deleteButton->addListener (this);
    addAndMakeVisible (*deleteButton);
    // Laid out at once, so a spinner that is already there moves aside for the new button.
    resized();
}

void MidiReticles::MidiReticle::createSpinner()
{
    spinner = std::make_unique<Spinner> (*perFrame);
    addAndMakeVisible (*spinner);
    // Placed at once, taking any delete button into account.
    resized();
}

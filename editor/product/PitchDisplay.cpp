/*
 * Shows a ring of the twelve note names, coloured by the tracked key and scale, with the detected
 * input pitch as a trail of fading dots and the recent stable pitch classes as wedges reaching
 * inward. A child buffered to an image paints the ring, while paintOverChildren paints the dots
 * and trail over it. Each frame the perFrame listener reads the pitch meter, pushes the note into
 * bounded histories and repaints only the areas of dots and trail that change. Parameter changes
 * update the key, the scale and each voice's shift mode; the live parts show only while some voice
 * is in the diatonic mode.
 */
#include "editor/product/PitchDisplay.h"

#include "core/interfaces/IGetModule.h"
#include "core/interfaces/ProcessCoreCallback.h"
#include "core/params/ParameterReader.h"
#include "editor/product/ProductLook.h"
#include "engine/graph/Module.h"
#include "processor/graph/GraphAddresses.h"
#include "processor/params/ParameterIndex.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Passed as the chain to getModuleMeter, together with graphModule::pitchGuess, to find the meter
// read each frame.
constexpr int inputChain = -2;
/** The address kind of a voice's ShiftMode within its block. */
constexpr int shiftModeKind = 8;
// The shift-mode choice that isTracking looks for in the voices.
constexpr int diatonicMode = 2;

// Radii count in units from the centre; the 12 pitch classes, 30 degrees apart, fill the circle,
// and each wedge reaches 15 degrees to either side of its class.
constexpr float noteRadius = 81.0f;
constexpr float noteBox = 15.0f;
constexpr float dotRadius = 92.0f;
constexpr float dotSize = 6.0f;
constexpr float outerTrailRadius = 71.0f;
// The trail runs inward from radius 71 down to 71 - 65 = 6 over the full stable history.
constexpr float trailDepth = 65.0f;
constexpr float degreesPerClass = 30.0f;
constexpr float halfWedge = 15.0f;
/** How far anti-aliased edges may reach beyond a shape's bounds. */
constexpr float antialiasMargin = 2.0f;

const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

const juce::Colour keyColour { 0xff1a9dc8 };
const juce::Colour scaleColour { 0xffffffff };
const juce::Colour otherColour { 0xff707070 };
const juce::Colour dotColour { 0xffd8592f };
const juce::Colour trailInner { 0x40e65100 };
const juce::Colour trailOuter { 0xffe65100 };
const juce::Colour disabledColour { 0xffa0a0a0 };
const juce::Colour backgroundInner { 0xff0e0f19 };
const juce::Colour backgroundRim { 0xff090909 };

float radians (float degrees) noexcept { return juce::degreesToRadians (degrees); }

/** Appends and drops the oldest entries beyond the length. */
template <typename T>
void pushBounded (std::vector<T>& history, T value, int length)
{
    // Pushing before trimming keeps at most length entries: with length 3, {a, b, c} plus d gives
    // {b, c, d}.
    history.push_back (value);
    const auto excess = static_cast<std::ptrdiff_t> (history.size()) - length;

    if (excess > 0)
        history.erase (history.begin(), history.begin() + excess);
}
} // namespace

PitchDisplay::PitchDisplay (PerFrame& perFrameToUse) : perFrame (perFrameToUse)
{
    // A capacity one past each length means the push in pushBounded, which comes before the trim,
    // never needs to reallocate.
    stableHistory.reserve (stableLength + 1);
    recentClasses.reserve (recentLength + 1);
    rawHistory.reserve (rawLength + 1);
    // The raw history starts full of zeros, which dotArea treats as no pitch, so no dots show
    // until real notes arrive.
    rawHistory.assign (rawLength, 0.0f);

    // Flat inner colour out to 95 percent, then a thin rim; resized sets the gradient's points.
    backgroundGradient.isRadial = true;
    backgroundGradient.addColour (0.0, backgroundInner);
    backgroundGradient.addColour (0.95, backgroundInner);
    backgroundGradient.addColour (1.0, backgroundRim);

    addAndMakeVisible (face);
    setSize (200, 200);
    // The destructor removes this listener again, so registration lasts exactly as long as the
    // display.
    perFrame.addListener (this);
}

PitchDisplay::~PitchDisplay() { perFrame.removeListener (this); }

WidgetTypeRegistry::BoundMaker PitchDisplay::maker (PerFrame& perFrame)
{
    // The lambda captures perFrame by reference, so the PerFrame must outlive the maker and every
    // display it creates.
    return [&perFrame] { return std::unique_ptr<Widget> (new PitchDisplay (perFrame)); };
}

// Maps a normalised value to a step in 0 to steps - 1: 0.5 with 4 steps gives 2, 1.0 gives 4 and
// is clamped to 3, NaN or infinity gives 0, and steps of 0 or less give 0.
int PitchDisplay::choiceOf (float normalisedValue, int steps) noexcept
{
    // The product is taken in single precision, as everywhere choices are read.
    const float scaled = normalisedValue * static_cast<float> (steps);
    // Clamped before the cast: a value outside 0 to 1 must not overflow the int.
    const int choice = std::isfinite (scaled)
        ? static_cast<int> (std::clamp (scaled, 0.0f, static_cast<float> (std::max (steps, 0))))
        : 0;
    return std::max (0, std::min (steps - 1, choice));
}

void PitchDisplay::init()
{
    // The processor implements IGetModule beside ProcessCoreCallback.
    auto* modules = dynamic_cast<IGetModule*> (getProcessCoreCallback());
    // With no module interface or no meter, pitchMeter stays null, and onFrame then reads every
    // note as 0, which means no pitch.
    pitchMeter = modules != nullptr ? modules->getModuleMeter (inputChain, graphModule::pitchGuess) : nullptr;

    auto* parameters = getParameterReader();

    // Without a reader the key, the scale and the voice modes keep what they held, and nothing
    // repaints.
    if (parameters == nullptr)
        return;

    // The step counts are kept so that parameterChanged converts later values the same way.
    keySteps = parameters->getNumSteps (ParameterIndex::trackKey);
    scaleSteps = parameters->getNumSteps (ParameterIndex::trackScale);
    // A table with more choices than the scale knows would step outside its rows.
    scale.setKey (
        std::min (choiceOf (parameters->getValue (ParameterIndex::trackKey), keySteps), ScaleDegrees::numKeys - 1));
    scale.setMode (std::min (choiceOf (parameters->getValue (ParameterIndex::trackScale), scaleSteps),
                             ScaleDegrees::numModes - 1));

    for (size_t voice = 0; voice < voiceModes.size(); ++voice)
    {
        // Each voice's ShiftMode is found by its address; a voice whose parameter is missing
        // stores a negative index and counts as mode 0.
        const int index = parameters->findParameter (ParameterAddress { static_cast<int> (voice), shiftModeKind });
        shiftModeIndices[voice] = index;
        voiceModes[voice] = index >= 0 ? choiceOf (parameters->getValue (index), parameters->getNumSteps (index)) : 0;
    }

    // The face is buffered to an image, so it must be told to repaint for the ring to take the new
    // key and scale.
    face.repaint();
    repaint();
}

void PitchDisplay::parameterChanged (int index, float normalisedValue)
{
    if (index == ParameterIndex::trackKey)
    {
        scale.setKey (std::min (choiceOf (normalisedValue, keySteps), ScaleDegrees::numKeys - 1));
    }
    else if (index == ParameterIndex::trackScale)
    {
        scale.setMode (std::min (choiceOf (normalisedValue, scaleSteps), ScaleDegrees::numModes - 1));
    }
    else if (auto* parameters = getParameterReader())
    {
        for (size_t voice = 0; voice < voiceModes.size(); ++voice)
            if (index >= 0 && shiftModeIndices[voice] == index)
                voiceModes[voice] = choiceOf (normalisedValue, parameters->getNumSteps (index));
    }

    // Any change reaching here may alter the ring colours or whether the live parts show, so both
    // the buffered face and the overlay repaint.
    face.repaint();
    repaint();
}

// Rounds to the nearest semitone and folds into 0 to 11: 61.6 rounds to 62, giving 2 (D). Zero,
// negative, NaN and infinite notes give -1, meaning no pitch.
int PitchDisplay::pitchClassOf (float note) noexcept
{
    // Also false for NaN; fmod keeps notes beyond the int range defined.
    if (! (note > 0.0f) || ! std::isfinite (note))
        return -1;

    return static_cast<int> (std::fmod (std::round (note), 12.0f));
}

// Returns the most frequent value, with ties going to the newest: {3, 5, 3, 5} gives 5, because
// the reverse scan meets the last 5 first. An empty history gives -1, and -1 entries count like
// any other value, so a mostly silent window yields -1.
int PitchDisplay::stableClassOf (const std::vector<int>& recent) noexcept
{
    int highest = 0;

    for (int value : recent)
        highest = std::max (highest, static_cast<int> (std::count (recent.begin(), recent.end(), value)));

    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (static_cast<int> (std::count (recent.begin(), recent.end(), *it)) == highest)
            return *it;

    return -1;
}

// Step 0 sits at radius 71 and each step moves inward by 65 / stableLength, so step stableLength
// reaches 6.
float PitchDisplay::trailRadius (int step) noexcept
{
    return outerTrailRadius - static_cast<float> (step) / static_cast<float> (stableLength) * trailDepth;
}

// Degrees run clockwise from twelve o'clock: 0 points straight up and 90 points right, since y
// grows downward.
juce::Point<float> PitchDisplay::pointAt (juce::Point<float> centre, float radius, float degrees) noexcept
{
    const float a = radians (degrees);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

juce::Path PitchDisplay::buildTrail (const std::vector<int>& stable, juce::Point<float> centre)
{
    juce::Path path;
    const int count = static_cast<int> (stable.size());
    int runStart = 0;

    // Step 0 is the newest entry, at the end of the history.
    auto at = [&stable, count] (int step) { return stable[static_cast<size_t> (count - 1 - step)]; };

    // Equal neighbours form one run drawn as one wedge; if the newest three steps hold class 4 and
    // stableLength is 10, the wedge spans 105 to 135 degrees and radii 71 down to 51.5.
    while (runStart < count)
    {
        const int value = at (runStart);
        int runEnd = runStart + 1;

        while (runEnd < count && at (runEnd) == value)
            ++runEnd;

        // Runs of -1 (no stable pitch) leave an empty ring band at their radii.
        if (value >= 0)
        {
            const float angle = static_cast<float> (value) * degreesPerClass;
            const float from = radians (angle - halfWedge);
            const float to = radians (angle + halfWedge);
            const float outer = trailRadius (runStart);
            const float inner = trailRadius (runEnd);

            // JUCE arc angles also run clockwise from twelve o'clock, matching pointAt. The outer
            // arc goes from one edge to the other and the inner arc comes back, so closing the
            // subpath outlines one wedge.
            path.addCentredArc (centre.x, centre.y, outer, outer, 0.0f, from, to, true);
            path.addCentredArc (centre.x, centre.y, inner, inner, 0.0f, to, from, false);
            path.closeSubPath();
        }

        runStart = runEnd;
    }

    return path;
}

// True while at least one voice's shift mode is the diatonic choice.
bool PitchDisplay::isTracking() const noexcept
{
    return std::any_of (voiceModes.begin(), voiceModes.end(), [] (int mode) { return mode == diatonicMode; });
}

void PitchDisplay::onFrame()
{
    // A relaxed load is enough because this single value is the only thing read from the meter;
    // with no meter the note is 0.
    const float note = pitchMeter != nullptr ? pitchMeter->peak.load (std::memory_order_relaxed) : 0.0f;

    // A history keeps its picture only when every entry it held equals the one that comes in: the
    // entries shift by one place each frame. NaN never compares equal, so it always counts as a
    // change; the paint skips it anyway.
    const auto allEqual = [] (const auto& history, auto value) {
        return std::all_of (history.begin(), history.end(), [value] (auto entry) { return entry == value; });
    };

    const bool tracking = isTracking();
    const bool rawChanged = ! allEqual (rawHistory, note) || static_cast<int> (rawHistory.size()) < rawLength;

    // Only the dots and the trail move, so only their areas are repainted, not the ring: a steady
    // note repaints a few small boxes. The dots' new areas cover the old ones, as the oldest entry,
    // the one that leaves, is drawn fully transparent. Idle frames (no pitch, or a steady one) draw
    // the same picture as the last and repaint nothing; nothing live shows without a diatonic voice.
    pushBounded (rawHistory, note, rawLength);
    pushBounded (recentClasses, pitchClassOf (note), recentLength);

    // Dot areas are requested only while tracking, since paintOverChildren draws no dots
    // otherwise.
    if (tracking && rawChanged)
        repaintDots();

    const int stable = stableClassOf (recentClasses);
    // Until the stable history is full, even a repeated value lengthens the newest run, so a short
    // history always counts as changed.
    const bool stableChanged =
        ! allEqual (stableHistory, stable) || static_cast<int> (stableHistory.size()) < stableLength;
    pushBounded (stableHistory, stable, stableLength);

    // From the first frame on, resized no longer rebuilds the trail; a moved centre is caught
    // below by comparing it with trailCentre.
    trailDirty = false;
    const auto centre = getLocalBounds().toFloat().getCentre();

    if (stableChanged || centre != trailCentre)
    {
        // The old bounds are joined with the new ones, so the area the trail leaves is cleared as
        // well as the area it now covers.
        const auto before = trail.getBounds();
        rebuildTrail();

        // Without a diatonic voice the trail is still rebuilt but not repainted, because
        // paintOverChildren draws nothing then.
        if (tracking)
            repaint (before.getUnion (trail.getBounds()).expanded (antialiasMargin).getSmallestIntegerContainer());
    }
}

// Places a 6-unit dot at radius 92 by the unrounded note, so a note between semitones sits between
// two names: 61.5 gives position 1.5 and an angle of 45 degrees. Zero and non-finite notes give an
// empty rectangle.
juce::Rectangle<float> PitchDisplay::dotArea (float note, juce::Point<float> centre) noexcept
{
    if (note == 0.0f || ! std::isfinite (note))
        return {};

    float position = std::fmod (note, 12.0f);

    // fmod keeps the sign of the note, so a negative note is wrapped into 0 to 12 here.
    if (position < 0.0f)
        position += 12.0f;

    return juce::Rectangle<float> (dotSize, dotSize)
        .withCentre (pointAt (centre, dotRadius, position * degreesPerClass));
}

void PitchDisplay::repaintDots()
{
    const auto centre = getLocalBounds().toFloat().getCentre();

    for (float note : rawHistory)
    {
        const auto area = dotArea (note, centre);

        // Empty areas (zero or non-finite notes) ask for no repaint.
        if (! area.isEmpty())
            repaint (area.expanded (antialiasMargin).getSmallestIntegerContainer());
    }
}

void PitchDisplay::rebuildTrail()
{
    // The centre is stored so onFrame can tell when a resize has moved it.
    trailCentre = getLocalBounds().toFloat().getCentre();
    trail = buildTrail (stableHistory, trailCentre);
}

void PitchDisplay::resized()
{
    const auto bounds = getLocalBounds().toFloat();

    if (trailDirty)
    {
        trailDirty = false;
        rebuildTrail();
    }

    backgroundGradient.point1 = bounds.getCentre();
    // A radial gradient's radius is the distance from point1 to point2, here half the width, so
    // for square bounds the rim falls on the edge of the ellipse.
    backgroundGradient.point2 = { 0.0f, bounds.getHeight() * 0.5f };
    face.setBounds (getLocalBounds());
}

PitchDisplay::Face::Face (PitchDisplay& owner) : display (owner)
{
    // The face takes no clicks, so they reach the display, and its cached image saves redrawing
    // the ring when only dot or trail areas are repainted.
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void PitchDisplay::Face::paint (juce::Graphics& g) { display.paintFace (g); }

// Empty, because the face draws the ring and paintOverChildren, which runs after the child, draws
// the live parts.
void PitchDisplay::paint (juce::Graphics&) {}

void PitchDisplay::paintFace (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto centre = bounds.getCentre();

    g.setGradientFill (backgroundGradient);
    g.fillEllipse (bounds);

    g.setFont (semiboldFont());

    for (int k = 0; k < 12; ++k)
    {
        const auto at = pointAt (centre, noteRadius, static_cast<float> (k) * degreesPerClass);
        const auto box = juce::Rectangle<float> (noteBox, noteBox).withCentre (at);

        // The key's name takes the key colour, the other names in the scale take the scale colour,
        // and the rest take the dim one.
        g.setColour (k == scale.getKey() ? keyColour : scale.contains (k) ? scaleColour : otherColour);
        g.drawText (noteNames[k], box, juce::Justification::centred, false);
    }

    if (! isTracking())
    {
        const auto font = semiboldFont();
        g.setColour (disabledColour);
        // drawMultiLineText takes the first line's baseline as y; here that is half of what is
        // left of the height after one font height.
        g.drawMultiLineText (disabledText, 0, (getHeight() - static_cast<int> (font.getHeight())) / 2, getWidth(),
                             juce::Justification::centred);
    }
}

void PitchDisplay::paintOverChildren (juce::Graphics& g)
{
    if (! isTracking())
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto centre = bounds.getCentre();
    const auto n = static_cast<float> (rawHistory.size());

    for (size_t j = 0; j < rawHistory.size(); ++j)
    {
        const auto area = dotArea (rawHistory[j], centre);

        if (area.isEmpty())
            continue;

        // Alpha grows with the square of the position: the oldest entry (j = 0) is fully
        // transparent and, with 8 entries, the newest gets (7/8)^2, about 0.77.
        const float share = static_cast<float> (j) / n;
        g.setColour (dotColour.withAlpha (share * share));
        g.fillEllipse (area);
    }

    // A radial gradient centred 10 units below and to the right of the centre, reaching out to the
    // bottom-right corner, shades the trail from the inner colour to the outer.
    g.setGradientFill (juce::ColourGradient (trailInner, centre.x + 10.0f, centre.y + 10.0f, trailOuter,
                                             bounds.getWidth(), bounds.getHeight(), true));
    g.fillPath (trail);
}

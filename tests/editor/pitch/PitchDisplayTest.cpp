/*
 * Checks a circular pitch display widget at two levels: its static helpers (pitch class of a note,
 * the vote over recent classes, the trail's radii and wedges) are called directly, and whole
 * displays are built through the widget factory by MadeDisplay. A built display is bound to the
 * key, the scale and the five voice shift-mode parameters. It reads notes either from a real
 * processor fed with sine blocks or from a ScriptedTracker, and it advances one frame per
 * services.tick(). Parameters are set through services, frames are ticked, and then the picture is
 * drawn and probed at angles and radii given by probeAt around the display's centre. Repaint
 * counts and areas are caught by RepaintCounter to check that only frames that change the picture
 * are repainted.
 */
#include "editor/product/PitchDisplay.h"
#include "processor/params/ParameterIndex.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/editor/meters/MeterTestSupport.h"
#include "tests/editor/pitch/PitchTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace pitchtest;
using editortest::readScreen;
using metertest::RepaintCounter;

namespace
{
// Non-finite inputs for the pitch-class cases and for the out-of-range parameter cases.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// Infinity is used both as a note, which must give no pitch class, and as a scale value.
constexpr float inf = std::numeric_limits<float>::infinity();

// Expected colours of the key's name, the scale's other notes, the notes outside the scale, the
// disabled text, the dots and trail, and the dark ground; they are compared through isNear with a
// small tolerance so antialiased edges still match.
const juce::Colour keyBlue { 0xff1a9dc8 };
const juce::Colour scaleWhite { 0xffffffff };
const juce::Colour otherGrey { 0xff707070 };
const juce::Colour disabledGrey { 0xffa0a0a0 };
const juce::Colour dotColour { 0xffd8592f };
const juce::Colour background { 0xff0e0f19 };

// Parameter indices of the shift mode of voices 1 to 5; the same five numbers follow key and scale
// in the list MadeDisplay binds, so setting one of these reaches the display.
constexpr int shiftModeOf[5] = { 5, 31, 57, 83, 109 };
// Shift-mode values as the display reads them: 0 gives voice mode 0, 0.5 gives mode 1 and 1 gives
// mode 2, as ReadsKeyScaleAndVoiceModesAtInitAndFollowsThem shows.
constexpr float noEchoShift = 0.0f;
constexpr float echoShift = 0.5f;
constexpr float diatonic = 1.0f;

/** Where a pitch class sits on the display: clockwise from 12 o'clock, 30 degrees per class. */
juce::Point<int> probeAt (float radius, float degrees, juce::Point<float> centre = { 100.0f, 100.0f })
{
    // Degrees are measured clockwise from 12 o'clock, so a pitch class k sits at k * 30 degrees.
    const float a = juce::degreesToRadians (degrees);
    // Sine gives x and minus cosine gives y because screen y grows downward; for example radius 10
    // at 90 degrees from (100, 100) gives (110, 100), and class 9 at 270 degrees gives (90, 100),
    // at 9 o'clock.
    return juce::Point<float> (centre.x + radius * std::sin (a), centre.y - radius * std::cos (a)).roundToInt();
}

/** The trail's orange, whatever its gradient's alpha, over the dark blue ground. */
bool isOrange (juce::Colour c) { return c.getRed() > c.getBlue() + 30 && c.getRed() > c.getGreen() + 20; }

// Counts the pixels in an area that pass isOrange, which is how the trail and dots are detected
// without knowing their exact blended colour.
int countOrange (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    // Clipping first keeps every getPixelAt call inside the image even when a probe box reaches
    // past an edge.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isOrange (image.getPixelAt (x, y)))
                ++count;

    // Zero means no trail or dot pixel at all in the area, which the silence and disabled checks
    // rely on.
    return count;
}

/** The pixels of the "Tracking Disabled" text around the middle. */
int countDisabledText (const juce::Image& image) { return countNear (image, disabledGrey, { 0, 70, 200, 60 }, 3); }

/** The box of the name of a pitch class on the ring. */
juce::Rectangle<int> noteBox (int pitchClass)
{
    // The name of class k is centred at radius 81, inside the dots at 92; for class 3 the centre
    // is probeAt (81, 90) = (181, 100) with a 15 by 15 box around it.
    return juce::Rectangle<int> (15, 15).withCentre (probeAt (81.0f, static_cast<float> (pitchClass) * 30.0f));
}

/** A display made by the factory under its type, bound to the parameters the product editor
    gives it, reading the given processor. */
struct MadeDisplay
{
    // Registering the maker with services.perFrame is what puts the created display on the frame
    // list, so each services.tick() reaches it.
    MadeDisplay (EditorServices& services, ProcessCoreCallback* processor = nullptr)
    {
        // The type must be registered before create below, or the factory has no maker for typeId.
        services.types.registerType (PitchDisplay::typeId, PitchDisplay::maker (services.perFrame));

        // Only when a processor is given is the factory set up again to read it; otherwise the
        // display takes its note meter from the real core, as
        // IsMadeByTheFactoryOnTheFrameListAndFindsTheTracker checks.
        if (processor != nullptr)
            services.factory.init (nullptr, &services.types, &services.registry, &services.core, &services.core,
                                   &services.core, processor, &services.core, &services.core);

        // Created under id 20005 with key and scale first and then the five shift-mode indices of
        // shiftModeOf, so services.set on any of them reaches the display.
        widget.reset (services.factory.create (
            nullptr, PitchDisplay::typeId, 20005,
            { ParameterIndex::trackKey, ParameterIndex::trackScale, 5, 31, 57, 83, 109 }, 0, 0, true));
        // Null when the factory made some other widget type; each test asserts on this before
        // using the display.
        display = dynamic_cast<PitchDisplay*> (widget.get());
    }

    // Owns the widget, so the display lives as long as the MadeDisplay and leaves the frame list
    // when it goes out of scope.
    std::unique_ptr<Widget> widget;
    // A non-owning view of the same object, typed so that the display's own getters can be called.
    PitchDisplay* display = nullptr;
};

/** Every voice on: the processor tracks only for voices that sound. */
void switchVoicesOn (EditorServices& services)
{
    // Sets the on parameter of each of the five voices to 1, because the real processor only
    // tracks for voices that sound.
    for (int v = 0; v < 5; ++v)
        services.set (ParameterIndex::voice (v, VoiceParameter::on), 1.0f);
}

/** Every voice off the diatonic mode, then the listed voices on it. */
void setDiatonicVoices (EditorServices& services, const std::set<int>& voices)
{
    // Writes all five shift modes each time, so voices missing from the set drop back to no shift
    // instead of keeping an earlier mode.
    for (int v = 0; v < 5; ++v)
        services.set (shiftModeOf[v], voices.count (v) != 0 ? diatonic : noEchoShift);
}
} // namespace

// pitchClassOf rounds to the nearest semitone and takes it modulo 12, giving -1 when there is no
// usable pitch.
TEST (PitchDisplay, TakesThePitchClassOfThePublishedNote)
{
    struct Case
    {
        const char* what;
        float note;
        int pitchClass;
    };
    // Traced: 69.5 rounds to 70, giving class 10; 71.6 rounds to 72, giving 0; 0.4 still gives
    // class 0, while exactly 0, negative and non-finite notes give -1.
    const Case cases[] = {
        { "A4", 69.0f, 9 },
        { "a little sharp", 69.4f, 9 },
        { "half way rounds up", 69.5f, 10 },
        { "just below C5", 71.6f, 0 },
        { "middle C", 60.0f, 0 },
        { "lowest MIDI C", 0.4f, 0 },
        { "B", 59.0f, 11 },
        { "no pitch", 0.0f, -1 },
        { "negative", -5.0f, -1 },
        { "not a number", notANumber, -1 },
        { "infinite", inf, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case runs under SCOPED_TRACE so a failing row names itself.
        EXPECT_EQ (PitchDisplay::pitchClassOf (c.note), c.pitchClass);
    }

    // Beyond the range of int the class is still one of the twelve.
    const int huge = PitchDisplay::pitchClassOf (3.0e30f);
    // 3e30 is far past the range of int, yet the class must stay within 0 to 11 instead of coming
    // from an overflowed conversion.
    EXPECT_GE (huge, 0);
    EXPECT_LT (huge, 12);
}

// stableClassOf counts -1 as a vote like any class: a majority wins, and with no majority the
// newest entry wins.
TEST (PitchDisplay, VotesTheStableClassOfTheLastFrames)
{
    struct Case
    {
        const char* what;
        std::vector<int> recent;
        int stable;
    };
    // Traced: {-1, -1, 9} gives -1 because no pitch holds the majority; {7, -1} is a tie, so the
    // newest entry, -1, wins; an empty list gives -1.
    const Case cases[] = {
        { "C, D, C: the majority", { 0, 2, 0 }, 0 },
        { "C, D, E: all differ, the newest", { 0, 2, 4 }, 4 },
        { "two without pitch: a gap", { -1, 9, -1 }, -1 },
        { "two without pitch, newest pitched", { -1, -1, 9 }, -1 },
        { "one without pitch", { 9, -1, 9 }, 9 },
        { "steady", { 9, 9, 9 }, 9 },
        { "tie of two, newest wins", { 5, 7 }, 7 },
        { "tie with no pitch, newest wins", { 7, -1 }, -1 },
        { "one frame", { 3 }, 3 },
        { "nothing heard yet", {}, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (PitchDisplay::stableClassOf (c.recent), c.stable);
    }
}

// Each step of age moves a wedge's edge inward along a straight line, r(step) = 71 - 65 * step /
// 30.
TEST (PitchDisplay, TrailWedgesShrinkInwardWithAge)
{
    struct Case
    {
        int step;
        float radius;
    };
    // Checked against that line: r(1) = 71 - 2.1667 = 68.8333, r(15) = 71 - 32.5 = 38.5 and r(30)
    // = 6.
    const Case radii[] = { { 0, 71.0f }, { 1, 68.833333f }, { 15, 38.5f }, { 30, 6.0f } };

    for (const auto& c : radii)
        EXPECT_NEAR (PitchDisplay::trailRadius (c.step), c.radius, 1.0e-4f) << c.step;

    // The default 200 by 200 display has its centre here.
    const juce::Point<float> centre (100.0f, 100.0f);

    // A steady A fills one wedge at 9 o'clock, from radius 71 in to the radius of its age.
    for (int frames : { 1, 10, 30 })
    {
        SCOPED_TRACE (frames);
        // A history of the given length in which every entry is class 9, so the wedge points to 9
        // o'clock.
        const std::vector<int> steady (static_cast<size_t> (frames), 9);
        const auto trail = PitchDisplay::buildTrail (steady, centre);
        // With n frames of the same class the wedge runs from r(0) = 71 in to r(n); for 10 frames
        // that is r(10) = 49.33.
        const float inner = PitchDisplay::trailRadius (frames);

        // Probes one unit inside and outside each radial edge fix the edges to within a pixel.
        EXPECT_TRUE (trail.contains (probeAt (70.0f, 270.0f).toFloat()));
        EXPECT_TRUE (trail.contains (probeAt (inner + 1.0f, 270.0f).toFloat()));
        EXPECT_FALSE (trail.contains (probeAt (inner - 1.0f, 270.0f).toFloat()));
        EXPECT_FALSE (trail.contains (probeAt (72.0f, 270.0f).toFloat()));
        // The wedge spans 15 degrees either side of the class.
        EXPECT_TRUE (trail.contains (probeAt (70.0f, 256.0f).toFloat()));
        EXPECT_FALSE (trail.contains (probeAt (70.0f, 254.0f).toFloat()));
        // The side opposite the class stays empty.
        EXPECT_FALSE (trail.contains (probeAt (40.0f, 90.0f).toFloat()));
    }

    // Oldest first: C for ten frames, a gap of five, then E for the newest five.
    std::vector<int> history (10, 0);
    history.insert (history.end(), 5, -1);
    history.insert (history.end(), 5, 4);
    const auto trail = PitchDisplay::buildTrail (history, centre);

    // E: steps 0 to 5, radius 71 down to r(5); the gap leaves r(5) to r(10) empty; C from r(10) to r(20).
    EXPECT_TRUE (trail.contains (probeAt (66.0f, 120.0f).toFloat()));
    EXPECT_FALSE (trail.contains (probeAt (58.0f, 120.0f).toFloat()));
    EXPECT_FALSE (trail.contains (probeAt (55.0f, 0.0f).toFloat()));
    EXPECT_TRUE (trail.contains (probeAt (40.0f, 0.0f).toFloat()));
    EXPECT_FALSE (trail.contains (probeAt (25.0f, 0.0f).toFloat()));

    // A history of only no-pitch entries, or no entries at all, builds an empty path.
    EXPECT_TRUE (PitchDisplay::buildTrail ({ -1, -1, -1 }, centre).isEmpty());
    EXPECT_TRUE (PitchDisplay::buildTrail ({}, centre).isEmpty());
}

// The factory must build the display under its type id, add it to the frame list, register it
// under its id and give it the real processor's pitch meter.
TEST (PitchDisplay, IsMadeByTheFactoryOnTheFrameListAndFindsTheTracker)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);

    // The type id is fixed, since it is the key the factory looks the maker up by.
    EXPECT_EQ (PitchDisplay::typeId, 0xF0F1);

    {
        MadeDisplay made (services);
        ASSERT_NE (made.display, nullptr);
        auto& display = *made.display;

        EXPECT_TRUE (services.types.hasBoundMaker (PitchDisplay::typeId));
        // The default size is 200 by 200, which is what the probes centred on (100, 100) assume.
        EXPECT_EQ (display.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
        // Exactly one listener, so registering the maker and creating the widget do not add the
        // display twice.
        ASSERT_EQ (services.perFrame.getListeners().size(), 1u);
        EXPECT_EQ (services.perFrame.getListeners()[0], static_cast<PerFrame::Listener*> (&display));
        EXPECT_EQ (services.factory.findWidget (20005), &display);

        // The note comes from the tracker of the real processor's input chain.
        ASSERT_NE (display.getPitchMeter(), nullptr);
        // With no processor given, the meter must be the one the real core reports through
        // IGetModule.
        EXPECT_EQ (display.getPitchMeter(), static_cast<IGetModule*> (real.core)->getModuleMeter (-2, 19));

        // The histories start with eight silent estimates and nothing voted.
        EXPECT_EQ (display.getRawHistory(), std::vector<float> (8, 0.0f));
        EXPECT_TRUE (display.getRecentClasses().empty());
        EXPECT_TRUE (display.getStableHistory().empty());
        EXPECT_TRUE (display.getTrail().isEmpty());
    }

    // Once the display is destroyed at the end of the block, the frame list must be empty again.
    EXPECT_TRUE (services.perFrame.getListeners().empty());
}

// Key and scale are read as normalised values: key = value * 11 and mode = value * 9 rounded, and
// the voice modes come from the five shift-mode parameters.
TEST (PitchDisplay, ReadsKeyScaleAndVoiceModesAtInitAndFollowsThem)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);

    // Set before the display exists: it must read them itself.
    services.set (ParameterIndex::trackKey, 7.0f / 11.0f);
    services.set (ParameterIndex::trackScale, 5.0f / 9.0f);
    setDiatonicVoices (services, { 1 });
    services.set (shiftModeOf[3], echoShift);

    MadeDisplay made (services);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;

    EXPECT_EQ (display.getScale().getKey(), 7);
    EXPECT_EQ (display.getScale().getMode(), 5);
    // Voice 2 diatonic gives mode 2 at index 1, and voice 4 with echo shift gives mode 1 at index
    // 3.
    EXPECT_EQ (display.getVoiceModes(), (std::array<int, 5> { 0, 2, 0, 1, 0 }));
    // Tracking needs at least one voice in mode 2, which voice 2 provides here.
    EXPECT_TRUE (display.isTracking());

    struct Step
    {
        const char* what;
        int index;
        float value;
        int key;
        int mode;
        std::array<int, 5> modes;
    };
    // The steps are applied in order and each one changes only its own field, so every row carries
    // forward the values of the rows above it.
    const Step steps[] = {
        { "key B at the top", ParameterIndex::trackKey, 1.0f, 11, 5, { 0, 2, 0, 1, 0 } },
        { "key C at the bottom", ParameterIndex::trackKey, 0.0f, 0, 5, { 0, 2, 0, 1, 0 } },
        { "key D", ParameterIndex::trackKey, 2.0f / 11.0f, 2, 5, { 0, 2, 0, 1, 0 } },
        { "Enigmatic", ParameterIndex::trackScale, 1.0f, 2, 9, { 0, 2, 0, 1, 0 } },
        { "Major", ParameterIndex::trackScale, 0.0f, 2, 0, { 0, 2, 0, 1, 0 } },
        { "voice 5 diatonic", 109, diatonic, 2, 0, { 0, 2, 0, 1, 2 } },
        { "voice 2 echo shift", 31, echoShift, 2, 0, { 0, 1, 0, 1, 2 } },
        { "voice 5 off diatonic", 109, noEchoShift, 2, 0, { 0, 1, 0, 1, 0 } },
        { "voice 1 diatonic", 5, diatonic, 2, 0, { 2, 1, 0, 1, 0 } },
        { "voice 3 diatonic", 57, diatonic, 2, 0, { 2, 1, 2, 1, 0 } },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        services.set (s.index, s.value);
        EXPECT_EQ (display.getScale().getKey(), s.key);
        EXPECT_EQ (display.getScale().getMode(), s.mode);
        EXPECT_EQ (display.getVoiceModes(), s.modes);
    }

    // A parameter the display is not bound to changes nothing, even when told directly.
    display.parameterChanged (ParameterIndex::trackSpeed, 1.0f);
    EXPECT_EQ (display.getVoiceModes(), (std::array<int, 5> { 2, 1, 2, 1, 0 }));
    EXPECT_EQ (display.getScale().getKey(), 2);

    // Values outside 0 to 1 land on the nearest end instead of outside the scale's rows.
    struct Wild
    {
        const char* what;
        int index;
        float value;
        int key;
        int mode;
        int voice1Mode;
    };
    // Rows also carry forward: after a huge key the key stays 11. Scale 3 clamps to mode 9, while
    // NaN and infinity both give mode 0, and shift modes clamp to 0 and 2.
    const Wild wild[] = {
        { "key above 1", ParameterIndex::trackKey, 1.5f, 11, 0, 2 },
        { "key below 0", ParameterIndex::trackKey, -0.5f, 0, 0, 2 },
        { "huge key", ParameterIndex::trackKey, 1.0e30f, 11, 0, 2 },
        { "scale above 1", ParameterIndex::trackScale, 3.0f, 11, 9, 2 },
        { "scale not a number", ParameterIndex::trackScale, notANumber, 11, 0, 2 },
        { "scale infinite", ParameterIndex::trackScale, inf, 11, 0, 2 },
        { "mode below 0", 5, -1.0f, 11, 0, 0 },
        { "mode above 1", 5, 7.0f, 11, 0, 2 },
    };

    for (const auto& w : wild)
    {
        SCOPED_TRACE (w.what);
        display.parameterChanged (w.index, w.value);
        EXPECT_EQ (display.getScale().getKey(), w.key);
        EXPECT_EQ (display.getScale().getMode(), w.mode);
        EXPECT_EQ (display.getVoiceModes()[0], w.voice1Mode);
    }
}

// Each key and mode must colour the twelve names on the ring: the key blue, the rest of its scale
// white and every other name grey.
TEST (PitchDisplay, MarksTheKeyAndTheScaleNotesOnTheRing)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    // No voice is diatonic, so the live part is replaced by the disabled text that is checked
    // further down.
    setDiatonicVoices (services, {});
    MadeDisplay made (services);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;

    struct Case
    {
        const char* what;
        int key;
        int mode;
        std::set<int> others; // the scale's notes besides the key
    };
    // The mode rows used are 0 Major, 2 Phrygian, 5 Aeolian, 7 Harmonic Minor and 9 Enigmatic,
    // each listed as the six notes besides the key.
    const Case cases[] = {
        { "C Major", 0, 0, { 2, 4, 5, 7, 9, 11 } },      { "D Major", 2, 0, { 4, 6, 7, 9, 11, 1 } },
        { "A Aeolian", 9, 5, { 11, 0, 2, 4, 5, 7 } },    { "B Harmonic Minor", 11, 7, { 1, 2, 4, 6, 7, 10 } },
        { "F# Enigmatic", 6, 9, { 7, 10, 0, 2, 4, 5 } }, { "E Phrygian", 4, 2, { 5, 7, 9, 11, 0, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Dividing by 11 and by 9 inverts the display's own reading of key and scale.
        services.set (ParameterIndex::trackKey, static_cast<float> (c.key) / 11.0f);
        services.set (ParameterIndex::trackScale, static_cast<float> (c.mode) / 9.0f);
        const auto image = draw (display);

        for (int k = 0; k < 12; ++k)
        {
            SCOPED_TRACE (k);
            // The expected colour for each name follows that order of precedence: key first, then
            // the scale's other notes, then grey.
            const auto expected = k == c.key ? keyBlue : c.others.count (k) != 0 ? scaleWhite : otherGrey;
            // The brightest pixel in the name's box is the text colour, untouched by antialiasing
            // against the ground.
            EXPECT_TRUE (isNear (brightestIn (image, noteBox (k)), expected, 3))
                << brightestIn (image, noteBox (k)).toDisplayString (true);
        }

        // Nothing tracks diatonically, so the middle tells why the live part is missing.
        EXPECT_GT (countDisabledText (image), 20);
    }
}

// With the real processor hearing sines, the stable history, the recent votes, the trail and the
// newest dot must all land on the heard pitch class.
TEST (PitchDisplay, ShowsWhatTheRealTrackerHearsWhileAVoiceIsDiatonic)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    // Every voice is switched on first, because the processor only tracks for voices that sound.
    switchVoicesOn (services);
    MadeDisplay made (services);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;

    struct Case
    {
        const char* what;
        double frequency;
        int pitchClass;
        float note;
    };
    const Case cases[] = {
        { "A4", 440.0, 9, 69.0f },
        { "C4", 261.6256, 0, 60.0f },
        { "E4", 329.6276, 4, 64.0f },
        { "F#3", 184.9972, 6, 54.0f },
    };

    // The diatonic voice changes with each case, so every one of the first four voices is shown to
    // enable tracking.
    int voice = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setDiatonicVoices (services, { voice });
        voice = (voice + 1) % 5;

        // Let the tracker settle on the new note, then fill the whole trail: about three blocks
        // arrive per frame.
        for (int block = 0; block < 12; ++block)
            real.processSine (c.frequency);

        // Two frames more than stableLength, because the vote of three keeps the old class for a
        // frame after the note changes; the extra frames push those entries out of the stable
        // history.
        for (int frame = 0; frame < PitchDisplay::stableLength + 2; ++frame)
        {
            for (int block = 0; block < 3; ++block)
                real.processSine (c.frequency);

            services.tick();
        }

        // The tracker must land within 0.3 semitones of the note expected for that frequency.
        EXPECT_NEAR (real.publishedNote(), c.note, 0.3f);
        ASSERT_EQ (display.getStableHistory().size(), 30u);
        EXPECT_EQ (display.getStableHistory(), std::vector<int> (30, c.pitchClass));
        ASSERT_EQ (display.getRawHistory().size(), 8u);
        EXPECT_NEAR (display.getRawHistory().back(), c.note, 0.3f);
        EXPECT_EQ (display.getRecentClasses(), std::vector<int> (3, c.pitchClass));

        // The class's angle, for example 270 degrees for A.
        const float angle = static_cast<float> (c.pitchClass) * 30.0f;
        const auto image = draw (display);
        saveArtefact (image, juce::String ("pitch-display-") + c.what);

        // The trail reaches from the ring's inside to the middle at the class's angle, and nowhere else.
        for (float radius : { 65.0f, 40.0f, 20.0f })
            EXPECT_TRUE (isOrange (image.getPixelAt (probeAt (radius, angle).x, probeAt (radius, angle).y))) << radius;

        // Neither the opposite side nor a class two away may hold orange.
        EXPECT_FALSE (
            isOrange (image.getPixelAt (probeAt (40.0f, angle + 180.0f).x, probeAt (40.0f, angle + 180.0f).y)));
        EXPECT_FALSE (isOrange (image.getPixelAt (probeAt (40.0f, angle + 60.0f).x, probeAt (40.0f, angle + 60.0f).y)));

        // The newest raw estimate is a dot outside the ring, at the note's own angle.
        const auto dot = probeAt (92.0f, std::fmod (display.getRawHistory().back(), 12.0f) * 30.0f);
        EXPECT_TRUE (isOrange (image.getPixelAt (dot.x, dot.y)))
            << image.getPixelAt (dot.x, dot.y).toDisplayString (true);
        // No dot sits opposite the note.
        EXPECT_EQ (countOrange (image, juce::Rectangle<int> (9, 9).withCentre (probeAt (92.0f, angle + 180.0f))), 0);

        // A diatonic voice is active, so no disabled text may show.
        EXPECT_EQ (countDisabledText (image), 0);
    }

    // Silence: the tracker publishes no pitch, and the trail empties from its newest end once the
    // last votes for the note have aged out.
    for (int frame = 0; frame < PitchDisplay::stableLength + 2; ++frame)
    {
        for (int block = 0; block < 3; ++block)
            real.processSine (0.0);

        services.tick();
    }

    EXPECT_EQ (real.publishedNote(), 0.0f);
    EXPECT_EQ (display.getStableHistory(), std::vector<int> (30, -1));
    // With no pitched entry left the trail path is empty, and nothing orange is drawn anywhere.
    EXPECT_TRUE (display.getTrail().isEmpty());
    EXPECT_EQ (countOrange (draw (display), { 0, 0, 200, 200 }), 0);
}

// With no diatonic voice the display keeps its histories but draws only the ring and the disabled
// text.
TEST (PitchDisplay, ShowsTrackingDisabledWhileNoVoiceIsDiatonic)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    setDiatonicVoices (services, {});
    MadeDisplay made (services);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;

    // Each frame feeds three blocks of A at 440 Hz and then ticks once.
    auto hear = [&] (int frames) {
        for (int frame = 0; frame < frames; ++frame)
        {
            for (int block = 0; block < 3; ++block)
                real.processSine (440.0);

            services.tick();
        }
    };

    switchVoicesOn (services);
    setDiatonicVoices (services, { 0 });
    // Forty frames is more than enough to fill the whole stable history with A.
    hear (40);
    ASSERT_EQ (display.getStableHistory(), std::vector<int> (30, 9));
    EXPECT_TRUE (display.isTracking());

    // The trail stays what it was, but with no diatonic voice only the ring and the text show.
    setDiatonicVoices (services, {});
    EXPECT_FALSE (display.isTracking());
    EXPECT_EQ (display.getStableHistory(), std::vector<int> (30, 9));

    auto image = draw (display);
    saveArtefact (image, "pitch-display-disabled");
    EXPECT_GT (countDisabledText (image), 20);
    EXPECT_EQ (countOrange (image, { 0, 0, 200, 200 }), 0);
    // Two lines, centred about the first baseline at (200 - 14) / 2.
    const juce::Rectangle<int> middle (35, 75, 130, 50);
    // Drawn against the ground colour so that every pixel differing from it is text; the box's
    // origin is added back to give display coordinates.
    const auto text =
        boundsNotOfColour (draw (display, background).getClippedImage (middle), background) + middle.getPosition();
    // The first line's top lies above the baseline at 93 and within one 14 pixel line of it, and
    // the text reaches below 103, which shows a second line.
    EXPECT_LT (text.getY(), 93);
    EXPECT_GT (text.getY(), 93 - 14);
    EXPECT_GT (text.getBottom(), 93 + 10);
    EXPECT_NEAR (text.getCentreX(), 100, 6);

    // Any one voice turning diatonic brings the live part back; echo shift does not.
    struct Case
    {
        int voice;
        float mode;
        bool tracking;
    };
    // Only mode 2 enables tracking; echo shift on the same voice does not.
    const Case cases[] = { { 0, diatonic, true },  { 0, echoShift, false }, { 1, diatonic, true },
                           { 2, diatonic, true },  { 3, diatonic, true },   { 4, diatonic, true },
                           { 4, echoShift, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.voice) + " " + std::to_string (c.mode));
        // All voices are reset first, so the voice under test is the only one not at 0.
        setDiatonicVoices (services, {});
        services.set (shiftModeOf[c.voice], c.mode);
        image = draw (display);

        EXPECT_EQ (display.isTracking(), c.tracking);
        EXPECT_EQ (countDisabledText (image) > 20, ! c.tracking);
        // The trail left by the earlier frames is still there, so tracking shows more than 100
        // orange pixels and not tracking shows none.
        EXPECT_EQ (countOrange (image, { 0, 0, 200, 200 }) > 100, c.tracking);
    }
}

// With a scripted tracker each frame's note is exact, so the votes and the three history lengths
// can be followed frame by frame.
TEST (PitchDisplay, KeepsShortHistoriesAndVotesFrameByFrame)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    ScriptedTracker tracker;
    MadeDisplay made (services, &tracker);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;
    // MadeDisplay with a processor makes the factory read it, so the meter is the scripted one.
    ASSERT_EQ (display.getPitchMeter(), &tracker.note);

    // Each frame the tracker's note, then the stable class the display must vote over the last
    // three frames.
    struct Frame
    {
        const char* what;
        float note;
        int stable;
    };
    // Each row's stable class is the vote over the last three classes, the new one included; the
    // first row has only one class to vote over.
    const Frame frames[] = {
        { "C", 60.2f, 0 },
        { "C, D: a tie, the newest", 62.0f, 2 },
        { "C, D, C: the majority", 59.9f, 0 },
        { "D, C, E: all differ, the newest", 64.0f, 4 },
        { "C, E, D", 62.0f, 2 },
        { "E, D, C", 60.0f, 0 },
        { "D, C, none", 0.0f, -1 },
        { "C, none, A", 69.0f, 9 },
        { "none, A, none: two without pitch", 0.0f, -1 },
        { "A, none, A", 69.0f, 9 },
        { "none, A, A", 69.0f, 9 },
        { "A, A, none", 0.0f, 9 },
        { "A, none, none: a gap starts", 0.0f, -1 },
        { "none, none, A", 69.0f, -1 },
    };

    for (const auto& f : frames)
    {
        SCOPED_TRACE (f.what);
        tracker.publish (f.note);
        services.tick();
        // The newest stable entry is the vote of this frame.
        EXPECT_EQ (display.getStableHistory().back(), f.stable);
    }

    // Until it holds 30 entries the stable history grows by one per frame, so 14 frames give 14
    // entries.
    ASSERT_EQ (display.getStableHistory().size(), std::size (frames));

    // Newest first: two frames of gap, then three of A from r(2) to r(5), so the A wedge no longer
    // reaches the outer edge.
    const auto& trail = display.getTrail();
    EXPECT_FALSE (trail.contains (probeAt (69.0f, 270.0f).toFloat()));
    EXPECT_TRUE (trail.contains (probeAt (63.0f, 270.0f).toFloat()));
    EXPECT_FALSE (trail.contains (probeAt (59.0f, 270.0f).toFloat()));
    // The C of step 8 lies between r(8) and r(9).
    EXPECT_TRUE (trail.contains (probeAt (PitchDisplay::trailRadius (8) - 1.0f, 0.0f).toFloat()));

    // The histories keep their lengths however long the display runs, oldest entries dropped first.
    for (int i = 0; i < 50; ++i)
    {
        tracker.publish (static_cast<float> (40 + i));
        services.tick();
    }

    EXPECT_EQ (display.getRawHistory().size(), 8u);
    EXPECT_EQ (display.getRecentClasses().size(), 3u);
    EXPECT_EQ (display.getStableHistory().size(), 30u);
    // The raw history keeps the last eight notes, 82 to 89, and the vote keeps the classes of the
    // last three.
    EXPECT_FLOAT_EQ (display.getRawHistory().front(), 82.0f);
    EXPECT_FLOAT_EQ (display.getRawHistory().back(), 89.0f);
    EXPECT_EQ (display.getRecentClasses(), (std::vector<int> { 87 % 12, 88 % 12, 89 % 12 }));
}

// Each raw estimate becomes a dot at radius 92 and at its note's own angle, fading with age.
TEST (PitchDisplay, DrawsRawEstimatesBetweenNoteNamesFadingWithAge)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    // Voice 3 is diatonic, so the live part is drawn.
    setDiatonicVoices (services, { 2 });
    ScriptedTracker tracker;
    MadeDisplay made (services, &tracker);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;

    // Newest last: the dots of the eight latest frames, some without pitch.
    const float notes[] = { 60.0f, 0.0f, 62.0f, 0.0f, 64.25f, 0.0f, 47.0f, 69.5f };

    for (float note : notes)
    {
        tracker.publish (note);
        services.tick();
    }

    // Drawn against the ground colour so that each dot's blend can be predicted exactly.
    const auto image = draw (display, background);
    saveArtefact (image, "pitch-display-dots");

    struct Case
    {
        const char* what;
        float degrees;
        // Traced: 62 is entry 2, giving (2/8)^2 = 0.0625; 64.25 is entry 4, giving 0.25 at 4.25 *
        // 30 = 127.5 degrees; 47 is entry 6, giving 0.5625 at 330 degrees; 69.5 is entry 7, giving
        // 0.765625 at 285 degrees.
        float alpha; // (j / 8) squared, j counted from the oldest
        bool drawn;
    };
    const Case cases[] = {
        { "C, the oldest, invisible", 0.0f, 0.0f, false },
        { "D", 60.0f, 0.0625f, true },
        { "a quarter above E", 127.5f, 0.25f, true },
        { "B, an octave below", 330.0f, 0.5625f, true },
        { "69.5, half way from A to A#", 285.0f, 0.765625f, true },
        { "A, nothing there", 270.0f, 0.0f, false },
        { "A#, nothing there", 300.0f, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto at = probeAt (92.0f, c.degrees);
        const auto seen = image.getPixelAt (at.x, at.y);
        // The expected colour is the ground blended toward the dot colour by the entry's alpha,
        // and it is compared with a tolerance of 6.
        const auto expected = background.interpolatedWith (dotColour, c.alpha);

        if (c.drawn)
            EXPECT_TRUE (isNear (seen, expected, 6))
                << seen.toDisplayString (true) << " vs " << expected.toDisplayString (true);
        else
            EXPECT_FALSE (isOrange (seen)) << seen.toDisplayString (true);
    }
}

// In a real window the display must draw the trail and the ring's colours after frames are ticked
// and events pumped.
TEST (PitchDisplay, ShowsInARealWindowAndRedrawsEachFrame)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    switchVoicesOn (services);
    setDiatonicVoices (services, { 0 });
    services.set (ParameterIndex::trackKey, 9.0f / 11.0f);
    services.set (ParameterIndex::trackScale, 5.0f / 9.0f);
    MadeDisplay made (services);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;

    // The display sits at (20, 20), so its centre is (120, 120) and every name box is shifted by
    // (20, 20).
    widgettest::TestWindow window (240, 240);
    window.addAndMakeVisible (display);
    display.setTopLeftPosition (20, 20);

    for (int frame = 0; frame < 40; ++frame)
    {
        for (int block = 0; block < 3; ++block)
            real.processSine (440.0);

        services.tick();
        // Pumping after each tick lets the window carry out the repaints the frame requested.
        widgettest::pump (5);
    }

    const auto image = widgettest::snapshot (window);
    saveArtefact (image, "pitch-display-window");
    const juce::Point<float> centre (120.0f, 120.0f);

    EXPECT_TRUE (isOrange (image.getPixelAt (probeAt (40.0f, 270.0f, centre).x, probeAt (40.0f, 270.0f, centre).y)));
    EXPECT_TRUE (isNear (brightestIn (image, noteBox (9) + juce::Point<int> (20, 20)), keyBlue, 3));
    EXPECT_TRUE (isNear (brightestIn (image, noteBox (0) + juce::Point<int> (20, 20)), scaleWhite, 3));
    EXPECT_TRUE (isNear (brightestIn (image, noteBox (1) + juce::Point<int> (20, 20)), otherGrey, 3));
    // The disabled text's area, shifted by the same offset, must hold none of its grey.
    EXPECT_EQ (countNear (image, disabledGrey, { 20, 90, 200, 60 }, 3), 0);

    window.removeChildComponent (&display);
}

// After a resize the ring, background and trail must all move to the new centre while the ring
// keeps its radius.
TEST (PitchDisplay, CentresRingBackgroundAndTrailOnItsSize)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    setDiatonicVoices (services, { 4 });
    services.set (ParameterIndex::trackKey, 0.0f);
    ScriptedTracker tracker;
    MadeDisplay made (services, &tracker);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;

    // A single E held for ten frames leaves a trail at 120 degrees.
    tracker.publish (64.0f);

    for (int frame = 0; frame < 10; ++frame)
        services.tick();

    struct Case
    {
        int size;
        bool rimClearOfNames; // a small display's names reach over its rim
    };
    const Case cases[] = { { 300, true }, { 200, true }, { 160, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        // The tick after the resize rebuilds the trail around the new centre.
        display.setSize (c.size, c.size);
        services.tick();
        const auto image = draw (display);
        const float half = static_cast<float> (c.size) / 2.0f;
        const juce::Point<float> centre (half, half);
        // Offsets move the probes made for the 200 pixel display: (50, 50) for 300 and (-20, -20)
        // for 160.
        const juce::Point<int> offset (static_cast<int> (half) - 100, static_cast<int> (half) - 100);

        // The background fills the whole circle, darkest at the rim, and leaves the corners alone.
        EXPECT_TRUE (isNear (image.getPixelAt (static_cast<int> (half), static_cast<int> (half) + 30), background, 1));
        if (c.rimClearOfNames)
        {
            // The rim colour is checked only where the names leave the rim clear.
            EXPECT_TRUE (isNear (image.getPixelAt (static_cast<int> (half), c.size - 2), juce::Colour (0xff090909), 4));
        }
        // The corner pixel stays pure green, so the display paints nothing outside its circle.
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff00ff00));

        // The ring keeps its radius around the new centre; the key C stays at 12 o'clock.
        EXPECT_TRUE (isNear (brightestIn (image, noteBox (0) + offset), keyBlue, 3));
        EXPECT_TRUE (isNear (brightestIn (image, noteBox (4) + offset), scaleWhite, 3));

        // The trail of E follows the centre once the next frame rebuilt it.
        const auto wedge = probeAt (50.0f, 120.0f, centre);
        EXPECT_TRUE (isOrange (image.getPixelAt (wedge.x, wedge.y)));
        EXPECT_TRUE (display.getTrail().contains (probeAt (50.0f, 120.0f, centre).toFloat()));
        EXPECT_FALSE (display.getTrail().contains (probeAt (50.0f, 300.0f, centre).toFloat()));
    }
}

// A frame must request a repaint only when the dots, the trail or the shown part change.
TEST (PitchDisplay, RepaintsOnlyFramesThatChangeWhatItDraws)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);

    struct Case
    {
        const char* what;
        bool diatonic;
        float settledNote; // published long enough for both histories to fill with it
        float nextNote;
        bool repaints;
    };
    // A raw estimate moving within its class still repaints because its dot moves; without a
    // diatonic voice even a new note repaints nothing.
    const Case cases[] = {
        { "silence stays silent", true, 0.0f, 0.0f, false },
        { "a steady note stays", true, 64.0f, 64.0f, false },
        { "a raw estimate moves within its class", true, 64.0f, 64.2f, true },
        { "silence after a note", true, 64.0f, 0.0f, true },
        { "a note after silence", true, 0.0f, 69.0f, true },
        { "no diatonic voice hides the live part", false, 64.0f, 69.0f, false },
        { "nor does silence show anything", false, 0.0f, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case builds a new display with its own tracker, set up after the voice modes, so
        // nothing carries over from the previous case.
        setDiatonicVoices (services, c.diatonic ? std::set<int> { 1 } : std::set<int> {});
        ScriptedTracker tracker;
        MadeDisplay made (services, &tracker);
        ASSERT_NE (made.display, nullptr);
        auto& display = *made.display;
        auto& counter = RepaintCounter::installOn (display);

        tracker.publish (c.settledNote);
        for (int frame = 0; frame < PitchDisplay::stableLength + 2; ++frame)
            services.tick();

        // Settled: more of the same draws the same picture.
        counter.take();
        for (int frame = 0; frame < 5; ++frame)
            services.tick();
        EXPECT_EQ (counter.take(), 0);

        tracker.publish (c.nextNote);
        services.tick();
        EXPECT_EQ (counter.take() > 0, c.repaints);

        // The histories follow the tracker whether or not anything is drawn.
        EXPECT_FLOAT_EQ (display.getRawHistory().back(), c.nextNote);
    }
}

// The ring is cached after a first draw, and a change of key or voice mode must redraw it.
TEST (PitchDisplay, RedrawsItsCachedRingWhenKeyScaleOrModesChange)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    setDiatonicVoices (services, { 0 });
    services.set (ParameterIndex::trackKey, 0.0f);
    services.set (ParameterIndex::trackScale, 0.0f);
    ScriptedTracker tracker;
    MadeDisplay made (services, &tracker);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;
    auto& counter = RepaintCounter::installOn (display);

    // C major drawn once, so that the ring is cached.
    auto image = draw (display);
    EXPECT_TRUE (isNear (brightestIn (image, noteBox (0)), keyBlue, 3));
    EXPECT_TRUE (isNear (brightestIn (image, noteBox (2)), scaleWhite, 3));
    EXPECT_EQ (countDisabledText (image), 0);

    // Key D: the cached ring must not show C as the key any more.
    counter.take();
    // The parameter change alone, with no tick, must trigger a repaint.
    services.set (ParameterIndex::trackKey, 2.0f / 11.0f);
    EXPECT_GT (counter.take(), 0);
    image = draw (display);
    EXPECT_TRUE (isNear (brightestIn (image, noteBox (2)), keyBlue, 3));
    EXPECT_TRUE (isNear (brightestIn (image, noteBox (0)), otherGrey, 3));

    // No diatonic voice left: the disabled text replaces the live part.
    services.set (shiftModeOf[0], noEchoShift);
    EXPECT_GT (counter.take(), 0);
    image = draw (display);
    EXPECT_GT (countDisabledText (image), 0);

    // And back.
    services.set (shiftModeOf[0], diatonic);
    image = draw (display);
    EXPECT_EQ (countDisabledText (image), 0);
}

namespace
{
/** Pixels inside the display's circle that differ between two pictures of it. */
int differingInCircle (const juce::Image& a, const juce::Image& b)
{
    // Only pixels within 95 of the centre count, so the corners, where the ground behind the
    // display differs, are ignored.
    int count = 0;

    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
        {
            if (juce::Point<int> (x, y).getDistanceFrom ({ 100, 100 }) > 95)
                continue;

            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // A pixel differs when any channel is more than 6 apart.
            if (std::abs (p.getRed() - q.getRed()) > 6 || std::abs (p.getGreen() - q.getGreen()) > 6 ||
                std::abs (p.getBlue() - q.getBlue()) > 6)
                ++count;
        }

    return count;
}
} // namespace

// Repaints must cover only the areas of the dots and trail wedges that changed.
TEST (PitchDisplay, RepaintsOnlyTheAreasOfTheDotsAndTheTrailThatMoved)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    setDiatonicVoices (services, { 0 });
    ScriptedTracker tracker;
    MadeDisplay made (services, &tracker);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;
    auto& counter = RepaintCounter::installOn (display);
    const juce::Point<int> centre (100, 100);

    // Enough frames of E that both histories hold nothing else.
    tracker.publish (64.0f);
    for (int frame = 0; frame < PitchDisplay::stableLength + 2; ++frame)
        services.tick();
    counter.take();

    // E moves a little: its dots are repainted, the ring's names and the unchanged trail are not.
    tracker.publish (64.2f);
    services.tick();
    // 64.2 * 30 = 1926 degrees, minus 5 * 360 gives 126 degrees for the new dot.
    const auto newDot = probeAt (92.0f, 64.2f * 30.0f - 360.0f * 5.0f);
    EXPECT_TRUE (counter.areas.containsPoint (newDot));
    // The area of the older dot at 120 degrees is repainted too, while the centre, C's name and
    // the unchanged E wedge are not.
    EXPECT_TRUE (counter.areas.containsPoint (probeAt (92.0f, 120.0f)));
    EXPECT_FALSE (counter.areas.containsPoint (centre));
    EXPECT_FALSE (counter.areas.intersects (noteBox (0)));
    EXPECT_FALSE (counter.areas.containsPoint (probeAt (50.0f, 120.0f)));

    // A new stable class: the trail's old and new wedges are repainted as well.
    tracker.publish (69.0f);
    services.tick();
    services.tick();
    // Clearing here means the next tick's areas are checked on their own; the trail ages each
    // frame, so both the A wedge and the old E wedge change.
    counter.take();
    services.tick();
    EXPECT_TRUE (counter.areas.containsPoint (probeAt (65.0f, 270.0f)));
    EXPECT_TRUE (counter.areas.containsPoint (probeAt (50.0f, 120.0f)));
}

// After many frames of partial repaints in a window, the screen must match a full fresh drawing
// inside the circle.
TEST (PitchDisplay, TheWindowShowsTheSamePictureAsAFullRedrawAfterPartialRepaints)
{
    RealProcessor real;
    ASSERT_NE (real.core, nullptr);
    EditorServices services (*real.core);
    setDiatonicVoices (services, { 0 });
    services.set (ParameterIndex::trackKey, 4.0f / 11.0f);
    ScriptedTracker tracker;
    MadeDisplay made (services, &tracker);
    ASSERT_NE (made.display, nullptr);
    auto& display = *made.display;

    widgettest::TestWindow window (240, 240);
    window.addAndMakeVisible (display);
    display.setTopLeftPosition (20, 20);
    widgettest::pump (100);

    // Silence, a wandering note, a steady one, a jump to another class, silence again.
    std::vector<float> notes (10, 0.0f);
    for (int i = 0; i < 20; ++i)
        notes.push_back (60.0f + 0.37f * static_cast<float> (i));
    notes.insert (notes.end(), 20, 67.0f);
    notes.insert (notes.end(), 12, 71.4f);
    notes.insert (notes.end(), 12, 0.0f);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        tracker.publish (notes[i]);
        services.tick();
        widgettest::pump (10);

        // Checked every ninth frame and on the last one.
        if (i % 9 == 8 || i + 1 == notes.size())
        {
            SCOPED_TRACE (i);
            // A longer pump lets any pending partial repaints finish before the screen is read.
            widgettest::pump (60);
            const auto onScreen = readScreen (display);
            // A full redraw against black is the reference; the two are compared inside the circle
            // only.
            const auto redrawn = draw (display, juce::Colours::black);
            EXPECT_EQ (differingInCircle (onScreen, redrawn), 0);
        }
    }

    window.removeChildComponent (&display);
}

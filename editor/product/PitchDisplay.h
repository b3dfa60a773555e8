#pragma once

#include "core/params/UsesParameters.h"
#include "editor/widgets/UsesProcessCoreCallback.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "engine/dsp/ScaleDegrees.h"
#include "toolkit/perframe/PerFrame.h"

#include <array>
#include <vector>

struct LevelMeterRecord;

/**
    The circular pitch-tracking display: the twelve pitch classes on a ring, the tracking key and
    the notes of the tracking scale marked, and, while at least one voice shifts diatonically,
    what the tracker hears: its last raw estimates as dots outside the ring and the recent stable
    pitch classes as a trail of wedges that move inward as they age.

    Bound to TrackKey, TrackScale and each voice's ShiftMode. Reads the tracker's published note
    once per frame without a lock; a stale value affects one frame only. Message thread only.
*/
class PitchDisplay : public Widget, public PerFrame::Listener, public UsesProcessCoreCallback, public UsesParameters
{
public:
    /** The widget type under which the product editor registers the display. */
    static constexpr int typeId = 0xF0F1;

    /** How many frames the trail remembers, how many raw estimates show as dots, and over how
        many frames a stable class is voted. */
    static constexpr int stableLength = 30;
    static constexpr int rawLength = 8;
    static constexpr int recentLength = 3;

    /** Registers with the frame list until destroyed; the list must outlive the display. */
    explicit PitchDisplay (PerFrame& perFrame);
    ~PitchDisplay() override;

    /** A maker for the type registry that binds the frame list by reference. */
    static WidgetTypeRegistry::BoundMaker maker (PerFrame& perFrame);

    /** Draws nothing itself: the ring, the note names and the disabled text are the cached face
        child, and the live part is drawn over it by paintOverChildren. */
    void paint (juce::Graphics& g) override;
    /** The raw estimates and the trail, over the cached ring. */
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    /** Finds the tracker's published note through the processor behind the injected callback
        and reads the key, the scale and every voice's shift mode. */
    void init() override;
    /** Takes the tracker's note into the histories and rebuilds the trail; repaints only when the
        live part is shown and what it draws changed. */
    void onFrame() override;
    void parameterChanged (int index, float normalisedValue) override;

    /** The pitch class (0 to 11) of a published note, -1 when it holds no pitch. */
    static int pitchClassOf (float note) noexcept;
    /** The class heard most often in the recent classes (-1 included); a tie goes to the newest
        of the tied classes; -1 when there are none. */
    static int stableClassOf (const std::vector<int>& recentOldestFirst) noexcept;
    /** The trail's radius at a step back from the newest entry: 71 for the newest, 6 after the
        whole trail length. */
    static float trailRadius (int step) noexcept;
    /** The wedges of the stable classes around the centre, newest outermost. */
    static juce::Path buildTrail (const std::vector<int>& stableOldestFirst, juce::Point<float> centre);
    /** The point at a radius from the centre and an angle in degrees clockwise from 12 o'clock. */
    static juce::Point<float> pointAt (juce::Point<float> centre, float radius, float degrees) noexcept;

    /** At least one voice shifts diatonically, so the live part is shown. */
    bool isTracking() const noexcept;

    /** Null until init found the tracker. */
    const LevelMeterRecord* getPitchMeter() const noexcept { return pitchMeter; }
    const ScaleDegrees& getScale() const noexcept { return scale; }
    const std::vector<int>& getStableHistory() const noexcept { return stableHistory; }
    const std::vector<int>& getRecentClasses() const noexcept { return recentClasses; }
    const std::vector<float>& getRawHistory() const noexcept { return rawHistory; }
    const std::array<int, 5>& getVoiceModes() const noexcept { return voiceModes; }
    const juce::Path& getTrail() const noexcept { return trail; }

    static constexpr const char* disabledText = "Tracking Disabled\r\nNo Diatonic Voices";

private:
    /** The ring, the note names and the disabled text, which change only with the key, the scale,
        the voice modes and the size: drawn once into an image and reused by every frame. */
    class Face : public juce::Component
    {
    public:
        explicit Face (PitchDisplay& owner);
        void paint (juce::Graphics& g) override;

    private:
        PitchDisplay& display;
    };

    static int choiceOf (float normalisedValue, int steps) noexcept;
    void paintFace (juce::Graphics& g);
    void rebuildTrail();
    /** Repaints the area of every dot the raw history draws. */
    void repaintDots();
    /** Where the dot of a raw estimate is drawn; empty for an estimate that draws none. */
    static juce::Rectangle<float> dotArea (float note, juce::Point<float> centre) noexcept;

    PerFrame& perFrame;
    LevelMeterRecord* pitchMeter = nullptr;
    int keySteps = 0;
    int scaleSteps = 0;
    ScaleDegrees scale;
    std::vector<int> stableHistory;
    bool trailDirty = true;
    juce::Path trail;
    std::vector<int> recentClasses;
    std::vector<float> rawHistory;
    std::array<int, 5> voiceModes {};
    /** The ShiftMode index of each voice, -1 when the processor has none. */
    std::array<int, 5> shiftModeIndices { { -1, -1, -1, -1, -1 } };
    juce::ColourGradient backgroundGradient;
    /** The centre the trail was built around. */
    juce::Point<float> trailCentre;
    Face face { *this };
};

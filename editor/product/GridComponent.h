#pragma once

#include "core/params/UsesParameters.h"
#include "editor/widgets/ActionInvoker.h"
#include "editor/widgets/Widget.h"
#include "toolkit/layout/ShadowedPanel.h"

#include <array>
#include <memory>
#include <vector>

/**
    The XY pad: each of the five voices is a round node whose horizontal position shows the voice
    parameter chosen by "GridHorizontal" (time, cutoff or pan) and whose vertical position shows
    the one chosen by "GridVertical" (feedback, tune, resonance or volume).

    Dragging a node edits those two parameters of its voice: the gestures open at the press, the
    values follow each move and the release records one undo step. A double click on a node turns
    its voice off; one on empty space turns the first silent voice on and puts its node there.
    Either axis can be locked. The grid keeps its own copy of the values it shows: the editor feeds
    it through parameterChanged and moves the nodes with updateNodePositions after each poll.

    Works on normalised values only. Message thread only.
*/
class GridComponent : public Widget, public UsesParameters, public ActionInvoker
{
public:
    static constexpr int widgetType = 0xF0F0;
    static constexpr int numVoices = 5;
    /** Distance from the edge to the outermost node centre, and the node's size. */
    static constexpr int margin = 10;
    static constexpr int nodeSize = 20;
    static constexpr int defaultSize = 324;

    /** The choices of "GridVertical". */
    enum VerticalAxis
    {
        feedbackAxis = 0,
        tuneAxis = 1,
        resonanceAxis = 2,
        volumeAxis = 3
    };

    /** What the grid shows of one voice. */
    struct VoiceValues
    {
        bool isOn = false;
        /** The shift mode is "Diatonic": the tune axis shows the diatonic interval. */
        bool isDiatonic = false;
        float volume = 0.0f;
        float feedback = 0.0f;
        float tune = 0.0f;
        float diatonicTune = 0.0f;
        float resonance = 0.0f;
        float pan = 0.0f;
        float delayTime = 0.0f;
        float syncTime = 0.0f;
        float cutoff = 0.0f;
    };

    /** One voice's node. It lets every click through to the grid. */
    class TapComponent : public juce::Component
    {
    public:
        explicit TapComponent (int voiceIndex);
        void paint (juce::Graphics& g) override;
        int getVoiceIndex() const noexcept { return voiceIndex; }

    private:
        int voiceIndex;
        juce::Font numberFont;
    };

    /** The panel and lattice below the nodes; drawn once into an image. */
    class Background : public juce::Component
    {
    public:
        Background();
        void paint (juce::Graphics& g) override;

    private:
        gfx::ShadowedPanel panel;
    };

    GridComponent();
    /** A drag still open at this point has its gestures closed without an undo step. */
    ~GridComponent() override;

    /** Reads every followed parameter and places the nodes. */
    void init() override;
    /** Stores the value in the copy; neither moves nodes nor repaints. */
    void parameterChanged (int index, float normalisedValue) override;

    /** Moves each node to its voice's values, shows the nodes of the voices that are on and hides
        the others; repaints once when anything moved. */
    void updateNodePositions();

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** The parameters the grid follows, in the order the editor registers them. */
    static std::vector<int> followedParameters();

    /** The node of a voice (0 to 4). */
    TapComponent& getNode (int voice) const { return *nodes[static_cast<size_t> (voice)]; }
    const VoiceValues& getVoiceValues (int voice) const { return voices[static_cast<size_t> (voice)]; }
    int getSelectedVoice() const noexcept { return selectedVoice; }
    bool isDragging() const noexcept { return draggedNode != nullptr; }

    /** The normalised values a voice's node shows: the time axis is snapped to the "TimeSnap"
        grid while tempo sync is on. */
    float horizontalValue (int voice) const noexcept;
    float verticalValue (int voice) const noexcept;
    /** The parameters the axes edit for a voice. */
    int horizontalParameter (int voice) const noexcept;
    int verticalParameter (int voice) const noexcept;

    /** The top-left corner of a node showing these values in a grid of this size. */
    static juce::Point<int> nodePosition (float horizontal, float vertical, int width, int height) noexcept;

private:
    /** The unsnapped value the copy holds for a parameter the grid edits. */
    float copiedValue (int index) const noexcept;
    /** Places the voice's node from the copy; true when it moved or its visibility changed. */
    bool placeNode (int voice);
    /** The voice on whose node the point lies, or -1. */
    int hitTest (juce::Point<int> point, bool selectedFirst) const;
    bool canEdit (int index) const;
    /** Closes the open gestures and records the drag as one undo step when recording is asked. */
    void finishDrag (bool record);

    std::array<std::unique_ptr<TapComponent>, numVoices> nodes;
    TapComponent* draggedNode = nullptr;
    int dragHorizontalParam = -1;
    int dragVerticalParam = -1;
    int selectedVoice = 0;
    int grabOffsetX = 0;
    int grabOffsetY = 0;
    bool fineDrag = false;
    std::array<VoiceValues, numVoices> voices;
    int verticalAxis = 0;
    int horizontalAxis = 0;
    bool tempoSync = false;
    float snapStep = 0.00048828125f;
    bool verticalLocked = false;
    bool horizontalLocked = false;
    float dragStartHorizontal = 0.0f;
    float dragStartVertical = 0.0f;
    std::unique_ptr<Background> background;

    JUCE_DECLARE_NON_COPYABLE (GridComponent)
};

/** The maker of widget type 0xF0F0: a grid with its default size whose nodes do not repaint on
    mouse activity. The caller owns it. */
Widget* createGridComponent();

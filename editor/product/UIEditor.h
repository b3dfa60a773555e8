#pragma once

#include "editor/frame/EditorBase.h"
#include "editor/product/VisibilityRules.h"
#include "toolkit/widgets/ToggleButton.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

class GridComponent;
class ShadowMaker;
class HighlightedRotary;
class ModRotary;
class UiBody;
class VoiceStateDisplay;

namespace brel
{
class SvgComp;
class SvgToggleButton;
} // namespace brel

/**
    The product's editor: the frame filled with the VOICE tab and its five voice pages, the TIME,
    GRAINS and LFO tabs, the XY pad and tracking pages, the input/output group and the logo.

    Everything is built by the constructor; afterwards the frame's hooks keep the view in step:
    parameter changes switch pages and alternative controls through the visibility rules, recolour
    the modulation depth knobs and light the voice dots; refreshes place the grid's nodes; a new
    document clears the meters' clip lamps. It reads the processor only through the core's
    interfaces. Message thread only.
*/
class UIEditor : public EditorBase, public brel::ToggleButton::Listener
{
public:
    /** The plain component under the header that every product panel is a child of. */
    using UiBody = ::UiBody;

    static constexpr int numVoices = 5;
    static constexpr int numLfos = 4;
    static constexpr int voiceStride = 26;
    static constexpr int firstLfoParameter = 139;
    static constexpr int lfoStride = 4;

    /** Fixed widget ids that other code looks up. */
    static constexpr int inputGainId = 20001;
    static constexpr int outputGainId = 20002;
    static constexpr int dryId = 20003;
    static constexpr int firstMeterId = 20004;
    static constexpr int gridId = 20010;
    static constexpr int pitchDisplayId = 20011;
    static constexpr int quantizeGroupId = 20012;
    static constexpr int firstGrainKnobId = 20015;
    static constexpr int containerType = 0xF0FD;

    /** The frame's body sits below the 50 unit header. */
    static constexpr int bodyX = 0;
    static constexpr int bodyY = 50;

    /** Builds the whole editor and sizes it by the stored UI scale. Throws when a packaged
        resource cannot be used; what was built is released again. */
    UIEditor (PluginCore& core, logging::InstanceLog* instanceLog);
    ~UIEditor() override;

    //==============================================================================
    bool handleProductCommand (int commandId, int argument) override;
    void onParameterChanged (int index, float normalisedValue) override;
    void onDocumentChanged() override;
    void refreshDisplays() override;
    void toggleStateChanged (brel::ToggleButton* button, bool newState) override;
    void resized() override;

    /** Places the grid's voice nodes from the values it has been told. */
    void updateGridPositions();

    //==============================================================================
    // Predicates of the visibility rules; they read the view state only.
    bool isVisibleVoice (int voice) const;
    bool isTempoSyncOn (int ignored) const;
    bool isVoiceDiatonic (int voice) const;
    bool isVisibleLfo (int lfo) const;
    bool isLfoTempoSyncOn (int lfo) const;
    bool isTrackingPanelShown (int ignored) const;

    //==============================================================================
    // Inspection.
    UiBody& getProductBody() noexcept { return *body; }
    GridComponent* getGrid() noexcept { return grid; }
    VoiceStateDisplay* getVoiceStateDisplay (int voice) const
    {
        return voiceStateDisplays.at (static_cast<size_t> (voice));
    }
    HighlightedRotary* getSyncTimeKnob (int voice) const { return syncTimeKnobs.at (static_cast<size_t> (voice)); }
    /** The depth knob coloured by the source parameter, or null. */
    ModRotary* getModDepthKnob (int sourceParameter) const;
    brel::ToggleButton* getFreezeButton() noexcept;
    brel::SvgComp* getLogo() noexcept { return logo.get(); }
    const VisibilityRules& getVisibilityRules() const noexcept { return visibilityRules; }
    int getVisibleVoice() const noexcept { return visibleVoice; }
    int getVisibleLfo() const noexcept { return visibleLfo; }

    /** The voice parameter index of a voice (0 to 4) and an offset from its base. */
    static constexpr int voiceParameter (int voice, int offset) noexcept { return voiceStride * voice + offset; }
    /** The LFO parameter index of an LFO (0 to 3) and an offset from its base. */
    static constexpr int lfoParameter (int lfo, int offset) noexcept
    {
        return firstLfoParameter + lfoStride * lfo + offset;
    }

private:
    struct PartsetIcons
    {
        std::shared_ptr<const juce::Drawable> openNormal, openOver, openDown;
        std::shared_ptr<const juce::Drawable> saveNormal, saveOver, saveDown;
    };

    void registerProductTypes();
    void createPartsetIcons();
    void updateSyncTimeSnapping();
    int choiceOf (int index, float normalisedValue);
    int storedChoiceOf (int index);
    void colourDepthKnob (int sourceParameter);
    void refreshReticles();

    // Sections of the layout, in the order they are built.
    void buildVoiceTab (ShadowMaker& shadows);
    void buildVoicePage (juce::Component& voiceTab, int voice, ShadowMaker& shadows);
    void buildTimeAndGrainTabs (ShadowMaker& shadows);
    void buildLfoTab (ShadowMaker& shadows);
    void buildInputOutputGroup (ShadowMaker& shadows);
    void buildRightHandTab (ShadowMaker& shadows);
    void buildGridPage (juce::Component& page);
    void buildTrackingPage (juce::Component& page, ShadowMaker& shadows);
    void listenToGridParameters();
    void addLogo();

    /** A child widget at (x, y) with its own size, or with explicit bounds when w and h are set. */
    Widget* place (juce::Component& parent, int type, int widgetId, const std::vector<int>& parameters, int x, int y,
                   int w = 0, int h = 0, bool visible = true);
    /** A reticle with the bounds; null when MIDI mapping is off for this instance. */
    juce::Component* reticle (juce::Component& parent, int parameterIndex, juce::Component* control, int x, int y,
                              int w, int h);
    void addPartsetButtons (juce::Component& parent, int kind, int openX, int saveX, int y,
                            juce::Component** openOut = nullptr, juce::Component** saveOut = nullptr);
    void setVoiceColourIcons (juce::Component* button, const juce::String& iconPath, juce::Colour colour);

    VisibilityRules visibilityRules;
    std::unique_ptr<UiBody> body;

    int visibleLfo = 0;
    int visibleVoice = 0;
    std::array<int, numVoices> voiceModes {};
    std::array<bool, numLfos> lfoTempoSyncs {};
    bool tempoSyncOn = false;
    bool trackingPanelShown = false;

    GridComponent* grid = nullptr;
    std::array<VoiceStateDisplay*, numVoices> voiceStateDisplays {};
    PartsetIcons partsetIcons;
    std::map<int, ModRotary*> modDepthKnobs;
    std::unique_ptr<brel::SvgComp> logo;
    std::unique_ptr<brel::SvgToggleButton> freezeButton;
    std::array<HighlightedRotary*, numVoices> syncTimeKnobs {};

    bool midiLearnEnabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIEditor)
};

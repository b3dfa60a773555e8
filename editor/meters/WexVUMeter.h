#pragma once

#include "editor/widgets/UsesProcessCoreCallback.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "toolkit/perframe/PerFrame.h"

#include <vector>

struct LevelMeterRecord;

/**
    The vertical level meter: shows the peak level that a level-meter module publishes on a dB
    scale from -70 dB to 0 dB and turns solid red while the module reports clipping. A click
    clears the clip indication of this meter and of the meters linked to it.

    The widget only draws what the audio thread publishes; the peak's decay and the clip hold
    belong to the module. A meter that is not bound to a module, and a published level that is
    not a finite number, draw as silence. Its drawing is cached in an image and it repaints only
    when the level moved visibly or the clip state changed. Message thread only.
*/
class WexVUMeter : public Widget, public PerFrame::Listener, public UsesProcessCoreCallback
{
public:
    /** The widget type under which the editor registers the meter. */
    static constexpr int typeId = 6;

    /** Registers with the frame list until destroyed; the list must outlive the meter. */
    explicit WexVUMeter (PerFrame& perFrame);
    ~WexVUMeter() override;

    /** A maker for the type registry that binds the frame list by reference. */
    static WidgetTypeRegistry::BoundMaker maker (PerFrame& perFrame);

    /** Binds the meter to the published values of the module at (chain id, module index), found
        through the processor behind the injected ProcessCoreCallback; unbound when there is no
        such module or no processor. */
    void setMeter (int chainId, int moduleIndex);

    /** Clicks on this meter also clear the clip indication of the linked one; null is ignored. A
        linked meter that is destroyed drops out of the links. */
    void addLinkedMeter (WexVUMeter* meter);

    /** Clears the published clip flag when it is set, and repaints. */
    void resetClip();

    int getChainId() const noexcept { return chainId; }
    int getModuleIndex() const noexcept { return moduleIndex; }
    /** Null while unbound. */
    LevelMeterRecord* getMeterValues() const noexcept { return meterValues; }

    /** The published level as drawn: 0 while unbound or when it is not finite. */
    float readLevel() const noexcept;
    /** The published clip flag; false while unbound. */
    bool readClip() const noexcept;

    /** The share of the height a linear level fills: 0 at -70 dB and below (and for silence or a
        value that is not finite), 1 at 0 dB and above, the cube of the position on the dB scale
        in between. */
    static float fillFraction (float level) noexcept;
    /** The top edge of the bar for a level in a meter of the given height. */
    static int barTop (float level, int height) noexcept;

    void onFrame() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    PerFrame& perFrame;
    int chainId = 0;
    int moduleIndex = 0;
    std::vector<juce::Component::SafePointer<WexVUMeter>> linkedMeters;
    LevelMeterRecord* meterValues = nullptr;
    bool paintedClip = false;
    float paintedLevel = 0.0f;
    juce::Colour backgroundColour { 0xff404040 };
    juce::Colour clipColour { 0xffb83d3d };
};

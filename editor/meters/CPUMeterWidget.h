#pragma once

#include "editor/widgets/UsesProcessCoreCallback.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "toolkit/perframe/PerFrame.h"

#include <memory>

struct AudioState;

/**
    Shows the processor's load in whole percent beside a gauge icon. Polls the published load once
    per frame and repaints only when the shown number changes. Message thread only.
*/
class CPUMeterWidget : public Widget, public PerFrame::Listener, public UsesProcessCoreCallback
{
public:
    /** The widget type under which the editor registers the meter. */
    static constexpr int typeId = 5;

    /** Registers with the frame list until destroyed; both must outlive the meter. */
    CPUMeterWidget (PerFrame& perFrame, AudioState& audioState);
    ~CPUMeterWidget() override;

    /** A maker for the type registry that binds the frame list and the audio state by reference. */
    static WidgetTypeRegistry::BoundMaker maker (PerFrame& perFrame, AudioState& audioState);

    /** The whole percentage shown for a published load: truncated toward zero and kept within
        0 to 100; a load that is not a number shows as 0. */
    static int percentFor (float load) noexcept;

    int getShownValue() const noexcept { return shownValue; }
    /** The number and a percent sign, as painted. */
    juce::String getText() const;

    void onFrame() override;
    void paint (juce::Graphics& g) override;

private:
    PerFrame& perFrame;
    AudioState& audioState;
    std::unique_ptr<juce::Drawable> icon;
    juce::Font font;
    int shownValue = 0;
};

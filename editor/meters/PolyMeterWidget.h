#pragma once

#include "editor/widgets/UsesProcessCoreCallback.h"
#include "editor/widgets/Widget.h"
#include "editor/widgets/WidgetTypeRegistry.h"
#include "toolkit/perframe/PerFrame.h"

#include <memory>

/**
    Shows how many voices sound beside a voices icon. Polls the processor through the injected
    ProcessCoreCallback once per frame and repaints only when the count changes; without a
    callback it shows 0. Message thread only.
*/
class PolyMeterWidget : public Widget, public PerFrame::Listener, public UsesProcessCoreCallback
{
public:
    /** The widget type under which the editor registers the meter. */
    static constexpr int typeId = 8;

    /** Registers with the frame list until destroyed; the list must outlive the meter. */
    explicit PolyMeterWidget (PerFrame& perFrame);
    ~PolyMeterWidget() override;

    /** A maker for the type registry that binds the frame list by reference. */
    static WidgetTypeRegistry::BoundMaker maker (PerFrame& perFrame);

    int getShownValue() const noexcept { return shownValue; }
    /** The bare number, as painted. */
    juce::String getText() const;

    void onFrame() override;
    void paint (juce::Graphics& g) override;

private:
    PerFrame& perFrame;
    int shownValue = 0;
    std::unique_ptr<juce::Drawable> icon;
    juce::Font font;
};

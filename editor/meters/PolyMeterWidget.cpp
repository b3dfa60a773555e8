/*
 * Shows the number of sounding voices beside a voices icon, in a widget 40 by 22. Each frame it
 * asks the injected process-core callback for the active voice count, using 0 when no callback is
 * set, and repaints only when the count changes. Painting goes through the shared status-meter
 * painter.
 */
#include "editor/meters/PolyMeterWidget.h"

#include "core/interfaces/ProcessCoreCallback.h"
#include "editor/meters/StatusMeterPainter.h"
#include "toolkit/svg/IconLoader.h"

namespace
{
constexpr int iconInset = 3;
constexpr int iconWidth = 16;
} // namespace

PolyMeterWidget::PolyMeterWidget (PerFrame& perFrameToUse)
    : perFrame (perFrameToUse), icon (gfx::loadIcon ("framework/voices.svg", statusMeterInk)), font (statusMeterFont())
{
    setSize (40, 22);
    perFrame.addListener (this);
}

PolyMeterWidget::~PolyMeterWidget() { perFrame.removeListener (this); }

WidgetTypeRegistry::BoundMaker PolyMeterWidget::maker (PerFrame& perFrame)
{
    // Captures the frame list by reference, so the list must outlive every meter the maker builds.
    return [&perFrame] { return std::unique_ptr<Widget> (new PolyMeterWidget (perFrame)); };
}

juce::String PolyMeterWidget::getText() const { return juce::String (shownValue); }

void PolyMeterWidget::onFrame()
{
    auto* core = getProcessCoreCallback();
    const int voices = core != nullptr ? core->getNumActiveVoices() : 0;

    if (voices != shownValue)
    {
        shownValue = voices;
        repaint();
    }
}

void PolyMeterWidget::paint (juce::Graphics& g)
{
    paintStatusMeter (g, StatusMeterLayout::forBounds (getLocalBounds(), iconInset, iconWidth), icon.get(), font,
                      getText());
}

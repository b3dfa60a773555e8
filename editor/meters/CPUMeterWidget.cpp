/*
 * Shows the processor's load as a whole percentage beside a usage icon, in a widget 52 by 22 that
 * the registry's maker builds. Each frame it reads the published load, converts it through
 * percentFor and repaints only when the number changes. Painting hands the layout, icon, font and
 * text to the shared status-meter painter.
 */
#include "editor/meters/CPUMeterWidget.h"

#include "core/plugin/AudioState.h"
#include "editor/meters/StatusMeterPainter.h"
#include "toolkit/svg/IconLoader.h"

#include <cmath>

namespace
{
constexpr int iconInset = 2;
constexpr int iconWidth = 18;
} // namespace

CPUMeterWidget::CPUMeterWidget (PerFrame& perFrameToUse, AudioState& audioStateToUse)
    : perFrame (perFrameToUse),
      audioState (audioStateToUse),
      icon (gfx::loadIcon ("framework/usage.svg", statusMeterInk)),
      font (statusMeterFont())
{
    setSize (52, 22);
    perFrame.addListener (this);
}

CPUMeterWidget::~CPUMeterWidget() { perFrame.removeListener (this); }

WidgetTypeRegistry::BoundMaker CPUMeterWidget::maker (PerFrame& perFrame, AudioState& audioState)
{
    // Captures both by reference, so both must outlive every meter the maker builds.
    return [&perFrame, &audioState] { return std::unique_ptr<Widget> (new CPUMeterWidget (perFrame, audioState)); };
}

int CPUMeterWidget::percentFor (float load) noexcept
{
    // The load comes from another thread; a broken value must not reach the integer conversion.
    if (! std::isfinite (load) || load <= 0.0f)
        return 0;

    if (load >= 100.0f)
        return 100;

    // Truncates toward zero: 37.9 shows as 37, 0.5 as 0, and 250 as 100.
    return static_cast<int> (load);
}

juce::String CPUMeterWidget::getText() const { return juce::String (shownValue) + "%"; }

void CPUMeterWidget::onFrame()
{
    const int percent = percentFor (audioState.cpuLoad.load());

    if (percent != shownValue)
    {
        shownValue = percent;
        repaint();
    }
}

void CPUMeterWidget::paint (juce::Graphics& g)
{
    paintStatusMeter (g, StatusMeterLayout::forBounds (getLocalBounds(), iconInset, iconWidth), icon.get(), font,
                      getText());
}

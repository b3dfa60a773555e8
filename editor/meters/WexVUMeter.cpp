/*
 * Draws the peak level and clip flag that a module publishes into a shared record as a vertical
 * bar. setMeter finds that record through the processor and stores a pointer to it. onFrame polls
 * the record on every frame and compares it with paintedLevel and paintedClip, the values the last
 * paint drew. It repaints only when the clip flag differs or the bar's top row would move. A click
 * clears the clip flag of this meter and of each linked meter that still exists.
 */
#include "editor/meters/WexVUMeter.h"

#include "core/interfaces/IGetModule.h"
#include "core/interfaces/ProcessCoreCallback.h"
#include "engine/graph/Module.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
/** Smaller level changes are not worth a repaint. */
constexpr float repaintThreshold = 0.00005f;
// The scale spans this many dB below a linear level of 1; fillFraction maps its bottom to 0.
constexpr float rangeDb = 70.0f;
constexpr float cornerSize = 2.0f;

const juce::Colour green { 0xff3db872 };
const juce::Colour yellow { 0xffb8ae3d };
const juce::Colour red { 0xffb83d3d };
} // namespace

WexVUMeter::WexVUMeter (PerFrame& perFrameToUse) : perFrame (perFrameToUse)
{
    linkedMeters.reserve (4);
    setSize (6, 96);
    // The picture is cached, so the meter shows new values only when onFrame asks for a repaint.
    setBufferedToImage (true);
    // From here on, onFrame runs on each frame; the destructor removes the listener again.
    perFrame.addListener (this);
}

WexVUMeter::~WexVUMeter() { perFrame.removeListener (this); }

WidgetTypeRegistry::BoundMaker WexVUMeter::maker (PerFrame& perFrame)
{
    // The lambda holds only a reference, so the frame list must outlive the maker and every meter
    // it makes.
    return [&perFrame] { return std::unique_ptr<Widget> (new WexVUMeter (perFrame)); };
}

void WexVUMeter::setMeter (int chainIdToUse, int moduleIndexToUse)
{
    chainId = chainIdToUse;
    moduleIndex = moduleIndexToUse;

    // The processor implements IGetModule beside ProcessCoreCallback.
    auto* modules = dynamic_cast<IGetModule*> (getProcessCoreCallback());
    // A null record leaves the meter unbound: readLevel then gives 0 and readClip false.
    meterValues = modules != nullptr ? modules->getModuleMeter (chainId, moduleIndex) : nullptr;
}

void WexVUMeter::addLinkedMeter (WexVUMeter* meter)
{
    if (meter != nullptr)
        linkedMeters.emplace_back (meter);
}

void WexVUMeter::resetClip()
{
    // Nothing to store or redraw while unbound or already clear.
    if (meterValues == nullptr || meterValues->clip.load() == 0)
        return;

    meterValues->clip.store (0);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    repaint();
}

float WexVUMeter::readLevel() const noexcept
{
    if (meterValues == nullptr)
        return 0.0f;

    const float level = meterValues->peak.load();
    return std::isfinite (level) ? level : 0.0f;
}

bool WexVUMeter::readClip() const noexcept { return meterValues != nullptr && meterValues->clip.load() != 0; }

float WexVUMeter::fillFraction (float level) noexcept
{
    // Also false for NaN; infinity is caught below.
    if (! (level > 0.0f) || ! std::isfinite (level))
        return 0.0f;

    // The position on the dB scale. For example, a level of 0.1 is -20 dB, giving a = (-20 + 70) /
    // 70 ≈ 0.714 and a fill of about 0.364.
    const float a = (20.0f * std::log10 (level) + rangeDb) / rangeDb;

    if (a < 0.0f)
        return 0.0f;

    if (a > 1.0f)
        return 1.0f;

    return a * a * a;
}

int WexVUMeter::barTop (float level, int height) noexcept
{
    // The result is truncated toward zero. For example, a height of 96 and a fill of 0.364 give 96
    // × 0.636 ≈ 61.06, so row 61.
    return static_cast<int> (static_cast<float> (height) * (1.0f - fillFraction (level)));
}

void WexVUMeter::onFrame()
{
    // A clip change needs a repaint whatever the level does.
    if (readClip() != paintedClip)
    {
        repaint();
        return;
    }

    // The drawing depends on the level only through the bar's top row: a level that moved within
    // the same row draws the same picture, which a steady tone does on nearly every frame.
    const float level = readLevel();

    if (std::abs (paintedLevel - level) > repaintThreshold &&
        barTop (level, getHeight()) != barTop (paintedLevel, getHeight()))
        repaint();
}

void WexVUMeter::mouseDown (const juce::MouseEvent&)
{
    resetClip();

    // SafePointer reads null once the linked meter is destroyed, so dead links are skipped.
    for (auto& linked : linkedMeters)
        if (linked != nullptr)
            linked->resetClip();
}

void WexVUMeter::paint (juce::Graphics& g)
{
    const float level = readLevel();
    const bool clip = readClip();

    {
        const juce::Graphics::ScopedSaveState saved (g);
        const auto bounds = getLocalBounds();

        juce::Path outline;
        outline.addRoundedRectangle (bounds.toFloat(), cornerSize);
        // The rounded outline clips both the background and the bar, so the bar's corners round
        // too.
        g.reduceClipRegion (outline);
        g.fillAll (backgroundColour);

        const int height = bounds.getHeight();
        const int top = barTop (level, height);
        // Because fillFraction stays within 0..1, top stays within 0..height, and the bar runs
        // from top down to the bottom edge.
        const auto bar = juce::Rectangle<int> (0, top, bounds.getWidth(), std::max (0, height - top));

        if (clip)
        {
            g.setColour (clipColour);
        }
        else
        {
            // Laid over the whole height, so that a low bar is green only.
            juce::ColourGradient gradient (green, 0.0f, static_cast<float> (height), red, 0.0f, 0.0f, false);
            // Gradient proportions count from the first point, the bottom, so yellow sits 56% of
            // the way up and red takes over from 80%.
            gradient.addColour (0.56, yellow);
            gradient.addColour (0.8, red);
            g.setGradientFill (gradient);
        }

        g.fillRect (bar);
    }

    // These record what is on screen, so onFrame compares the next published values against the
    // picture.
    paintedClip = clip;
    paintedLevel = level;
}

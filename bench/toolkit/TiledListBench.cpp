// Paint time of one screen of a long tiled list. The list paints its tiles straight into one
// content component, so the cost of a screen should not grow with the number of tiles.

#include "bench/support/GuiBenchMain.h"
#include "toolkit/tiles/TiledList.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class NameModel : public TiledList::Model
{
public:
    explicit NameModel (int n) : count (n) {}

    int getNumTiles() override { return count; }

    void paintTile (juce::Graphics& g, int index, bool selected, juce::Rectangle<int> area) override
    {
        g.setColour (selected ? juce::Colour (0xff1565c0) : juce::Colour (0xff282a36));
        g.fillRoundedRectangle (area.reduced (2).toFloat(), 2.0f);
        g.setColour (juce::Colours::white);
        g.drawText ("Preset " + juce::String (index), area.reduced (6, 2), juce::Justification::centredLeft, true);
    }

private:
    int count;
};

/** Frames of 60 Hz that one screen's paint leaves room for: the ratio to real time of drawing. */
constexpr double frameSeconds = 1.0 / 60.0;

void BM_TiledListScreenPaint (benchmark::State& state)
{
    const int tiles = static_cast<int> (state.range (0));
    NameModel model (tiles);
    TiledList list (&model, nullptr);
    list.setBounds (0, 0, 800, 600);
    list.setMultipleSelectionEnabled (true);
    list.selectRange (tiles / 2, tiles / 2 + 20, tiles / 2 + 20);

    // The middle of the list, so that the tiles on screen are neither the first nor the last.
    list.scrollToShow (tiles / 2);
    juce::Image image (juce::Image::ARGB, 800, 600, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        list.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }

    state.counters["components"] = static_cast<double> (list.getContent().getNumChildComponents() + 1);
    state.counters["rtf"] = benchmark::Counter (frameSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_TiledListScreenPaint)->Arg (100)->Arg (10000)->Arg (100000)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv) { return runGuiBenchmarks (argc, argv); }

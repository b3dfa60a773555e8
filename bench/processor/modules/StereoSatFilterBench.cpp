// The voice filter on stereo noise at resonance 0.7, with a constant cutoff (the tangent is
// computed once) and with a swept cutoff (computed every sample).

#include "bench/processor/modules/ModuleBenchGraph.h"
#include "processor/modules/StereoSatFilter.h"

namespace
{
void filter (benchmark::State& state, bool sweep)
{
    const int blockSize = static_cast<int> (state.range (0));
    bench_graph::Graph graph (productModule::stereoSatFilter, blockSize);
    if (sweep)
        graph.sweep (2);
    else
        graph.constant (2, 0.2f);
    graph.constant (3, 0.7f);
    graph.run (state);
}

void BM_FilterConstantCutoff (benchmark::State& state) { filter (state, false); }
void BM_FilterModulatedCutoff (benchmark::State& state) { filter (state, true); }
} // namespace

BENCHMARK (BM_FilterConstantCutoff)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_FilterModulatedCutoff)->Arg (64)->Arg (256)->Arg (512);

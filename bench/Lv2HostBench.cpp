// The LV2 build's cost per stereo frame as a host pays it: TORRIX.lv2 loaded
// through lilv and run in place, beside the bare gain loop and the engine alone
// (GateEngineBench.cpp) of the same run.
#include "BenchSignal.h"
#include "Lv2TestHost.h"

namespace
{
void BM_Lv2Run (benchmark::State& state)
{
    Lv2TestHost host (TORRIX_LV2_SEARCH_PATH, TORRIX_LV2_URI, bench::sampleRate);
    if (! host.isLoaded())
    {
        state.SkipWithError ("TORRIX.lv2 did not load");
        return;
    }
    host.connectControlPorts (true);

    bench::runOverSignal (state, [&] (bench::Block& block) {
        std::array<float*, 2> channels { block.getWritePointer (0), block.getWritePointer (1) };
        host.run ({ channels[0], channels[1] }, channels, static_cast<uint32_t> (block.getNumSamples()));
    });
}
} // namespace

BENCHMARK (BM_Lv2Run)->Apply (bench::signalsAndBlocks);

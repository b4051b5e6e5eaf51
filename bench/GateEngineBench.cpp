// The gate engine's cost per stereo frame beside a bare gain loop, the least any
// gain stage does: smooth a gain towards a target and multiply two channels by it.
// Three signals (the gate opening and closing, open, closed) at blocks of 32, 256
// and 1024 frames; BenchMain prints the engine / bare loop ratios of the same run.
#include "BenchSignal.h"
#include "dsp/GateEngine.h"

#include <cmath>

namespace
{
void BM_BareGainLoop (benchmark::State& state)
{
    float gain = 1.0f;
    const float k = 1.0f - std::exp (-1.0f / (0.026f * static_cast<float> (bench::sampleRate)));
    float target = 0.0f;

    bench::runOverSignal (state, [&] (bench::Block& block) {
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);
        target = target < 0.5f ? 1.0f : 0.004f;

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            gain += k * (target - gain);
            left[i] *= gain;
            right[i] *= gain;
        }
    });
}

void BM_GateEngine (benchmark::State& state)
{
    GateEngine engine;
    engine.prepare (bench::sampleRate);
    const GateEngine::Settings settings { -68.0f, 26.0f, 200.0f };

    bench::runOverSignal (state, [&] (bench::Block& block) {
        engine.process (block.getArrayOfWritePointers(), 2, block.getNumSamples(), settings);
    });
}
} // namespace

BENCHMARK (BM_BareGainLoop)->Apply (bench::signalsAndBlocks);
BENCHMARK (BM_GateEngine)->Apply (bench::signalsAndBlocks);

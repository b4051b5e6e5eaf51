// The gate engine's cost per stereo frame beside a bare gain loop, the least any
// gain stage does: smooth a gain towards a target and multiply two channels by it.
// Three signals (the gate opening and closing, open, closed) at blocks of 32, 256
// and 1024 frames; BenchMain prints the engine / bare loop ratios of the same run.
#include "dsp/GateEngine.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int signalLength = 48000; // one second, cycled through

enum Signal
{
    bursts, // about -6 dB bursts over a -70 dB floor: opening, hold, closing, ramp
    open,   // steady noise at -20 dB, above the threshold
    closed  // steady noise at -90 dB, below the whole ramp
};

juce::AudioBuffer<float> makeSignal (Signal signal)
{
    juce::AudioBuffer<float> audio (2, signalLength);
    juce::Random random (42);
    const int period = signalLength / 4;

    for (int i = 0; i < signalLength; ++i)
    {
        float amplitude = 0.0f;
        switch (signal)
        {
        case bursts:
            amplitude = (i % period) < period / 3 ? 0.5f : 0.0003f;
            break;
        case open:
            amplitude = 0.17f;
            break;
        case closed:
            amplitude = 0.000055f;
            break;
        }

        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    }

    return audio;
}

template <typename ProcessBlock>
void runOverSignal (benchmark::State& state, Signal signalKind, ProcessBlock&& processBlock)
{
    const auto blockSize = static_cast<int> (state.range (1));
    const auto signal = makeSignal (signalKind);
    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        // The copy is timed in every benchmark alike; pausing the timer would cost more than it.
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, position, blockSize);
        position = (position + blockSize) % (signalLength - blockSize);

        processBlock (block);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_BareGainLoop (benchmark::State& state)
{
    float gain = 1.0f;
    const float k = 1.0f - std::exp (-1.0f / (0.026f * static_cast<float> (sampleRate)));
    float target = 0.0f;

    runOverSignal (state, static_cast<Signal> (state.range (0)), [&] (juce::AudioBuffer<float>& block) {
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
    engine.prepare (sampleRate);
    const GateEngine::Settings settings { -68.0f, 26.0f, 200.0f };

    runOverSignal (state, static_cast<Signal> (state.range (0)), [&] (juce::AudioBuffer<float>& block) {
        engine.process (block.getArrayOfWritePointers(), 2, block.getNumSamples(), settings);
    });
}

void BM_ProcessBlock (benchmark::State& state)
{
    TORRIXAudioProcessor processor;
    processor.prepareToPlay (sampleRate, static_cast<int> (state.range (1)));
    juce::MidiBuffer midi;

    runOverSignal (state, static_cast<Signal> (state.range (0)),
                   [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
}

void signalsAndBlocks (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "signal", "block" })->Unit (benchmark::kNanosecond);
    for (const int signal : { bursts, open, closed })
        for (const int block : { 32, 256, 1024 })
            benchmark->Args ({ signal, block });
}
} // namespace

BENCHMARK (BM_BareGainLoop)->Apply (signalsAndBlocks);
BENCHMARK (BM_GateEngine)->Apply (signalsAndBlocks);
BENCHMARK (BM_ProcessBlock)->Apply (signalsAndBlocks);

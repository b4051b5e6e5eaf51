// processBlock cost per stereo frame, beside a baseline that does the least any
// gain stage must: smooth a gain and multiply two channels by it.
// Compare the two figures from the same run; absolute times vary with the machine.
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int signalLength = 48000; // one second, cycled through

/** Bursts at about -6 dB over a -70 dB floor: the gate opens, holds, closes and ramps. */
juce::AudioBuffer<float> makeBurstSignal()
{
    juce::AudioBuffer<float> signal (2, signalLength);
    juce::Random random (42);
    const int period = signalLength / 4;

    for (int i = 0; i < signalLength; ++i)
    {
        const float amplitude = (i % period) < period / 3 ? 0.5f : 0.0003f;

        for (int c = 0; c < 2; ++c)
            signal.setSample (c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    }

    return signal;
}

template <typename ProcessBlock>
void runOverSignal (benchmark::State& state, ProcessBlock&& processBlock)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto signal = makeBurstSignal();
    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        // The copy is timed in both benchmarks alike; pausing the timer would cost more than it.
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, position, blockSize);
        position = (position + blockSize) % (signalLength - blockSize);

        processBlock (block);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_frame"] =
        benchmark::Counter (static_cast<double> (state.iterations() * blockSize),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessBlock (benchmark::State& state)
{
    TORRIXAudioProcessor processor;
    processor.prepareToPlay (sampleRate, static_cast<int> (state.range (0)));
    juce::MidiBuffer midi;

    runOverSignal (state, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
}

void BM_BaselineSmoothedGain (benchmark::State& state)
{
    float gainDb = 0.0f;
    const float coefficient = std::exp (-1.0f / (0.026f * static_cast<float> (sampleRate)));
    float target = -48.0f;

    runOverSignal (state, [&] (juce::AudioBuffer<float>& block) {
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);
        target = target < 0.0f ? 0.0f : -48.0f;

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            gainDb = (1.0f - coefficient) * target + gainDb * coefficient;
            const float gain = std::pow (10.0f, gainDb * 0.05f);
            left[i] *= gain;
            right[i] *= gain;
        }
    });
}
} // namespace

BENCHMARK (BM_BaselineSmoothedGain)->Arg (32)->Arg (256)->Arg (1024);
BENCHMARK (BM_ProcessBlock)->Arg (32)->Arg (256)->Arg (1024);

// The whole processBlock (parameters, metering, host activity, the engine) over the
// engine benchmark's signals, beside the same run's bare gain loop.
#include "BenchSignal.h"
#include "plugin/PluginProcessor.h"

namespace
{
void BM_ProcessBlock (benchmark::State& state)
{
    TORRIXAudioProcessor processor;
    processor.prepareToPlay (bench::sampleRate, static_cast<int> (state.range (1)));
    juce::MidiBuffer midi;

    bench::runOverSignal (state, [&] (bench::Block& block) {
        juce::AudioBuffer<float> buffer (block.getArrayOfWritePointers(), 2, block.getNumSamples());
        processor.processBlock (buffer, midi);
    });
}
} // namespace

BENCHMARK (BM_ProcessBlock)->Apply (bench::signalsAndBlocks);

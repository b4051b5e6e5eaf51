#pragma once

// The stereo signals the engine and processor benchmarks run over, free of JUCE:
// one second at 48 kHz, cycled through block by block.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int signalLength = 48000;

enum Signal
{
    bursts, // about -6 dB bursts over a -70 dB floor: opening, hold, closing, ramp
    open,   // steady noise at -20 dB, above the threshold
    closed  // steady noise at -90 dB, below the whole ramp
};

using Stereo = std::array<std::vector<float>, 2>;

inline Stereo makeSignal (Signal signal)
{
    Stereo audio { std::vector<float> (signalLength), std::vector<float> (signalLength) };
    std::uint32_t seed = 42;
    auto uniform = [&seed] { // -1..1, from a 32-bit linear congruential generator
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / static_cast<float> (1u << 23) - 1.0f;
    };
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

        for (auto& channel : audio)
            channel[static_cast<size_t> (i)] = amplitude * uniform();
    }

    return audio;
}

/** A stereo block in one allocation, channel after channel, as a host's buffer is. */
class Block
{
public:
    explicit Block (int numSamples)
        : samples (static_cast<size_t> (2 * numSamples))
        , length (numSamples)
        , channels { samples.data(), samples.data() + numSamples }
    {}

    int getNumSamples() const noexcept { return length; }
    float* getWritePointer (int channel) noexcept { return channels[channel]; }
    float* const* getArrayOfWritePointers() noexcept { return channels; }

private:
    std::vector<float> samples;
    int length;
    float* channels[2];
};

/** Copies the next block of the signal into a Block and calls processBlock (Block&)
    with it, for every iteration. */
template <typename ProcessBlock>
void runOverSignal (benchmark::State& state, ProcessBlock&& processBlock)
{
    const auto signal = makeSignal (static_cast<Signal> (state.range (0)));
    const auto blockSize = static_cast<int> (state.range (1));
    Block block (blockSize);
    int position = 0;

    for (auto _ : state)
    {
        // The copy is timed in every benchmark alike; pausing the timer would cost more than it.
        for (int c = 0; c < 2; ++c)
            std::copy_n (signal[static_cast<size_t> (c)].begin() + position, blockSize,
                         block.getWritePointer (c));
        position = (position + blockSize) % (signalLength - blockSize);

        processBlock (block);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

inline void signalsAndBlocks (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "signal", "block" })->Unit (benchmark::kNanosecond);
    for (const int signal : { bursts, open, closed })
        for (const int block : { 32, 256, 1024 })
            benchmark->Args ({ signal, block });
}
} // namespace bench

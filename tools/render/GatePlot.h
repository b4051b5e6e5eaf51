#pragma once

#include "dsp/NoiseFloorAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/** A picture of one gated file: the input and output waveforms, their levels
    in dB against the threshold, and the gain reduction over time. */
class GatePlot
{
public:
    /** Records one processed block (channel 0 before and after the gate). */
    void addBlock (const float* input, const float* output, int numSamples, float gainReductionDb);

    /** With `levels`, the noise floor and signal level the threshold came from are
        drawn beside it. */
    juce::Image draw (int width, int height, float thresholdDb, const juce::String& title,
                      const std::optional<NoiseFloorAnalysis::Suggestion>& levels = {}) const;

    /** The drawing as a PNG file's bytes (1200 x 720); empty if it cannot be encoded. */
    juce::MemoryBlock png (float thresholdDb, const juce::String& title,
                           const std::optional<NoiseFloorAnalysis::Suggestion>& levels = {}) const;

private:
    struct Block
    {
        float inputMin, inputMax, outputMin, outputMax, gainReductionDb;
    };
    static Block merged (const Block& a, const Block& b);

    // However long the file, at most maxEntries entries of blocksPerEntry blocks each.
    static constexpr size_t maxEntries = 8192;
    std::vector<Block> entries;
    int blocksPerEntry = 1;
    Block pending {};
    int blocksInPending = 0;
};

#pragma once

#include "plugin/PluginProcessor.h"
#include "PluginDriver.h"

#include <array>
#include <functional>
#include <string>

namespace testing_helpers
{
using plugin_driver::parameterValue;
using plugin_driver::setParameter;

/** A stereo buffer of numSamples samples, each channel filled by sampleAt (channel, index). */
inline juce::AudioBuffer<float> makeBuffer (int numChannels, int numSamples,
                                            const std::function<float (int, int)>& sampleAt)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, sampleAt (c, i));

    return buffer;
}

inline juce::AudioBuffer<float> constantBuffer (int numChannels, int numSamples, float value)
{
    return makeBuffer (numChannels, numSamples, [value] (int, int) { return value; });
}

/** Loud noise bursts over a quiet noise floor, so the gate opens, holds, closes and ramps. */
inline juce::AudioBuffer<float> burstsOverNoiseFloor (int numSamples, double sampleRate,
                                                      juce::uint32 seed = 1, double periodSeconds = 0.25)
{
    juce::Random random (static_cast<juce::int64> (seed));
    const int period = static_cast<int> (sampleRate * periodSeconds);
    const int burstLength = period / 3;

    return makeBuffer (2, numSamples, [&] (int, int i) {
        const bool loud = (i % period) < burstLength;
        const float amplitude = loud ? 0.5f : 0.0003f; // about -6 dB and -70 dB
        return amplitude * (random.nextFloat() * 2.0f - 1.0f);
    });
}

/** Processes a whole buffer through processBlock in blocks of blockSize samples. */
inline void processInBlocks (TORRIXAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        length);
        p.processBlock (block, midi);
    }
}

inline float meteredReduction (const TORRIXAudioProcessor& p, int slot = 0)
{
    return p.gainReductionDb[(size_t) slot].load();
}

/** Records what reaches each parameter, in order, as one string per parameter:
    'b' a change gesture begins, 'v' the value changes, 'e' the gesture ends. */
struct GestureLog final : juce::AudioProcessorParameter::Listener
{
    explicit GestureLog (TORRIXAudioProcessor& p)
        : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { events[(size_t) index] += 'v'; }
    void parameterGestureChanged (int index, bool starting) override
    {
        events[(size_t) index] += starting ? 'b' : 'e';
    }

    const std::string& of (const juce::String& id) const
    {
        return events[id == params::threshold.id ? 0 : (id == params::attack.id ? 1 : 2)];
    }

    TORRIXAudioProcessor& processor;
    std::array<std::string, 3> events; // threshold, attack, release: the hosts' order
};
} // namespace testing_helpers

/*
 * Drives the processor through conditions a host may create outside the usual stereo, steadily
 * prepared case: buffers with zero, one or many channels, very low and very high sample rates with
 * repeated prepare and release cycles, state restored before preparation and while an editor's
 * timer runs, and the standalone's audio device types. Each case builds its own processor, so no
 * state carries from one case to the next. The TestHelpers functions supply constant buffers,
 * parameter access and the metered reduction.
 */
#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

namespace
{
using namespace testing_helpers;

// Returns false at the first NaN or infinity; a buffer with no channels or no samples counts as
// finite.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// Buffers a host should never hand over, but some do.
TEST (OddHosts, BufferLayoutsOtherThanStereo)
{
    struct Case
    {
        const char* what;
        int channels;
        int gatedChannels; // those that belong to the processor's stereo buses
    };

    // One channel is gated because it is the only one. Three and nine channels gate only the first
    // two, so every channel past the stereo pair must keep its 0.00001 input untouched.
    for (const auto& c : { Case { "no channels", 0, 0 }, Case { "one channel", 1, 1 },
                           Case { "three channels", 3, 2 }, Case { "nine channels", 9, 2 } })
    {
        TORRIXAudioProcessor processor;
        processor.prepareToPlay (44100.0, 512);
        juce::MidiBuffer midi;

        // Long enough at a low level for the gate to close on every gated channel.
        auto buffer = constantBuffer (c.channels, 44100, 0.00001f);
        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < c.channels; ++channel)
        {
            // Sample 44099 is the last of the one-second buffer, where the gate has had longest to
            // close. A gated channel must be below 1e-7, a hundredth of its input, which is at
            // least 40 dB down.
            const float last = buffer.getSample (channel, 44099);
            if (channel < c.gatedChannels)
                EXPECT_LT (last, 0.00001f * 0.01f) << c.what << ", channel " << channel;
            else
                EXPECT_EQ (last, 0.00001f) << c.what << ", channel " << channel << " is not ours: left alone";
        }
        // Checks every channel, gated or passed through, for NaN and infinity.
        EXPECT_TRUE (allFinite (buffer)) << c.what;
    }
}

TEST (OddHosts, ExtremeSampleRatesAndRepeatedPreparation)
{
    // 8 kHz and 384 kHz push the per-sample timing to both ends, and 22050 sits between them.
    for (const double rate : { 8000.0, 22050.0, 384000.0 })
    {
        TORRIXAudioProcessor processor;
        juce::MidiBuffer midi;

        // Three rounds on one processor check that each prepareToPlay after releaseResources
        // leaves it working as it did the first time.
        for (int round = 0; round < 3; ++round)
        {
            processor.prepareToPlay (rate, 64);
            auto loud = constantBuffer (2, 4096, 0.5f);
            processor.processBlock (loud, midi);
            // A 0.5 input must reach its last sample at full level, so the open gate passes signal
            // unchanged at every rate.
            EXPECT_FLOAT_EQ (loud.getSample (0, 4095), 0.5f) << rate;

            // One second of silence: the sample count equals the rate, so the time is the same at
            // every rate.
            auto quiet = constantBuffer (2, static_cast<int> (rate), 0.0f);
            processor.processBlock (quiet, midi);
            EXPECT_TRUE (allFinite (quiet)) << rate;
            EXPECT_GT (meteredReduction (processor), 40.0f) << rate; // closed within a second
            processor.releaseResources();
        }
    }
}

TEST (OddHosts, StateCallsBeforePreparingAndWithTheEditorOpen)
{
    TORRIXAudioProcessor source;
    setParameter (source, params::threshold.id, -30.0f);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    TORRIXAudioProcessor processor; // never prepared
    // Restoring into a processor that was never prepared must still set the parameter.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (parameterValue (processor, params::threshold.id), -30.0f);

    TORRIXAudioProcessorEditor editor (processor);
    // Twenty direct calls run the editor's periodic update against the unprepared processor
    // without a message loop.
    for (int tick = 0; tick < 20; ++tick)
        editor.timerCallback();

    setParameter (source, params::threshold.id, -55.0f);
    source.getStateInformation (blob);
    // A second restore while the editor is open must replace the earlier value.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (parameterValue (processor, params::threshold.id), -55.0f);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // Saving straight after a restore must give back identical bytes, so a restore neither drops
    // nor adds anything.
    EXPECT_EQ (saved, blob);
}

TEST (OddHosts, TheStandaloneOffersJackBesideAlsa)
{
    juce::AudioDeviceManager devices;
    juce::StringArray typeNames;
    // Collects the names of the device types that the device manager makes available. On Linux
    // both ALSA and JACK must be present; elsewhere there must be at least one.
    for (auto* type : devices.getAvailableDeviceTypes())
        typeNames.add (type->getTypeName());

#if JUCE_LINUX
    EXPECT_TRUE (typeNames.contains ("ALSA")) << typeNames.joinIntoString (", ").toStdString();
    EXPECT_TRUE (typeNames.contains ("JACK")) << typeNames.joinIntoString (", ").toStdString();
#else
    EXPECT_FALSE (typeNames.isEmpty());
#endif
}
} // namespace

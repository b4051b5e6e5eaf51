#pragma once

#include "dsp/GateEngine.h"
#include "HostActivity.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

struct ProcessorTestAccess;

/** TORRIX: a stereo noise gate with linked channels.

    The processor owns the parameters and the saved state, and runs its
    GateEngine (Source/dsp) over each block with the parameters' values; it
    publishes the metering and what the host does for the editor.
*/
class TORRIXAudioProcessor final : public juce::AudioProcessor
{
public:
    TORRIXAudioProcessor();
    ~TORRIXAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    static constexpr int numMeteringSlots = 8;

    /** The last block's output (channel 0) carried signal. Written by the audio thread. */
    std::atomic<bool> outputActive { false };

    juce::AudioProcessorValueTreeState parameters;

    /** Gain reduction per input channel in dB (0 at unity, 48 fully closed).
        Written by the audio thread, read by the editor's timer. */
    std::array<std::atomic<float>, numMeteringSlots> gainReductionDb {};

    /** What the host last said of its transport: whether it has one, and whether it
        was playing or recording. The play head only exists on the audio thread, so
        the editor reads these instead. */
    std::atomic<bool> hostReportsTransport { false };
    std::atomic<bool> hostTransportPlaying { false };

    /** When the last block was processed (juce::Time::getMillisecondCounterHiRes),
        and whether the host was bypassing the plug-in then. */
    std::atomic<double> lastBlockTimeMs { host_activity::neverMs };
    std::atomic<bool> hostBypassing { false };

    /** A threshold for the last noiseFloorMemorySeconds of audio the plug-in has
        gated, from its noise floor (see NoiseFloorAnalysis); any thread. */
    NoiseFloorAnalysis::Suggestion suggestThreshold() const;
    static constexpr double noiseFloorMemorySeconds = 10.0;

    /** For a window whose audio is gated elsewhere (an LV2 host runs the window and
        the audio as different instances): from now on suggestThreshold() answers
        with what that instance learnt. */
    void showSuggestionLearntElsewhere (NoiseFloorAnalysis::Verdict verdict, float thresholdDb);

    /** The meter and the breathing glow show the audio: blocks keep arriving, the
        host does not bypass the plug-in, and a host with a transport plays it. */
    bool isShowingLiveAudio (double nowMs) const;

private:
    friend struct ProcessorTestAccess;

    void resetMeteringAndTransport();
    void publishHostActivity (bool bypassing);
    void runGate (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs);

    // Read by the audio thread once per block; valid for the processor's life.
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* attackValue = nullptr;
    std::atomic<float>* releaseValue = nullptr;

    GateEngine engine;
    NoiseFloorAnalysis noiseFloor; // fed by the engine on the audio thread

    std::atomic<bool> suggestionIsLearntElsewhere { false };
    std::atomic<int> verdictLearntElsewhere { static_cast<int> (NoiseFloorAnalysis::Verdict::tooShort) };
    std::atomic<float> thresholdLearntElsewhereDb { params::threshold.defaultValue };
    host_activity::TransportReport transportReport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TORRIXAudioProcessor)
};

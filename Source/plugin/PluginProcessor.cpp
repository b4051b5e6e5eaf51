/*
 * Wires the parameter tree, the gate engine and the noise-floor analysis together, runs the gate
 * on each block, and publishes atomics that the editor reads from the message thread. The
 * constructor hooks the analysis into the engine and caches raw parameter pointers. prepareToPlay
 * resizes the analysis memory for the real sample rate and clears the metering and transport
 * state. Each block first publishes host activity (play head, bypass, time), then gates only the
 * channels the buffer really has and stores the gain reduction and output activity. Threshold
 * suggestions come from the local analysis until showSuggestionLearntElsewhere switches them to
 * values set from outside.
 */
#include "PluginProcessor.h"

#include "gui/PluginEditor.h"
#include "PluginState.h"

//==============================================================================
TORRIXAudioProcessor::TORRIXAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, PluginState::treeType, createParameterLayout())
{
    // The engine fills noiseFloor as it processes, and suggestThreshold reads the result.
    engine.setAnalysis (&noiseFloor);
    // Never unbounded on the audio thread, even before prepareToPlay.
    noiseFloor.setMemory (gate::windowsSpanning (noiseFloorMemorySeconds * 1000.0, engine.getSampleRate()));
    // Fetched once so the audio thread reads values without a lookup per block; the IDs come from
    // the same table the layout was built from.
    thresholdValue = parameters.getRawParameterValue (params::threshold.id);
    attackValue = parameters.getRawParameterValue (params::attack.id);
    releaseValue = parameters.getRawParameterValue (params::release.id);
}

TORRIXAudioProcessor::~TORRIXAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TORRIXAudioProcessor::createParameterLayout()
{
    return PluginState::createParameterLayout();
}

//==============================================================================
const juce::String TORRIXAudioProcessor::getName() const { return "TORRIX"; }

double TORRIXAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TORRIXAudioProcessor::acceptsMidi() const { return false; }
bool TORRIXAudioProcessor::producesMidi() const { return false; }
bool TORRIXAudioProcessor::isMidiEffect() const { return false; }

bool TORRIXAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* TORRIXAudioProcessor::createEditor()
{
    return new TORRIXAudioProcessorEditor (*this);
}

// A single empty program, so the program calls below have nothing to select or rename.
int TORRIXAudioProcessor::getNumPrograms() { return 1; }
int TORRIXAudioProcessor::getCurrentProgram() { return 0; }
void TORRIXAudioProcessor::setCurrentProgram (int) {}
const juce::String TORRIXAudioProcessor::getProgramName (int) { return {}; }
void TORRIXAudioProcessor::changeProgramName (int, const juce::String&) {}

// Only stereo in and stereo out is accepted; processBlock still guards channel counts because a
// buffer can hold fewer channels than the buses declare.
bool TORRIXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto stereo = juce::AudioChannelSet::stereo();
    return layouts.getMainInputChannelSet() == stereo && layouts.getMainOutputChannelSet() == stereo;
}

//==============================================================================
void TORRIXAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    PluginState::write (parameters, destData);
}

void TORRIXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    PluginState::restore (parameters, data, sizeInBytes);
}

//==============================================================================
void TORRIXAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate); // resets the engine too
    // The constructor sized this with the engine's rate before any prepare; only here does the
    // memory span noiseFloorMemorySeconds at the host's real rate.
    noiseFloor.setMemory (gate::windowsSpanning (noiseFloorMemorySeconds * 1000.0, sampleRate));
    // A new run starts with meters at 0 dB and no remembered transport, not with values left over
    // from the previous run.
    resetMeteringAndTransport();
}

void TORRIXAudioProcessor::releaseResources() {}

NoiseFloorAnalysis::Suggestion TORRIXAudioProcessor::suggestThreshold() const
{
    // Once showSuggestionLearntElsewhere has run, this branch answers; the two fields that only
    // the local analysis could fill stay NaN.
    if (suggestionIsLearntElsewhere.load())
    {
        const auto verdict = static_cast<NoiseFloorAnalysis::Verdict> (verdictLearntElsewhere.load());
        const auto thresholdDb = thresholdLearntElsewhereDb.load();
        return { verdict, std::nanf (""), std::nanf (""), thresholdDb };
    }

    // getSampleRate() is 0 before the host prepares, so the engine's own rate is used instead.
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : engine.getSampleRate();
    // The suggestion is bounded by the threshold's range and step and takes the current attack and
    // release into account.
    return noiseFloor.suggest (params::threshold.minimum, params::threshold.maximum, params::step,
                               { rate, attackValue->load (std::memory_order_relaxed),
                                 releaseValue->load (std::memory_order_relaxed) });
}

void TORRIXAudioProcessor::showSuggestionLearntElsewhere (NoiseFloorAnalysis::Verdict verdict,
                                                          float thresholdDb)
{
    // Default, sequentially consistent atomics with the flag stored last mean that a reader who
    // sees the flag also sees this verdict and threshold.
    verdictLearntElsewhere.store (static_cast<int> (verdict));
    thresholdLearntElsewhereDb.store (thresholdDb);
    suggestionIsLearntElsewhere.store (true);
}

void TORRIXAudioProcessor::resetMeteringAndTransport()
{
    // Every slot is cleared, including those past the current channel count.
    for (auto& slot : gainReductionDb)
        slot.store (0.0f, std::memory_order_relaxed);

    // With no report, a host that sends positions only when they change starts as 'no transport'
    // until it sends one.
    transportReport = {};
    hostReportsTransport.store (false, std::memory_order_relaxed);
    hostTransportPlaying.store (false, std::memory_order_relaxed);
}

void TORRIXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Published before runGate can return early, so a block with no inputs still counts as a block
    // that arrived.
    publishHostActivity (false);

    // A host may hand over fewer channels than the buses declare; never index past the buffer.
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    runGate (buffer, numInputs, numOutputs);
}

void TORRIXAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypassed blocks still publish activity, with bypassing true, so the live display stops at
    // once instead of after staleAfterMs.
    publishHostActivity (true);
    outputActive.store (false, std::memory_order_relaxed);
    AudioProcessor::processBlockBypassed (buffer, midi);
}

void TORRIXAudioProcessor::publishHostActivity (bool bypassing)
{
    // Stays empty without a play head, and nextTransportReport then keeps the last report.
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* head = getPlayHead())
        position = head->getPosition();

    // Each flag is gated on hasPosition so that the empty optional is never dereferenced. For
    // example, a position with only a time and no play state gives known false, so the display
    // follows block arrival alone.
    const bool hasPosition = position.hasValue();
    transportReport = host_activity::nextTransportReport (
        transportReport, hasPosition,
        hasPosition && (position->getBpm().hasValue() || position->getPpqPosition().hasValue()),
        hasPosition && position->getIsPlaying(), hasPosition && position->getIsRecording());

    hostReportsTransport.store (transportReport.known, std::memory_order_relaxed);
    hostTransportPlaying.store (transportReport.playing, std::memory_order_relaxed);
    hostBypassing.store (bypassing, std::memory_order_relaxed);
    // Stored on every block; isShowingLiveAudio subtracts it from its own now to get the block's
    // age.
    lastBlockTimeMs.store (juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
}

// nowMs must come from juce::Time::getMillisecondCounterHiRes. Before the first block
// lastBlockTimeMs is the lowest double, so the age is enormous and the result is false.
bool TORRIXAudioProcessor::isShowingLiveAudio (double nowMs) const
{
    const host_activity::TransportReport transport { hostReportsTransport.load (std::memory_order_relaxed),
                                                     hostTransportPlaying.load (std::memory_order_relaxed) };
    return host_activity::showsLiveAudio (transport, hostBypassing.load (std::memory_order_relaxed),
                                          nowMs - lastBlockTimeMs.load (std::memory_order_relaxed));
}

void TORRIXAudioProcessor::runGate (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs)
{
    // With no inputs the buffer passes through as given, and neither the meters nor outputActive
    // change.
    if (numInputs <= 0)
        return;

    const int numSamples = buffer.getNumSamples();

    // Output channels with no matching input are silenced; with two channels on both sides the
    // loop does not run.
    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    // A snapshot taken once per block, so the whole block is gated with one set of values.
    const GateEngine::Settings settings { thresholdValue->load (std::memory_order_relaxed),
                                          attackValue->load (std::memory_order_relaxed),
                                          releaseValue->load (std::memory_order_relaxed) };
    engine.process (buffer.getArrayOfWritePointers(), numInputs, numSamples, settings);

    // Only the last sample's value is observable from the message thread.
    if (numSamples > 0)
        for (int c = 0; c < juce::jmin (numInputs, numMeteringSlots); ++c)
            gainReductionDb[(size_t) c].store (-engine.getGainDb(), std::memory_order_relaxed);

    // Stored on every processed block; the bypass path stores false instead.
    outputActive.store (engine.isOutputActive(), std::memory_order_relaxed);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TORRIXAudioProcessor(); }

/*
 * Hosts a stereo noise gate whose parameters, built from params::all, live in a value tree. Each
 * block first records the host's transport report, bypass flag and a timestamp, then runGate gates
 * the samples. It feeds each sample's channel-averaged power into a running window, turns the
 * window's level into a target gain, smooths it and applies it to every input channel. Results are
 * published through relaxed atomics for other threads to read. State is saved as XML of the value
 * tree and restored through SavedStateReader, with values re-announced afterwards on LV2.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "SavedStateReader.h"

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeParameter (const ParameterDefinition& definition)
{
    // The lambda captures the definition by value, so the text function stays valid after this
    // call returns.
    auto valueToText = [definition] (float value, int) { return params::valueText (definition, value); };

    // The range is linear (skew 1.0) and quantised to params::step.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { definition.id, 0 }, definition.name,
        juce::NormalisableRange<float> (definition.minimum, definition.maximum, params::step, 1.0f),
        definition.defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (valueToText));
}

float rmsOf (const float* samples, int numSamples)
{
    float sumOfSquares = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        sumOfSquares += samples[i] * samples[i];

    // An empty block gives 0 / 0: NaN, which counts as no activity.
    return std::sqrt (sumOfSquares / static_cast<float> (numSamples));
}

} // namespace

//==============================================================================
TORRIXAudioProcessor::TORRIXAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, "TorrixParameters", createParameterLayout())
{
    // These pointers are cached once, so the audio thread reads current values with a single
    // atomic load per block.
    thresholdValue = parameters.getRawParameterValue (params::threshold.id);
    attackValue = parameters.getRawParameterValue (params::attack.id);
    releaseValue = parameters.getRawParameterValue (params::release.id);

    // Resetting here gives the detector and gain a defined state even before prepareToPlay is
    // called.
    resetEngine();
}

TORRIXAudioProcessor::~TORRIXAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TORRIXAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : params::all)
        layout.add (makeParameter (definition));

    return layout;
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

int TORRIXAudioProcessor::getNumPrograms() { return 1; }
int TORRIXAudioProcessor::getCurrentProgram() { return 0; }
void TORRIXAudioProcessor::setCurrentProgram (int) {}
const juce::String TORRIXAudioProcessor::getProgramName (int) { return {}; }
void TORRIXAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TORRIXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto stereo = juce::AudioChannelSet::stereo();
    // Only stereo in and stereo out are accepted. runGate still guards against buffers that carry
    // fewer channels.
    return layouts.getMainInputChannelSet() == stereo && layouts.getMainOutputChannelSet() == stereo;
}

//==============================================================================
void TORRIXAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    // createXml can return null; destData is then left untouched.
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TORRIXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // An invalid tree means the data could not be used, so the current parameter values stay as
    // they are.
    const auto newState = SavedStateReader::read (data, sizeInBytes, parameters);

    if (! newState.isValid())
        return;

    parameters.replaceState (newState);
    // A restored state changes values without a user edit, so an LV2 host must be told again.
    announceParameterValuesToLv2Host();
}

void TORRIXAudioProcessor::announceParameterValuesToLv2Host()
{
    // JUCE's LV2 wrapper tells the host only the values that change, so a host
    // would otherwise show 0 for every parameter until the user moves it. A value
    // message queues a patch:Set for the next run(). Only for LV2: elsewhere the
    // same message is an edit the host would record as automation.
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

//==============================================================================
void TORRIXAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The rate is stored before the reset; runGate derives its coefficients and hold length from
    // it on every block.
    engineSampleRate = sampleRate;
    resetEngine();
    announceParameterValuesToLv2Host();
}

void TORRIXAudioProcessor::releaseResources() {}

void TORRIXAudioProcessor::resetEngine()
{
    levelHistory.fill (0.0f);
    historyIndex = 0;
    historySum = 0.0f;
    levelDb = gate::levelFloorDb;
    gainDb = 0.0f;
    // The gate starts open at 0 dB gain, with the window silent and the level at the floor.
    gateOpen = true;
    holdSamplesLeft = 0;
    attackCoeff = 0.0f;
    releaseCoeff = 0.0f;

    for (auto& slot : gainReductionDb)
        slot.store (0.0f, std::memory_order_relaxed);

    // Clearing the report makes nextTransportReport start fresh rather than carry over the
    // previous run.
    transportReport = {};
    hostReportsTransport.store (false, std::memory_order_relaxed);
    hostTransportPlaying.store (false, std::memory_order_relaxed);
}

void TORRIXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Activity is published before any gating, so even a block with no inputs refreshes the
    // timestamp.
    publishHostActivity (false);

    // A host may hand over fewer channels than the buses declare; never index past the buffer.
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    runGate (buffer, numInputs, numOutputs);
}

void TORRIXAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    publishHostActivity (true);
    // A bypassed block never reaches runGate, so activity is cleared here.
    outputActive.store (false, std::memory_order_relaxed);
    AudioProcessor::processBlockBypassed (buffer, midi);
}

void TORRIXAudioProcessor::publishHostActivity (bool bypassing)
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    // A missing play head leaves position empty, and every transport flag below then reads false.
    if (auto* head = getPlayHead())
        position = head->getPosition();

    const bool hasPosition = position.hasValue();
    // The previous report is passed in, so the result can depend on earlier blocks. Tempo or PPQ
    // in the position marks the transport as actually reported.
    transportReport = host_activity::nextTransportReport (
        transportReport, hasPosition,
        hasPosition && (position->getBpm().hasValue() || position->getPpqPosition().hasValue()),
        hasPosition && position->getIsPlaying(), hasPosition && position->getIsRecording());

    hostReportsTransport.store (transportReport.known, std::memory_order_relaxed);
    hostTransportPlaying.store (transportReport.playing, std::memory_order_relaxed);
    hostBypassing.store (bypassing, std::memory_order_relaxed);
    // isShowingLiveAudio measures the time since this stamp.
    lastBlockTimeMs.store (juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
}

bool TORRIXAudioProcessor::isShowingLiveAudio (double nowMs) const
{
    // The two flags are loaded separately, so they may come from different blocks.
    const host_activity::TransportReport transport { hostReportsTransport.load (std::memory_order_relaxed),
                                                     hostTransportPlaying.load (std::memory_order_relaxed) };
    return host_activity::showsLiveAudio (transport, hostBypassing.load (std::memory_order_relaxed),
                                          nowMs - lastBlockTimeMs.load (std::memory_order_relaxed));
}

void TORRIXAudioProcessor::runGate (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs)
{
    // With no input channels nothing is gated, and outputActive keeps its previous value.
    if (numInputs <= 0)
        return;

    const int numSamples = buffer.getNumSamples();

    // Outputs without a matching input are silenced; for example, one input with two outputs
    // clears channel 1.
    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    const float thresholdDb = thresholdValue->load (std::memory_order_relaxed);
    const float attackMs = attackValue->load (std::memory_order_relaxed);
    const float releaseMs = releaseValue->load (std::memory_order_relaxed);

    const auto sampleRate = static_cast<float> (engineSampleRate);
    // Coefficients are recomputed every block, so attack and release changes take effect at the
    // next block.
    attackCoeff = gate::smoothingCoefficient (attackMs, sampleRate);
    releaseCoeff = gate::smoothingCoefficient (releaseMs, sampleRate);

    if (numSamples > 0)
    {
        const int holdLength = gate::holdLengthSamples (engineSampleRate);
        const gate::Thresholds thresholds (thresholdDb);
        const auto channelScale = static_cast<float> (numInputs);
        auto* const* channels = buffer.getArrayOfWritePointers();

        for (int j = 0; j < numSamples; ++j)
        {
            float power = 0.0f;

            for (int c = 0; c < numInputs; ++c)
                power += channels[c][j] * channels[c][j];

            // Two or more channels are averaged, while a single channel keeps its own power. For
            // example, stereo samples 0.5 and 0.1 give (0.25 + 0.01) / 2 = 0.13.
            if (numInputs >= 2)
                power = power / channelScale;

            pushPower (power);
            // The level comes from the whole window's running sum, not from this sample alone.
            levelDb = gate::levelDbFromPowerSum (historySum);

            const float targetDb =
                gate::gateTargetDb (gateOpen, holdSamplesLeft, levelDb, thresholds, holdLength);
            // Smoothing works in dB; the result is converted to a linear factor only for the
            // multiply.
            gainDb = gate::smoothGainDb (gainDb, targetDb, attackCoeff, releaseCoeff);
            const float gain = gate::linearGain (gainDb);

            // Every input channel gets the same gain, so the stereo image is kept.
            for (int c = 0; c < numInputs; ++c)
                channels[c][j] *= gain;
        }

        // Only the last sample's value is observable from the message thread.
        for (int c = 0; c < juce::jmin (numInputs, numMeteringSlots); ++c)
            gainReductionDb[(size_t) c].store (-gainDb, std::memory_order_relaxed);
    }

    // Activity is judged only from the first channel, after gating.
    outputActive.store (rmsOf (buffer.getReadPointer (0), numSamples) > gate::activityRms,
                        std::memory_order_relaxed);
}

void TORRIXAudioProcessor::pushPower (float power)
{
    // A non-finite sample would poison the running sum until the next prepare;
    // it enters the window as silence instead.
    if (! std::isfinite (power))
        power = 0.0f;

    // The order matters: first subtract the oldest power, then overwrite it, then add the new
    // power. For example, with a sum of 1.0, an old slot of 0.2 and a new power of 0.5, the sum
    // goes to 0.8 and then 1.3.
    historySum = historySum - levelHistory[(size_t) historyIndex];
    levelHistory[(size_t) historyIndex] = power;
    historySum = power + historySum;
    // The index wraps at windowLength, so the window always holds the most recent windowLength
    // powers.
    historyIndex = (historyIndex + 1) % gate::windowLength;

    // Once per window, drop the rounding residue the running sum has collected:
    // otherwise silence after loud material reads tens of dB above the floor.
    if (historyIndex == 0)
        recomputeHistorySum();
}

void TORRIXAudioProcessor::recomputeHistorySum()
{
    // The sum is taken in double, so the fresh total carries far less rounding than the float
    // running sum it replaces.
    double sum = 0.0;

    for (const float power : levelHistory)
        sum += power;

    historySum = static_cast<float> (sum);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TORRIXAudioProcessor(); }

// TORRIX.lv2 through lilv, checked against the processor the VST3 and the
// Standalone run, on the same input.
#include "dsp/ThresholdSearch.h"
#include "lv2/Lv2Ports.h"
#include "Lv2TestHost.h"
#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using testing_helpers::burstsOverNoiseFloor;

constexpr double sampleRate = 48000.0;

// Every call loads a fresh instance, with the full feature set unless told otherwise.
std::unique_ptr<Lv2TestHost> loadPlugin (Lv2TestHost::Features features = Lv2TestHost::Features::full)
{
    return std::make_unique<Lv2TestHost> (TORRIX_LV2_SEARCH_PATH, TORRIX_LV2_URI, sampleRate, features);
}

struct Settings
{
    float threshold, attack, release;
};

/** The hosted plug-in's output for the whole buffer, run in blocks of blockLength. */
juce::AudioBuffer<float> hostedOutput (Lv2TestHost& host, const juce::AudioBuffer<float>& input,
                                       int blockLength, bool inPlace = false)
{
    // The output starts as a copy of the input, so the in-place mode processes the copied samples
    // where they already lie.
    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < input.getNumSamples(); start += blockLength)
    {
        // The last block may be shorter. For example, 60000 samples in blocks of 4096 give 14 full
        // blocks and a final block of 2656.
        const auto length = static_cast<uint32_t> (std::min (blockLength, input.getNumSamples() - start));
        std::array<float*, 2> out { output.getWritePointer (0, start), output.getWritePointer (1, start) };
        // In place, the input pointers are the output pointers, so the plug-in reads and writes
        // the same memory.
        const std::array<const float*, 2> in { inPlace ? out[0] : input.getReadPointer (0, start),
                                               inPlace ? out[1] : input.getReadPointer (1, start) };
        host.run (in, out, length);
    }
    return output;
}

juce::AudioBuffer<float> processorOutput (TORRIXAudioProcessor& processor,
                                          const juce::AudioBuffer<float>& input, int blockLength)
{
    juce::AudioBuffer<float> output (input);
    testing_helpers::processInBlocks (processor, output, blockLength);
    return output;
}

// Values pass through convertTo0to1 and setValueNotifyingHost, the same normalised path a host
// takes, so the processor does its own clamping and rounding.
void setProcessor (TORRIXAudioProcessor& processor, const Settings& settings)
{
    const std::pair<const char*, float> values[] = { { "threshold", settings.threshold },
                                                     { "attack", settings.attack },
                                                     { "release", settings.release } };
    for (const auto& [id, value] : values)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

/** Sample for sample the same, NaN matching NaN. */
int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int differences = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto x = a.getSample (c, i), y = b.getSample (c, i);
            // NaN never equals itself, so two NaN samples are counted as matching only through the
            // explicit isnan check.
            differences += (x != y && ! (std::isnan (x) && std::isnan (y))) ? 1 : 0;
        }
    return differences;
}

TEST (Lv2Plugin, InstantiatesWhateverOptionsTheHostOffers)
{
    using F = Lv2TestHost::Features;
    // Each feature set must still load and must let at least some of the bursts through (peak
    // above 0.1).
    for (const auto features :
         { F::none, F::uridMapOnly, F::optionsWithoutBlockSize, F::blockSizeAs8ByteInt, F::full })
    {
        auto host = loadPlugin (features);
        ASSERT_TRUE (host->isLoaded()) << "features " << static_cast<int> (features);
        host->connectControlPorts (true);
        const auto input = burstsOverNoiseFloor (4096, sampleRate);
        const auto output = hostedOutput (*host, input, 512);
        EXPECT_GT (output.getMagnitude (0, 0, 4096), 0.1f);
    }
}

TEST (Lv2Plugin, GatesExactlyLikeTheProcessorAtEverySettingAndBlockSize)
{
    const auto input = burstsOverNoiseFloor (60000, sampleRate, 3);
    const Settings settings[] = {
        { -68.0f, 26.0f, 200.0f }, // the defaults
        { -40.0f, 1.0f, 20.0f },     { -50.0f, 0.1f, 5.0f },
        { -40.04f, 2.26f, 123.45f }, // off the grid: rounded to it, as the processor rounds
        { -95.0f, 80.0f, 900.0f },   // out of range: clamped
    };

    // Every setting and block length gets a fresh host and a fresh reference, so no gate state
    // carries over: 5 settings times 4 lengths give 20 runs.
    for (const auto& setting : settings)
        for (const int blockLength : { 1, 32, 256, 4096 })
        {
            auto host = loadPlugin();
            ASSERT_TRUE (host->isLoaded());
            host->connectControlPorts (true);
            host->set ("threshold", setting.threshold);
            host->set ("attack", setting.attack);
            host->set ("release", setting.release);

            TORRIXAudioProcessor reference;
            reference.prepareToPlay (sampleRate, blockLength);
            setProcessor (reference, setting);

            const auto hosted = hostedOutput (*host, input, blockLength);
            EXPECT_EQ (countDifferences (hosted, processorOutput (reference, input, blockLength)), 0)
                << "threshold " << setting.threshold << ", blocks of " << blockLength;
            // After the same audio, the gain_reduction output port must equal channel 0's gain
            // reduction in the reference.
            EXPECT_FLOAT_EQ (host->report ("gain_reduction"), reference.gainReductionDb[0].load());
        }
}

TEST (Lv2Plugin, WithOnlyItsAudioConnectedGatesAtTheDefaults)
{
    // PipeWire's filter-chain leaves the ports it has no use for unconnected.
    auto host = loadPlugin (Lv2TestHost::Features::uridMapOnly);
    ASSERT_TRUE (host->isLoaded());
    // With false, the control ports stay unconnected, so the output must match a reference left at
    // its defaults.
    host->connectControlPorts (false);
    TORRIXAudioProcessor reference;
    reference.prepareToPlay (sampleRate, 256);

    const auto input = burstsOverNoiseFloor (30000, sampleRate, 5);
    EXPECT_EQ (countDifferences (hostedOutput (*host, input, 256), processorOutput (reference, input, 256)),
               0);
}

TEST (Lv2Plugin, GatesInPlaceAndSurvivesNonFiniteAndEmptyBlocks)
{
    auto input = burstsOverNoiseFloor (20000, sampleRate, 9);
    input.setSample (0, 5000, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 9000, std::numeric_limits<float>::infinity());

    auto host = loadPlugin();
    ASSERT_TRUE (host->isLoaded());
    host->connectControlPorts (true);
    host->set ("threshold", -45.0f);
    std::array<float*, 2> none { nullptr, nullptr };
    // A zero-length block with null buffers runs first. The output must still match a reference
    // that never saw that block.
    host->run ({ nullptr, nullptr }, none, 0);

    TORRIXAudioProcessor reference;
    reference.prepareToPlay (sampleRate, 333);
    // Attack 26 and release 200 are the plug-in's defaults, so only the threshold differs from a
    // fresh instance.
    setProcessor (reference, { -45.0f, 26.0f, 200.0f });

    EXPECT_EQ (
        countDifferences (hostedOutput (*host, input, 333, true), processorOutput (reference, input, 333)),
        0);
}

TEST (Lv2Plugin, ASavedSessionRestoresTheSameSettings)
{
    auto first = loadPlugin();
    ASSERT_TRUE (first->isLoaded());
    first->connectControlPorts (true);
    first->set ("threshold", -33.3f);
    first->set ("attack", 4.4f);
    first->set ("release", 321.0f);
    const auto saved = first->saveState();

    auto second = loadPlugin();
    ASSERT_TRUE (second->isLoaded());
    second->connectControlPorts (true);
    // The saved state is streamed into the failure message so that a rejected state can be
    // inspected.
    ASSERT_TRUE (second->restoreState (saved)) << saved;
    for (const auto* symbol : { "threshold", "attack", "release" })
        EXPECT_EQ (second->report (symbol), first->report (symbol)) << symbol;

    TORRIXAudioProcessor reference;
    reference.prepareToPlay (sampleRate, 256);
    setProcessor (reference, { -33.3f, 4.4f, 321.0f });
    const auto input = burstsOverNoiseFloor (24000, sampleRate, 4);
    EXPECT_EQ (countDifferences (hostedOutput (*second, input, 256), processorOutput (reference, input, 256)),
               0);
}

TEST (Lv2Plugin, ReportsWhatItLearnsOfTheNoiseFloor)
{
    auto host = loadPlugin();
    ASSERT_TRUE (host->isLoaded());
    host->connectControlPorts (true);
    TORRIXAudioProcessor reference;
    reference.prepareToPlay (sampleRate, 256);

    // 4800 samples is 0.1 s at 48 kHz, which the learner reports as too short.
    const auto shortInput = burstsOverNoiseFloor (4800, sampleRate, 2);
    hostedOutput (*host, shortInput, 256);
    EXPECT_EQ (host->report ("learner_state"),
               lv2_ports::learnerStateFor (NoiseFloorAnalysis::Verdict::tooShort));

    // Twelve seconds is 576000 samples, long enough for the learner to reach a suggestion.
    const auto input = burstsOverNoiseFloor (static_cast<int> (sampleRate * 12), sampleRate, 2, 1.0);
    hostedOutput (*host, input, 256);
    processorOutput (reference, input, 256);
    const auto suggestion = reference.suggestThreshold();
    ASSERT_EQ (suggestion.verdict, NoiseFloorAnalysis::Verdict::suggested);
    EXPECT_EQ (host->report ("learner_state"), lv2_ports::learnerStateFor (suggestion.verdict));
    // The plug-in begins a suggestion once a second: its last saw the audio up to a
    // second before the end, the reference's all of it. One threshold step apart at most.
    EXPECT_NEAR (host->report ("learnt_threshold"), suggestion.thresholdDb,
                 ThresholdSearch::candidateStepDb + 0.01f);

    // Twelve seconds of digital silence after the bursts must switch the learner's verdict to
    // silent.
    juce::AudioBuffer<float> silence (2, static_cast<int> (sampleRate * 12));
    silence.clear();
    hostedOutput (*host, silence, 256);
    EXPECT_EQ (host->report ("learner_state"),
               lv2_ports::learnerStateFor (NoiseFloorAnalysis::Verdict::silent));
}

TEST (Lv2Plugin, ReportsTheHostTransportAndEachBlock)
{
    auto host = loadPlugin();
    ASSERT_TRUE (host->isLoaded());
    host->connectControlPorts (true);
    const auto input = burstsOverNoiseFloor (256, sampleRate);
    // The port reports a float, which is cast back to the Transport enum to compare.
    const auto transport = [&] { return static_cast<lv2_ports::Transport> (host->report ("transport")); };

    hostedOutput (*host, input, 256);
    EXPECT_EQ (transport(), lv2_ports::Transport::none);
    const auto blocks = host->report ("blocks_run");

    host->sendTransportPosition (1.0f, true);
    hostedOutput (*host, input, 256);
    EXPECT_EQ (transport(), lv2_ports::Transport::playing);
    // Each 256-sample call is a single block, so blocks_run should rise by exactly one.
    EXPECT_EQ (host->report ("blocks_run"), blocks + 1.0f);

    hostedOutput (*host, input, 256); // no position: nothing changed
    EXPECT_EQ (transport(), lv2_ports::Transport::playing);

    host->sendTransportPosition (0.0f, false);
    hostedOutput (*host, input, 256);
    EXPECT_EQ (transport(), lv2_ports::Transport::stopped);
    // output_active reads 1 after the block run with the transport stopped.
    EXPECT_EQ (host->report ("output_active"), 1.0f);
}
} // namespace

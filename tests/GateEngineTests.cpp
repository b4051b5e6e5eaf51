/*
 * Exercises the gate through the plugin processor. A fixture prepares one processor at 44.1 kHz
 * with 512-sample blocks and feeds it buffers, either through processBlock or through
 * ProcessorTestAccess::runGate with chosen input and output channel counts. Internal state is read
 * back through the same access class: gate flag, hold count, smoothed gain, window level and
 * coefficients. The tests fix the expected numbers for release and attack, window averaging, the
 * 100 ms hold, channel averaging and metering slots, block-size independence, non-finite and huge
 * samples, and what prepareToPlay resets.
 */
#include "plugin/PluginProcessor.h"
#include "ProcessorTestAccess.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace testing_helpers;
using Access = ProcessorTestAccess;

// gtest builds a new fixture for each test, so every test starts from a freshly prepared
// processor.
struct GateEngine : ::testing::Test
{
    GateEngine() { processor.prepareToPlay (44100.0, 512); }

    void process (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }

    void processConstant (int numSamples, float value)
    {
        auto buffer = constantBuffer (2, numSamples, value);
        process (buffer);
    }

    TORRIXAudioProcessor processor;
    juce::MidiBuffer midi;
};

TEST_F (GateEngine, SilenceClosesAtTheFirstSampleAndFadesAtTheReleaseSpeed)
{
    processConstant (1, 0.0f);

    // 0.9998866 is the 200 ms release at 44.1 kHz. One silent sample moves the gain from 0 dB
    // toward -48 dB by (1 - k) × 48 ≈ 0.0054 dB, which the meter reports as a positive reduction.
    const float k = Access::releaseCoeff (processor);
    EXPECT_NEAR (k, 0.9998866f, 1.0e-7f);
    EXPECT_FALSE (Access::gateOpen (processor));
    EXPECT_FLOAT_EQ (Access::gainDb (processor), (1.0f - k) * -48.0f);
    EXPECT_FLOAT_EQ (meteredReduction (processor), 48.0f * (1.0f - k));

    // Ten release time constants; single-precision smoothing settles within about 0.04 dB.
    processConstant (88200, 0.0f);
    EXPECT_NEAR (meteredReduction (processor), 48.0f, 0.05f);
    EXPECT_FALSE (processor.outputActive.load());
}

TEST_F (GateEngine, LevelIsAlwaysAveragedOverTheWholeWindow)
{
    // The window is 512 samples and unfilled slots count as zero. Half a window of 0.1 therefore
    // reads -20 - 3.01 dB, and a second half fills the window and gives -20 dB.
    processConstant (256, 0.1f);
    EXPECT_NEAR (Access::levelDb (processor), -23.0103f, 1.0e-3f);

    processConstant (256, 0.1f);
    EXPECT_NEAR (Access::levelDb (processor), -20.0f, 1.0e-3f);
}

TEST_F (GateEngine, LoudInputPassesAtUnityGain)
{
    auto buffer = constantBuffer (2, 4096, 0.25f);
    process (buffer);

    EXPECT_TRUE (Access::gateOpen (processor));
    EXPECT_FLOAT_EQ (buffer.getSample (0, 4095), 0.25f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 4095), 0.25f);
    EXPECT_FLOAT_EQ (meteredReduction (processor), 0.0f);
    EXPECT_TRUE (processor.outputActive.load());
}

TEST_F (GateEngine, ReopeningArmsTheHoldAndClimbsAtTheAttackSpeed)
{
    processConstant (8192, 0.0f); // closed and near -48 dB
    ASSERT_FALSE (Access::gateOpen (processor));

    // One loud sample lifts the window's level above -68 dB at once.
    processConstant (1, 0.5f);
    EXPECT_TRUE (Access::gateOpen (processor));
    // The window now reads 10·log10(0.25/512) ≈ -33 dB, and the hold is armed with 4410 samples,
    // 100 ms at 44.1 kHz.
    EXPECT_EQ (Access::holdSamplesLeft (processor), 4410);

    const float before = Access::gainDb (processor);
    processConstant (1, 0.0f);
    const float k = Access::attackCoeff (processor);
    // 0.9991282 is the 26 ms attack. With a 0 dB target, the smoothed gain simply scales by k.
    EXPECT_NEAR (k, 0.9991282f, 1.0e-7f);
    EXPECT_FLOAT_EQ (Access::gainDb (processor), before * k); // target 0 dB during the hold
    EXPECT_EQ (Access::holdSamplesLeft (processor), 4409);

    // These samples run the hold down to zero while the gate stays open. Only the next silent
    // sample finds the hold empty and closes.
    processConstant (4409, 0.0f);
    EXPECT_TRUE (Access::gateOpen (processor));
    processConstant (1, 0.0f);
    EXPECT_FALSE (Access::gateOpen (processor)); // silence: the hold has run out
}

TEST_F (GateEngine, OneInputChannelIsNotAveragedAndMetersOnlyItsSlot)
{
    auto buffer = constantBuffer (1, 512, 0.1f);
    // A single channel's power of 0.01 is used as it is, with no division by a channel count,
    // giving -20 dB.
    Access::runGate (processor, buffer, 1, 1);
    EXPECT_NEAR (Access::levelDb (processor), -20.0f, 1.0e-3f);

    processor.prepareToPlay (44100.0, 512);
    auto silence = constantBuffer (1, 512, 0.0f);
    Access::runGate (processor, silence, 1, 1);
    // Silence on the one input puts reduction in slot 0 only; slot 1 has no channel and reads
    // zero.
    EXPECT_GT (meteredReduction (processor, 0), 0.0f);
    EXPECT_EQ (meteredReduction (processor, 1), 0.0f);
}

TEST_F (GateEngine, NineInputChannelsAreAllGatedAndAveraged)
{
    // Only the last channel carries signal: 0.09 / 9 channels is a power of 0.01, -20 dB.
    auto buffer = makeBuffer (9, 512, [] (int channel, int) { return channel == 8 ? 0.3f : 0.0f; });
    Access::runGate (processor, buffer, 9, 9);
    EXPECT_NEAR (Access::levelDb (processor), -20.0f, 1.0e-3f);

    processor.prepareToPlay (44100.0, 512);
    // The last channel must come out reduced and equal to the first, so one gain is applied across
    // all nine.
    auto gated = constantBuffer (9, 2048, 0.001f);
    Access::runGate (processor, gated, 9, 9);

    EXPECT_LT (gated.getSample (8, 2047), 0.001f);
    EXPECT_EQ (gated.getSample (8, 2047), gated.getSample (0, 2047));

    // Every metering slot carries the same value, the negated shared gain.
    for (int slot = 0; slot < TORRIXAudioProcessor::numMeteringSlots; ++slot)
        EXPECT_EQ (meteredReduction (processor, slot), -Access::gainDb (processor)) << slot;
}

TEST_F (GateEngine, ExtraOutputChannelsComeOutSilent)
{
    auto buffer = constantBuffer (4, 64, 0.7f);
    // With two inputs and four outputs, channels 2 and 3 must be cleared while channel 0 still
    // carries the gated signal.
    Access::runGate (processor, buffer, 2, 4);

    EXPECT_EQ (buffer.getMagnitude (2, 0, 64), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (3, 0, 64), 0.0f);
    EXPECT_GT (buffer.getMagnitude (0, 0, 64), 0.0f);
}

TEST_F (GateEngine, NoInputChannelsLeavesEverythingAsItWas)
{
    processConstant (512, 0.5f);
    const auto before = Access::state (processor);

    auto buffer = constantBuffer (2, 64, 0.7f);
    // With zero input channels nothing is processed: samples, activity flag and engine state all
    // stay as they were.
    Access::runGate (processor, buffer, 0, 2);

    EXPECT_EQ (buffer.getSample (1, 10), 0.7f);
    EXPECT_TRUE (processor.outputActive.load());
    EXPECT_TRUE (Access::state (processor) == before);
}

TEST_F (GateEngine, EmptyBlockOnlyClearsTheActivityFlag)
{
    processConstant (512, 0.5f);
    ASSERT_TRUE (processor.outputActive.load());
    const auto before = Access::state (processor);

    juce::AudioBuffer<float> empty (2, 0);
    // Unlike zero input channels, an empty block does clear the activity flag, though it still
    // leaves engine state alone.
    process (empty);

    EXPECT_FALSE (processor.outputActive.load());
    EXPECT_TRUE (Access::state (processor) == before);
}

TEST_F (GateEngine, BlockSizeChangesNoOutputSampleAndNoState)
{
    const auto input = burstsOverNoiseFloor (30000, 44100.0);
    juce::AudioBuffer<float> reference;
    ProcessorTestAccess::EngineState referenceState {};

    // The first block size produces the reference output and state, and each later size must match
    // them byte for byte.
    for (const int blockSize : { 1, 64, 4096, 30000 })
    {
        TORRIXAudioProcessor p;
        p.prepareToPlay (44100.0, blockSize);
        // Fast settings make the gate switch many times within 30000 samples, so block boundaries
        // fall inside transitions.
        setParameter (p, params::threshold.id, -40.0f);
        setParameter (p, params::attack.id, 1.0f);
        setParameter (p, params::release.id, 20.0f);

        juce::AudioBuffer<float> output (input);
        processInBlocks (p, output, blockSize);

        if (reference.getNumSamples() == 0)
        {
            reference = output;
            referenceState = Access::state (p);
            continue;
        }

        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (output.getReadPointer (c), reference.getReadPointer (c),
                                    sizeof (float) * (size_t) output.getNumSamples()),
                       0)
                << "block size " << blockSize;

        EXPECT_TRUE (Access::state (p) == referenceState) << "block size " << blockSize;
    }

    // The signal must have worked the gate both ways for this to mean anything.
    float smallest = 1.0f, largest = 0.0f;
    for (int i = 0; i < reference.getNumSamples(); ++i)
    {
        // Near-silent input gives no meaningful ratio, so it gets a neutral 0.5 that moves neither
        // extreme.
        const float ratio = std::abs (input.getSample (0, i)) > 1.0e-4f
                                ? std::abs (reference.getSample (0, i) / input.getSample (0, i))
                                : 0.5f;
        smallest = std::min (smallest, ratio);
        largest = std::max (largest, ratio);
    }
    EXPECT_LT (smallest, 0.01f);
    EXPECT_GT (largest, 0.99f);
}

// After loud material the running sum keeps rounding residue; silence must
// still read as silence so the gate can close.
TEST_F (GateEngine, SilenceAfterLoudMaterialClosesTheGate)
{
    juce::Random random (7);
    auto loud = makeBuffer (2, 6000, [&] (int, int) { return 0.95f * (random.nextFloat() * 2.0f - 1.0f); });
    process (loud);
    ASSERT_FLOAT_EQ (meteredReduction (processor), 0.0f);

    processConstant (1024, 0.0f);
    // 1024 silent samples are two full windows, and the level must reach the floor exactly.
    EXPECT_FLOAT_EQ (Access::levelDb (processor), -100.0f);

    processConstant (88200, 0.0f);
    EXPECT_FALSE (Access::gateOpen (processor));
    EXPECT_NEAR (meteredReduction (processor), 48.0f, 0.05f);
}

TEST_F (GateEngine, NonFiniteSamplesDoNotDisableTheGate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Sample 10 is NaN on channel 0 only; sample 20 is infinite on both channels.
    auto bad = makeBuffer (2, 64, [&] (int channel, int i) {
        if (i == 10)
            return channel == 0 ? nan : 0.1f;
        return i == 20 ? inf : 0.1f;
    });
    process (bad);

    // Afterwards, silence must still close the gate fully and loud input must reopen it with a
    // finite output.
    processConstant (88200, 0.0f);
    EXPECT_FALSE (Access::gateOpen (processor));
    EXPECT_NEAR (meteredReduction (processor), 48.0f, 0.05f);

    auto loud = constantBuffer (2, 22050, 0.3f);
    process (loud);
    EXPECT_TRUE (Access::gateOpen (processor));
    EXPECT_NEAR (meteredReduction (processor), 0.0f, 0.01f);
    EXPECT_TRUE (std::isfinite (loud.getSample (0, 22049)));

    processConstant (88200, 0.0f);
    EXPECT_FALSE (Access::gateOpen (processor));
    EXPECT_NEAR (meteredReduction (processor), 48.0f, 0.05f);
}

TEST_F (GateEngine, EnormousFiniteSamplesReadAsLoudNotAsSilence)
{
    // Their powers overflow a float: the detector saturates instead of reading silence.
    for (const float huge : { 1.0e20f, 1.0e24f, -3.0e38f })
    {
        processor.prepareToPlay (44100.0, 512);
        processConstant (88200, 0.0f);
        ASSERT_FALSE (Access::gateOpen (processor)) << huge;

        processConstant (4096, huge);
        EXPECT_TRUE (Access::gateOpen (processor)) << huge;
        // Squares such as 1e20² = 1e40 exceed the float range, yet the level must come out above
        // 300 dB and still finite.
        EXPECT_GT (Access::levelDb (processor), 300.0f) << huge;
        EXPECT_TRUE (std::isfinite (Access::levelDb (processor))) << huge;
    }
}

TEST_F (GateEngine, PrepareResetsTheEngineAndTakesTheNewRate)
{
    processConstant (2048, 0.0f);
    // Preparing again at 96 kHz after two thousand silent samples must restore the open, 0 dB,
    // -100 dB starting state.
    processor.prepareToPlay (96000.0, 128);

    EXPECT_EQ (Access::sampleRate (processor), 96000.0);
    EXPECT_TRUE (Access::gateOpen (processor));
    EXPECT_EQ (Access::gainDb (processor), 0.0f);
    EXPECT_EQ (Access::levelDb (processor), -100.0f);
    EXPECT_EQ (meteredReduction (processor), 0.0f);

    // One sample is processed before the release coefficient is compared with the 200 ms value at
    // the new rate.
    processConstant (1, 0.0f);
    EXPECT_NEAR (Access::releaseCoeff (processor), gate::smoothingCoefficient (200.0f, 96000.0f), 1.0e-9f);
}
} // namespace

// Ten minutes of audio at each common sample rate, in random block sizes, with
// random automation and signals from silence to full-scale noise, and a few
// non-finite samples: the gate must stay finite and within its gain range.
// Prints the realtime factor.
#include "../TestHelpers.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using testing_helpers::setParameter;

// At 192000 Hz, 600 s comes to 115,200,000 samples for each rate.
constexpr double soakSeconds = 600.0;
// This is the buffer capacity, the block size given to prepareToPlay, and the largest block length
// the loop draws.
constexpr int largestBlock = 4096;
// -48 dB is 10^(-2.4), about 0.00398, the lowest ratio of output to input that the soak accepts.
const float closedGain = std::pow (10.0f, -48.0f / 20.0f);

/** An endless test signal: sections of silence, quiet noise, full-scale noise
    and sine bursts, each a random length, with the odd NaN or infinity. */
class SoakSignal
{
public:
    // With a fixed seed, the same sequence of sections comes out on every run.
    SoakSignal (double rate, juce::int64 seed)
        : sampleRate (rate)
        , random (seed)
    {}

    // Section state and the sine phase carry over between calls, so successive calls continue one
    // stream. block needs at least two channels and numSamples samples.
    void fill (juce::AudioBuffer<float>& block, int numSamples, bool allowNonFinite)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // samplesLeftInSection starts at 0, so the very first sample starts a section.
            if (--samplesLeftInSection <= 0)
                startSection();

            float left = 0.0f, right = 0.0f;
            switch (section)
            {
            case 0:
                break;
            // Each channel gets its own uniform noise in [-amplitude, amplitude).
            case 1:
            case 2:
                left = amplitude * (random.nextFloat() * 2.0f - 1.0f);
                right = amplitude * (random.nextFloat() * 2.0f - 1.0f);
                break;
            default:
            {
                // phase counts seconds spent in sine sections. Bursts of 440 Hz fill the first 50
                // ms of every 100 ms and resume where the last sine section stopped.
                const bool on = std::fmod (phase, 0.1) < 0.05;
                left = right = on ? amplitude * static_cast<float> (std::sin (
                                                    juce::MathConstants<double>::twoPi * 440.0 * phase))
                                  : 0.0f;
                phase += 1.0 / sampleRate;
            }
            }

            block.setSample (0, i, left);
            block.setSample (1, i, right);
        }

        // About one call in 3000, when allowed, puts one NaN or infinity at a random channel and
        // position. All other samples stay finite.
        if (allowNonFinite && numSamples > 0 && random.nextInt (3000) == 0)
        {
            const float bad[] = { std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity() };
            block.setSample (random.nextInt (2), random.nextInt (numSamples), bad[random.nextInt (3)]);
        }
    }

private:
    void startSection()
    {
        section = random.nextInt (4);
        // A section lasts from 0.2 s to just under 2.7 s, which is 9600 to 129599 samples at 48000
        // Hz.
        samplesLeftInSection = static_cast<int> (sampleRate * (0.2 + 2.5 * random.nextDouble()));
        amplitude = section == 1 ? 0.0003f : (section == 2 ? 1.0f : 0.001f + 0.999f * random.nextFloat());
    }

    double sampleRate;
    juce::Random random;
    int section = 0;
    int samplesLeftInSection = 0;
    float amplitude = 0.0f;
    double phase = 0.0;
};

void automateRandomly (TORRIXAudioProcessor& processor, juce::Random& random)
{
    // Only draws 0, 1 and 2 change a parameter, so roughly 3 blocks in 8 carry automation.
    switch (random.nextInt (8))
    {
    case 0:
        setParameter (processor, params::threshold.id, -80.0f + 70.0f * random.nextFloat());
        break;
    case 1:
        setParameter (processor, params::attack.id, 0.1f + 49.9f * random.nextFloat());
        break;
    case 2:
        setParameter (processor, params::release.id, 5.0f + 495.0f * random.nextFloat());
        break;
    default:
        break;
    }
}

class Soak : public ::testing::TestWithParam<double>
{};

TEST_P (Soak, TenMinutesOfRandomBlocksAndAutomationStayInRange)
{
    const double rate = GetParam();
    TORRIXAudioProcessor processor;
    processor.prepareToPlay (rate, largestBlock);
    juce::MidiBuffer midi;
    // Block lengths and automation are seeded by the rate, so they differ between rates but repeat
    // from run to run. The signal uses seed 17 at every rate.
    juce::Random random (static_cast<juce::int64> (rate));
    SoakSignal signal (rate, 17);

    juce::AudioBuffer<float> input (2, largestBlock), block (2, largestBlock);
    const auto total = static_cast<juce::int64> (soakSeconds * rate);
    double processingSeconds = 0.0;
    juce::int64 badOutputs = 0, outOfRangeGains = 0, blocks = 0;

    for (juce::int64 done = 0; done < total;)
    {
        // nextInt(4097) yields 0 to 4096, so empty blocks occur too. The last block is cut to what
        // remains.
        const int length =
            static_cast<int> (std::min<juce::int64> (random.nextInt (largestBlock + 1), total - done));
        signal.fill (input, length, true);
        automateRandomly (processor, random);

        // view shares block's storage but reports exactly length samples. input stays unprocessed
        // for the comparison below.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, length);
        for (int c = 0; c < 2; ++c)
            view.copyFrom (c, 0, input, c, 0, length);

        const auto start = juce::Time::getHighResolutionTicks();
        processor.processBlock (view, midi);
        processingSeconds +=
            juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
            {
                const float in = input.getSample (c, i), out = view.getSample (c, i);
                // Samples whose input was not finite are skipped. Any other non-finite output
                // counts as bad.
                if (! std::isfinite (in))
                    continue;
                if (! std::isfinite (out))
                    ++badOutputs;
                // 0 dB at most, -48 dB at least.
                else if (std::abs (out) > std::abs (in) * 1.000001f ||
                         std::abs (out) < std::abs (in) * closedGain * 0.9999f)
                    ++outOfRangeGains;
            }

        // The reported reduction must stay within 0 to 48 dB, with a small rounding margin, after
        // every block.
        const float reduction = processor.gainReductionDb[0].load();
        if (reduction < -1.0e-4f || reduction > 48.0001f)
            ++outOfRangeGains;

        done += length;
        ++blocks;
    }

    EXPECT_EQ (badOutputs, 0) << rate << " Hz";
    EXPECT_EQ (outOfRangeGains, 0) << rate << " Hz";
    // The realtime factor is audio time divided by processing time: 600 s processed in 2 s prints
    // 300x.
    std::cout << "[ soak ] " << rate << " Hz: " << soakSeconds << " s of audio in " << blocks
              << " blocks, processed in " << processingSeconds << " s ("
              << juce::roundToInt (soakSeconds / processingSeconds) << "x realtime)" << std::endl;
}

TEST_P (Soak, BlocksOfOneAndOf4096GiveIdenticalOutput)
{
    const double rate = GetParam();
    // Twenty seconds of one stream is processed twice, by fresh processors with the same settings,
    // in blocks of 1 and of 4096.
    const int length = static_cast<int> (20.0 * rate);
    juce::AudioBuffer<float> stream (2, length);
    SoakSignal signal (rate, 5);
    // No non-finite samples are allowed here, so the comparison is between ordinary outputs.
    signal.fill (stream, length, false);

    juce::AudioBuffer<float> outputs[2];
    const int blockSizes[] = { 1, largestBlock };

    for (int k = 0; k < 2; ++k)
    {
        TORRIXAudioProcessor processor;
        setParameter (processor, params::threshold.id, -45.0f);
        setParameter (processor, params::attack.id, 3.0f);
        setParameter (processor, params::release.id, 40.0f);
        processor.prepareToPlay (rate, blockSizes[k]);
        outputs[k] = stream;
        testing_helpers::processInBlocks (processor, outputs[k], blockSizes[k]);
    }

    // memcmp demands bit-identical floats, which is stricter than equality within a tolerance.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (outputs[0].getReadPointer (c), outputs[1].getReadPointer (c),
                                sizeof (float) * (size_t) length),
                   0)
            << rate << " Hz, channel " << c;
}

INSTANTIATE_TEST_SUITE_P (Rates, Soak, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const auto& rate) {
                              // The test names take the form "44100Hz".
                              return std::to_string (static_cast<int> (rate.param)) + "Hz";
                          });
} // namespace

/*
 * Holds GateEngine to ReferenceGateEngine. Both are prepared at the same rate, fed identical
 * copies of each signal with identical settings, and compared on internal state bit for bit and on
 * per-sample gain within 0.001 dB. The signals are rebuilt per rate from factories and cover
 * bursts over a floor, a deep fade, a level hovering within ±0.05 dB of -70 dB, and non-finite,
 * huge and denormal samples. Runs go sample by sample, in assorted block sizes with still or
 * automated settings, and over 1, 3 and 9 channels. Further tests check that measure() feeds an
 * analysis as process() does without writing to its input, and how output activity is reported.
 */
#include "dsp/NoiseFloorAnalysis.h"
#include "ReferenceGateEngine.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
using testing_helpers::makeBuffer;

// Pairs a label for failure messages with a factory, so each signal can be rebuilt at every rate
// under test.
struct Signal
{
    const char* name;
    std::function<juce::AudioBuffer<float> (double rate)> make;
};

float decibelsToGain (float db) { return std::pow (10.0f, db / 20.0f); }

/** Uniform noise whose RMS follows levelDb (t in seconds). */
juce::AudioBuffer<float> noiseAt (double rate, double seconds, const std::function<float (double)>& levelDb)
{
    // A fresh fixed seed on each call gives the same noise every time. Uniform values in [-1, 1)
    // have an RMS of 1/√3, so the √3 factor makes the RMS equal the requested level.
    juce::Random random (3);
    return makeBuffer (2, static_cast<int> (rate * seconds), [&] (int, int i) {
        const float amplitude = decibelsToGain (levelDb (i / rate)) * std::sqrt (3.0f);
        return amplitude * (random.nextFloat() * 2.0f - 1.0f);
    });
}

const std::vector<Signal>& signals()
{
    // Built on first use and shared by all tests; each factory call still builds fresh audio.
    static const std::vector<Signal> list = {
        { "bursts over a quiet floor",
          [] (double rate) {
              return testing_helpers::burstsOverNoiseFloor (static_cast<int> (rate), rate);
          } },
        { "a slow fade through the threshold and back",
          [] (double rate) {
              // -30 dB at the start, about -100 dB near t = 0.5 s where the sine peaks, and close
              // to -30 dB again at 1 s.
              return noiseAt (rate, 1.0, [] (double t) {
                  return static_cast<float> (-30.0 - 70.0 * std::sin (t * 3.14));
              });
          } },
        { "hovering on the close point",
          [] (double rate) {
              return noiseAt (rate, 1.0, [] (double t) {
                  // Swings only ±0.05 dB around -70 dB, so both engines must resolve the same
                  // near-equal comparisons.
                  return static_cast<float> (-70.0 + 0.05 * std::sin (t * 40.0));
              });
          } },
        { "non-finite, huge and denormal samples",
          [] (double rate) {
              auto audio = testing_helpers::burstsOverNoiseFloor (static_cast<int> (rate / 2), rate);
              const float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         1.0e30f,
                                         -1.0e20f,
                                         1.0e-40f,
                                         0.0f };
              // Every 997th sample is replaced, with k alternating the channel and cycling the six
              // values. Because six is even, channel 0 only gets NaN, 1e30 and the denormal, and
              // channel 1 gets infinity, -1e20 and zero.
              for (int i = 0, k = 0; i < audio.getNumSamples(); i += 997, ++k)
                  audio.setSample (k % 2, i, specials[k % 6]);
              return audio;
          } },
    };
    return list;
}

void expectSameState (const GateEngine& fast, const ReferenceGateEngine& reference, const std::string& where)
{
    const auto& state = fast.getState();
    ASSERT_EQ (state.gateOpen, reference.gateOpen) << where;
    ASSERT_EQ (state.holdSamplesLeft, reference.holdSamplesLeft) << where;
    ASSERT_EQ (state.historyIndex, reference.historyIndex) << where;
    // Floats are compared by their bytes, so they must match exactly, including NaN bit patterns
    // and the sign of zero, not merely compare equal.
    ASSERT_EQ (std::memcmp (&state.historySum, &reference.historySum, sizeof (float)), 0) << where;
    ASSERT_EQ (std::memcmp (&state.gainDb, &reference.gainDb, sizeof (float)), 0)
        << where << ": " << state.gainDb << " against " << reference.gainDb;
}

/** Where the input is a usable number, the two outputs' gains agree within 0.001 dB. */
void expectSameGains (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& fast,
                      const juce::AudioBuffer<float>& reference, const std::string& where)
{
    constexpr float toleranceDb = 0.001f;
    int compared = 0;

    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float in = input.getSample (c, i);
            // Non-finite, near-zero or huge inputs give no meaningful gain ratio, so those samples
            // are skipped.
            if (! std::isfinite (in) || std::abs (in) < 1.0e-30f || std::abs (in) > 1.0e30f)
                continue;

            const float fastGain = fast.getSample (c, i) / in;
            const float referenceGain = reference.getSample (c, i) / in;
            // A 0.001 dB limit allows a gain ratio of about 1.000115.
            const float differenceDb = 20.0f * std::log10 (fastGain / referenceGain);
            ASSERT_LE (std::abs (differenceDb), toleranceDb)
                << where << ", channel " << c << ", sample " << i << ": " << fastGain << " against "
                << referenceGain;
            ++compared;
        }

    // Both channels are counted, so more than half of all sample slots must have been usable; this
    // stops the check from passing when almost everything was skipped.
    EXPECT_GT (compared, input.getNumSamples()) << where;
}

/** The settings of the b-th block: still, or moved on every block as automation would. */
GateEngine::Settings settingsForBlock (int block, bool automated)
{
    if (! automated)
        return { -68.0f, 26.0f, 200.0f };

    // The phase advances 0.37 radians per block. The first value sweeps -72 to -48, the second 0.1
    // to 30.1 and the third 5 to 405, giving a new combination on every block.
    const float phase = static_cast<float> (block) * 0.37f;
    return { -60.0f + 12.0f * std::sin (phase), 0.1f + 30.0f * std::abs (std::sin (phase * 0.7f)),
             5.0f + 400.0f * std::abs (std::cos (phase * 0.3f)) };
}

void runInBlocks (juce::AudioBuffer<float>& audio, int blockSize, bool automated,
                  const std::function<void (float* const*, int, const GateEngine::Settings&)>& process)
{
    // The last block takes what is left. For example, 44100 samples in blocks of 1000 end with a
    // 100-sample block. Only two channel pointers are built, matching the two-channel signals.
    for (int start = 0, block = 0; start < audio.getNumSamples(); start += blockSize, ++block)
    {
        const int length = std::min (blockSize, audio.getNumSamples() - start);
        float* channels[] = { audio.getWritePointer (0, start), audio.getWritePointer (1, start) };
        process (channels, length, settingsForBlock (block, automated));
    }
}

TEST (GateEngineEquivalence, EverySampleDecidesAsTheReferenceDoes)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& signal : signals())
        {
            const auto input = signal.make (rate);
            auto fastAudio = input, referenceAudio = input;
            GateEngine fast;
            ReferenceGateEngine reference;
            fast.prepare (rate);
            reference.prepare (rate);

            const std::string what = std::string (signal.name) + " at " + std::to_string ((int) rate) + " Hz";
            // Each sample goes through as a one-sample block, so state can be compared after every
            // decision. Settings change every 512 samples, as an automated run in 512-sample
            // blocks would see them.
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                float* fastFrame[] = { fastAudio.getWritePointer (0, i), fastAudio.getWritePointer (1, i) };
                float* referenceFrame[] = { referenceAudio.getWritePointer (0, i),
                                            referenceAudio.getWritePointer (1, i) };
                const auto settings = settingsForBlock (i / 512, true);
                fast.process (fastFrame, 2, 1, settings);
                reference.process (referenceFrame, 2, 1, settings);
                expectSameState (fast, reference, what + ", sample " + std::to_string (i));
                // A failed ASSERT inside a helper only leaves the helper, so the test stops itself
                // here rather than reporting every later sample too.
                if (::testing::Test::HasFatalFailure())
                    return;
            }
            expectSameGains (input, fastAudio, referenceAudio, what);
        }
}

TEST (GateEngineEquivalence, BlocksOfAnySizeGiveTheReferencesGains)
{
    for (const double rate : { 44100.0, 192000.0 })
        for (const auto& signal : signals())
        {
            const auto input = signal.make (rate);

            // Sizes just below, at and above a power of two, plus others, place block boundaries
            // at many different positions in the signal.
            for (const int blockSize : { 2, 32, 255, 256, 1000, 4096 })
                for (const bool automated : { false, true })
                {
                    auto fastAudio = input, referenceAudio = input;
                    GateEngine fast;
                    ReferenceGateEngine reference;
                    fast.prepare (rate);
                    reference.prepare (rate);

                    runInBlocks (fastAudio, blockSize, automated,
                                 [&] (float* const* c, int n, const auto& s) { fast.process (c, 2, n, s); });
                    runInBlocks (
                        referenceAudio, blockSize, automated,
                        [&] (float* const* c, int n, const auto& s) { reference.process (c, 2, n, s); });

                    const std::string what = std::string (signal.name) + " at " +
                                             std::to_string ((int) rate) + " Hz in blocks of " +
                                             std::to_string (blockSize) + (automated ? ", automated" : "");
                    // Only the final state is compared here; agreement along the way is left to
                    // the per-sample test.
                    expectSameState (fast, reference, what);
                    expectSameGains (input, fastAudio, referenceAudio, what);
                }
        }
}

TEST (GateEngineEquivalence, MeasuringAloneHandsOnTheWindowsGatingDoes)
{
    for (const auto& signal : signals())
    {
        // The signal four times over, so there is a threshold to learn.
        const auto once = signal.make (48000.0);
        // The repeats give the analysis enough material to learn a threshold, as the comment above
        // says.
        const int length = once.getNumSamples() * 4;
        const auto input = makeBuffer (
            2, length, [&] (int c, int i) { return once.getSample (c, i % once.getNumSamples()); });

        auto gated = input, measured = input;
        // The analyses are declared before the engines, so the engines are destroyed first and
        // never hold a dangling analysis pointer.
        NoiseFloorAnalysis fromGating, fromMeasuring;
        GateEngine gating, measuring;
        gating.prepare (48000.0);
        measuring.prepare (48000.0);
        gating.setAnalysis (&fromGating);
        measuring.setAnalysis (&fromMeasuring);
        for (int start = 0; start < length; start += 300)
        {
            const int n = std::min (300, length - start);
            float* toGate[] = { gated.getWritePointer (0, start), gated.getWritePointer (1, start) };
            // The measured copy is handed over only as read-only pointers, and the memcmp at the
            // end confirms measure() left it unchanged.
            const float* toMeasure[] = { measured.getReadPointer (0, start),
                                         measured.getReadPointer (1, start) };
            // Gating gets fixed settings while measuring takes none, yet both must reach the same
            // level reading and collect the same windows.
            gating.process (toGate, 2, n, { -50.0f, 26.0f, 200.0f });
            measuring.measure (toMeasure, 2, n);
        }

        EXPECT_EQ (measuring.getLevelDb(), gating.getLevelDb()) << signal.name;
        EXPECT_EQ (fromMeasuring.getNumWindows(), fromGating.getNumWindows()) << signal.name;
        // Both analyses get identical arguments, so any difference in the suggestions can only
        // come from the windows they collected.
        const NoiseFloorAnalysis::Gate times { 48000.0, 26.0f, 200.0f };
        const auto a = fromMeasuring.suggest (-80.0f, -10.0f, 0.1f, times);
        const auto b = fromGating.suggest (-80.0f, -10.0f, 0.1f, times);
        EXPECT_EQ (a.verdict, b.verdict) << signal.name;
        EXPECT_EQ (a.floorDb, b.floorDb) << signal.name;
        EXPECT_EQ (a.signalDb, b.signalDb) << signal.name;
        EXPECT_EQ (a.thresholdDb, b.thresholdDb) << signal.name;
        EXPECT_EQ (a.floorCutDb, b.floorCutDb) << signal.name;
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (measured.getReadPointer (c), input.getReadPointer (c),
                                    sizeof (float) * static_cast<size_t> (length)),
                       0)
                << signal.name << ": left as it was";
    }
}

TEST (GateEngineEquivalence, OneTwoAndNineChannelsMatchTheReference)
{
    for (const int numChannels : { 1, 3, 9 })
    {
        // Alternates 3000-sample stretches of a 0.3 sine, shifted by channel, with a constant 1e-5
        // floor (-100 dB), so the gate is driven up and down several times.
        auto input = makeBuffer (numChannels, 30000, [] (int c, int i) {
            return (i / 3000) % 2 == 0 ? 0.3f * std::sin (0.01f * (float) (i + c)) : 1.0e-5f;
        });
        auto fastAudio = input, referenceAudio = input;
        GateEngine fast;
        ReferenceGateEngine reference;
        fast.prepare (48000.0);
        reference.prepare (48000.0);
        fast.process (fastAudio.getArrayOfWritePointers(), numChannels, 30000, settingsForBlock (0, false));
        reference.process (referenceAudio.getArrayOfWritePointers(), numChannels, 30000,
                           settingsForBlock (0, false));

        expectSameState (fast, reference, std::to_string (numChannels) + " channels");
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < 30000; i += 7)
                ASSERT_NEAR (fastAudio.getSample (c, i), referenceAudio.getSample (c, i),
                             std::abs (referenceAudio.getSample (c, i)) * 1.2e-4f)
                    << numChannels << " channels, " << c << ", " << i;
    }
}

TEST (GateEngineEquivalence, ActivityOfTheOutputAsTheReferenceMeasuresIt)
{
    struct Case
    {
        float level;
        bool active;
    };

    // The activity test is an RMS above 0.001 of the first channel's output.
    for (const auto& c : { Case { 0.5f, true }, Case { 0.0f, false }, Case { 0.00099f, false } })
    {
        GateEngine engine;
        engine.prepare (48000.0);
        auto audio = testing_helpers::constantBuffer (2, 4096, c.level);
        engine.process (audio.getArrayOfWritePointers(), 2, 4096, { -100.0f, 26.0f, 200.0f });
        EXPECT_EQ (engine.isOutputActive(), c.active) << c.level;
    }

    GateEngine engine;
    engine.prepare (48000.0);
    // A null channel array with zero samples must be accepted and must report no activity.
    engine.process (nullptr, 2, 0, { -68.0f, 26.0f, 200.0f });
    EXPECT_FALSE (engine.isOutputActive()); // an empty block
}
} // namespace

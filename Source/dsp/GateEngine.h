#pragma once

#include "GateMath.h"
#include "NoiseFloorAnalysis.h"

#include <array>

/** The noise gate's audio path, free of JUCE: a 512-sample RMS detector over all
    channels, the open / hold / closed state machine with its ramp below the
    close point, and one-pole smoothing of the gain in dB.

    It computes what the per-sample formulation in GateMath.h computes, sample for
    sample: the same running sums and the same decisions, in the same order, so
    the smoothed gain in dB is bit for bit the same. It is faster because it
    decides by comparing the power sum with limits worked out once per threshold
    (reading the level in dB only where the ramp needs it, or a comparison is too
    close to call), turns dB into a linear gain with a fast exp2 only when the gain
    moves, and does the per-channel work in passes the compiler vectorises.

    Not thread-safe: one audio thread calls process(); prepare() and reset() are
    called while no audio runs.
*/
class GateEngine
{
public:
    struct Settings
    {
        float thresholdDb;
        float attackMs;
        float releaseMs;
    };

    /** Everything the engine carries from one sample to the next. */
    struct State
    {
        std::array<float, gate::windowLength> levelHistory {};
        int historyIndex = 0;
        float historySum = 0.0f;
        double windowSumSoFar = 0.0; // of the powers since the history index last wrapped
        float gainDb = 0.0f;
        bool gateOpen = true;
        int holdSamplesLeft = 0;
    };

    GateEngine();

    /** Takes the sample rate and resets the engine. */
    void prepare (double sampleRate);

    /** Back to the state of a new engine: gate open at 0 dB, the window silent. */
    void reset();

    /** Gates numSamples samples of numChannels channels in place, all channels by the
        same gain, detected from their average power (one channel: its own power). */
    void process (float* const* channels, int numChannels, int numSamples, const Settings& settings);

    /** Only measures: the detector follows the samples and hands its windows to the
        analysis, as process() would, but the gate decides nothing and the samples
        are left as they are. For learning a threshold from a file, faster. */
    void measure (const float* const* channels, int numChannels, int numSamples);

    /** Hands the level of every whole window of the detector (every 512 samples)
        to `analysis` as well, or to nothing. The analysis must outlive its use. */
    void setAnalysis (NoiseFloorAnalysis* analysis) noexcept { windowAnalysis = analysis; }

    /** The smoothed gain after the last sample, in dB (0 open, -48 closed). */
    float getGainDb() const noexcept { return state.gainDb; }

    /** The last block's first channel carried signal (RMS above gate::activityRms). */
    bool isOutputActive() const noexcept { return outputActive; }

    /** The detector's level after the last sample, in dB. */
    float getLevelDb() const noexcept { return gate::levelDbFromPowerSum (state.historySum); }

    const State& getState() const noexcept { return state; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getAttackCoefficient() const noexcept { return attackCoeff; }
    float getReleaseCoefficient() const noexcept { return releaseCoeff; }

private:
    /** Where a comparison of the detector's level with one threshold changes its
        answer, as a power sum: well below lowSum the level is below the threshold,
        from highSum up it is above, and in between the level is read exactly. */
    struct LevelLimit
    {
        explicit LevelLimit (float levelDb = 0.0f);

        float levelDb;
        float lowSum;
        float highSum;
    };

    /** The limits of one threshold setting, recomputed when the threshold moves. */
    struct Limits
    {
        explicit Limits (float thresholdDb = -68.0f);

        gate::Thresholds thresholds;
        LevelLimit open, close, rangeBottom;
    };

    static constexpr int chunkLength = 256;

    void updateCoefficients (const Settings& settings);
    void measurePower (const float* const* channels, int numChannels, int start, int length);
    void runGate (int length);
    void followDetector (int length);
    void applyGain (float* const* channels, int numChannels, int start, int length);

    State state;
    double sampleRate = 44100.0;
    int holdLength = 0;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    Settings coefficientSettings { 0.0f, -1.0f, -1.0f };
    Limits limits;
    bool outputActive = false;
    NoiseFloorAnalysis* windowAnalysis = nullptr;

    float lastGain = 1.0f; // linear, for the gain in dB now

    alignas (32) std::array<float, chunkLength> powers {};
    alignas (32) std::array<float, chunkLength> gains {};
};

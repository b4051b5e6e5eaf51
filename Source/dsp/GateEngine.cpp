#include "GateEngine.h"

#include "FastMath.h"
#include "ScopedFlushDenormals.h"

#include <algorithm>
#include <cfloat>

namespace
{
// Well clear of the few float roundings between a power sum and its level:
// 2^-10 of the sum is about 0.004 dB, the roundings about 0.00001 dB.
constexpr double limitMargin = 1.0 / 1024.0;

inline bool isFinite (float sample) { return std::abs (sample) <= FLT_MAX; }

/** One sample's power into the detector's running sum, with the same roundings as
    the per-sample formulation; the double sum of the window, taken as the samples
    arrive, replaces it once per window to drop the residue the float sum collects.
    True when a window is complete. */
inline bool addToDetector (float p, float* history, int& index, float& sum, double& windowSum)
{
    sum = sum - history[index];
    history[index] = p;
    sum = p + sum;
    windowSum += static_cast<double> (p);
    if (++index < gate::windowLength)
        return false;

    index = 0;
    sum = static_cast<float> (windowSum);
    windowSum = 0.0;
    return true;
}

} // namespace

GateEngine::LevelLimit::LevelLimit (float limitDb)
    : levelDb (limitDb)
{
    const double rms = std::pow (10.0, static_cast<double> (limitDb) / 20.0) - gate::rmsOffset;
    const double sum = rms * rms * gate::windowLength;
    lowSum = static_cast<float> (sum * (1.0 - limitMargin));
    highSum = static_cast<float> (sum * (1.0 + limitMargin));
}

GateEngine::Limits::Limits (float thresholdDb)
    : thresholds (thresholdDb)
    , open (thresholds.openDb)
    , close (thresholds.closeDb)
    , rangeBottom (thresholds.rangeBottomDb)
{}

namespace
{
/** The detector's level for this power sum is above the limit (level > limit). */
template <typename Limit>
inline bool isAbove (float powerSum, const Limit& limit)
{
    if (powerSum < limit.lowSum)
        return false;
    if (powerSum >= limit.highSum)
        return true;
    return gate::levelDbFromPowerSum (powerSum) > limit.levelDb; // too close to call, or not a number
}

/** The level is at or above the limit (level >= limit). */
template <typename Limit>
inline bool isAtLeast (float powerSum, const Limit& limit)
{
    if (powerSum < limit.lowSum)
        return false;
    if (powerSum >= limit.highSum)
        return true;
    return gate::levelDbFromPowerSum (powerSum) >= limit.levelDb;
}
} // namespace

//==============================================================================
GateEngine::GateEngine() { reset(); }

void GateEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    holdLength = gate::holdLengthSamples (sampleRate);
    coefficientSettings = { 0.0f, -1.0f, -1.0f };
    reset();
}

void GateEngine::reset()
{
    state = State {};
    state.levelHistory.fill (0.0f);
    attackCoeff = 0.0f;
    releaseCoeff = 0.0f;
    coefficientSettings = { 0.0f, -1.0f, -1.0f };
    lastGain = 1.0f;
    outputActive = false;
}

void GateEngine::updateCoefficients (const Settings& settings)
{
    if (settings.attackMs != coefficientSettings.attackMs ||
        settings.releaseMs != coefficientSettings.releaseMs)
    {
        const auto rate = static_cast<float> (sampleRate);
        attackCoeff = gate::smoothingCoefficient (settings.attackMs, rate);
        releaseCoeff = gate::smoothingCoefficient (settings.releaseMs, rate);
    }

    if (settings.thresholdDb != coefficientSettings.thresholdDb)
        limits = Limits (settings.thresholdDb);

    coefficientSettings = settings;
}

void GateEngine::process (float* const* channels, int numChannels, int numSamples, const Settings& settings)
{
    if (numChannels <= 0)
        return;

    const ScopedFlushDenormals flushDenormals;
    updateCoefficients (settings);

    float activitySum = 0.0f;

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - start);
        measurePower (channels, numChannels, start, length);
        runGate (length);
        applyGain (channels, numChannels, start, length);

        // The activity test's sum of squares, over the first channel's output.
        const float* out = channels[0] + start;
        std::array<float, 8> partial {};
        int j = 0;
        for (; j + 8 <= length; j += 8)
            for (int k = 0; k < 8; ++k)
                partial[(size_t) k] += out[j + k] * out[j + k];
        for (; j < length; ++j)
            partial[0] += out[j] * out[j];
        for (const float p : partial)
            activitySum += p;
    }

    outputActive =
        numSamples > 0 && std::sqrt (activitySum / static_cast<float> (numSamples)) > gate::activityRms;
}

void GateEngine::measure (const float* const* channels, int numChannels, int numSamples)
{
    if (numChannels <= 0)
        return;

    const ScopedFlushDenormals flushDenormals;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - start);
        measurePower (channels, numChannels, start, length);
        followDetector (length);
    }
}

void GateEngine::followDetector (int length)
{
    // runGate's running sums without the gate: the same windows, to the bit.
    float* history = state.levelHistory.data();
    const float* power = powers.data();
    int index = state.historyIndex;
    float sum = state.historySum;
    double windowSum = state.windowSumSoFar;
    for (int j = 0; j < length; ++j)
        if (addToDetector (power[j], history, index, sum, windowSum) && windowAnalysis != nullptr)
            windowAnalysis->addWindow (gate::levelDbFromPowerSum (sum));
    state.historyIndex = index;
    state.historySum = sum;
    state.windowSumSoFar = windowSum;
}

void GateEngine::measurePower (const float* const* channels, int numChannels, int start, int length)
{
    float* power = powers.data();

    if (numChannels == 2)
    {
        const float* left = channels[0] + start;
        const float* right = channels[1] + start;
        for (int j = 0; j < length; ++j)
            power[j] = gate::detectorPower ((left[j] * left[j] + right[j] * right[j]) / 2.0f,
                                            isFinite (left[j]) && isFinite (right[j]));
        return;
    }

    std::array<bool, chunkLength> finite;
    const float* first = channels[0] + start;
    for (int j = 0; j < length; ++j)
    {
        power[j] = first[j] * first[j];
        finite[(size_t) j] = isFinite (first[j]);
    }

    for (int c = 1; c < numChannels; ++c)
    {
        const float* samples = channels[c] + start;
        for (int j = 0; j < length; ++j)
        {
            power[j] += samples[j] * samples[j];
            finite[(size_t) j] = finite[(size_t) j] && isFinite (samples[j]);
        }
    }

    const float channelScale = numChannels >= 2 ? static_cast<float> (numChannels) : 1.0f;
    for (int j = 0; j < length; ++j)
        power[j] = gate::detectorPower (power[j] / channelScale, finite[(size_t) j]);
}

namespace
{
/** The detector's level as gate::gateStep compares it, read from the power sum:
    each comparison is made against the threshold setting's limits, and the level
    in dB is worked out only where the ramp needs it. */
template <typename Limits>
struct LevelAsPowerSum
{
    float sum;
    const Limits& limits;

    bool aboveOpen() const { return isAbove (sum, limits.open); }
    bool belowClose() const { return ! isAtLeast (sum, limits.close); }
    bool atOrBelowClose() const { return ! isAbove (sum, limits.close); }
    bool belowRangeBottom() const { return ! isAtLeast (sum, limits.rangeBottom); }
    float db() const { return gate::levelDbFromPowerSum (sum); }
    const gate::Thresholds& thresholds() const { return limits.thresholds; }
};

template <typename Limits>
inline float targetGainDb (bool& gateOpen, int& holdSamplesLeft, float sum, const Limits& limits,
                           int holdLength)
{
    return gate::gateStep (gateOpen, holdSamplesLeft, LevelAsPowerSum<Limits> { sum, limits }, holdLength);
}
} // namespace

void GateEngine::runGate (int length)
{
    // Everything the loop carries lives in locals, so the history's stores cannot
    // force the running sums through memory.
    float* history = state.levelHistory.data();
    const float* power = powers.data();
    float* gain = gains.data();
    int index = state.historyIndex;
    float sum = state.historySum;
    double windowSum = state.windowSumSoFar;
    float gainDb = state.gainDb;
    bool gateOpen = state.gateOpen;
    int holdSamplesLeft = state.holdSamplesLeft;
    const float gainDbBefore = gainDb;
    bool gainMoved = false;
    const float attack = attackCoeff, release = releaseCoeff;
    const int hold = holdLength;
    const Limits limitsNow = limits;

    for (int j = 0; j < length; ++j)
    {
        if (addToDetector (power[j], history, index, sum, windowSum) && windowAnalysis != nullptr)
            windowAnalysis->addWindow (gate::levelDbFromPowerSum (sum));

        // gate::smoothGainDb, with both candidates worked out before the choice, so the
        // comparison is not on the chain from one sample's gain to the next.
        const float targetDb = targetGainDb (gateOpen, holdSamplesLeft, sum, limitsNow, hold);
        const float rising = (1.0f - attack) * targetDb + gainDb * attack;
        const float falling = (1.0f - release) * targetDb + gainDb * release;
        gainDb = targetDb > gainDb ? rising : falling;
        gainMoved |= gainDb != gainDbBefore;
        gain[j] = gainDb;
    }

    // The linear gains, in a pass the compiler vectorises; a settled gain keeps its value.
    if (gainMoved)
    {
        for (int j = 0; j < length; ++j)
        {
            const float db = gain[j];
            const float linear = fast_math::exp10 (std::max (db, gate::silenceGainDb) * 0.05f);
            gain[j] = db > gate::silenceGainDb ? linear : 0.0f;
        }
        lastGain = gain[length - 1];
    }
    else
    {
        std::fill (gain, gain + length, lastGain);
    }

    state.historyIndex = index;
    state.historySum = sum;
    state.windowSumSoFar = windowSum;
    state.gainDb = gainDb;
    state.gateOpen = gateOpen;
    state.holdSamplesLeft = holdSamplesLeft;
}

void GateEngine::applyGain (float* const* channels, int numChannels, int start, int length)
{
    const float* gain = gains.data();

    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = channels[c] + start;
        for (int j = 0; j < length; ++j)
            samples[j] *= gain[j];
    }
}

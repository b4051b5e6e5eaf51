#pragma once

#include "PortableMath.h"

#include <cmath>

// The gate's arithmetic as plain functions, free of JUCE, so each step can be
// pinned down with tables of numbers. All levels and gains are in dB.
namespace gate
{
static constexpr int windowLength = 512;
static constexpr float windowScale = 0.001953125f; // 1 / windowLength
static constexpr float rmsOffset = 1.0e-10f;
static constexpr float levelFloorDb = -100.0f;
static constexpr float hysteresisDb = 2.0f;
static constexpr float rampWidthDb = 5.0f;
static constexpr float closedGainDb = -48.0f;
static constexpr double holdTimeMs = 100.0;
static constexpr float silenceGainDb = -100.0f;
static constexpr float activityRms = 0.001f;

// The most one sample adds to the window's power sum: 2^118, so a window full of
// it (2^127) still fits a float. An enormous but finite sample reads as very loud
// instead of overflowing the sum.
static constexpr float maxSamplePower = 0x1p118f;

/** A sample's power as the detector takes it: non-finite samples as silence, so
    one bad sample cannot disable the gate, and enormous finite ones saturated. */
inline float detectorPower (float power, bool samplesAreFinite)
{
    if (! samplesAreFinite)
        return 0.0f;
    return power < maxSamplePower ? power : maxSamplePower;
}

/** One-pole coefficient for a time constant of timeMs at sampleRate. */
inline float smoothingCoefficient (float timeMs, float sampleRate)
{
    const float samples = timeMs * sampleRate / 1000.0f;
    return portable_math::exp (-1.0f / samples);
}

/** Whole detector windows that span timeMs at sampleRate, rounded up. */
inline int windowsSpanning (double timeMs, double sampleRate)
{
    return static_cast<int> (std::ceil (timeMs * sampleRate / 1000.0 / windowLength));
}

/** Samples the gate stays open after it opens. */
inline int holdLengthSamples (double sampleRate)
{
    return static_cast<int> (sampleRate * holdTimeMs / 1000.0);
}

/** Detector level in dB for the running sum of per-sample powers of the window. */
inline float levelDbFromPowerSum (float powerSum)
{
    const float rms = std::sqrt (powerSum * windowScale) + rmsOffset;

    // A NaN rms fails this test too, and reads as the floor.
    if (rms > 0.0f)
        return std::fmax (20.0f * portable_math::log10 (rms), levelFloorDb);

    return levelFloorDb;
}

/** The thresholds derived from the user's threshold, fixed for one block. */
struct Thresholds
{
    explicit Thresholds (float thresholdDb)
        : openDb (thresholdDb)
        , closeDb (thresholdDb + (-hysteresisDb))
        , rangeBottomDb (closeDb + (-rampWidthDb))
    {}

    float openDb;
    float closeDb;
    float rangeBottomDb;
};

/** Target gain of a closed gate: a straight line from -48 dB at the bottom of
    the range to 0 dB at the close point, and -48 dB below the range. */
inline float rampGainDb (float levelDb, const Thresholds& t)
{
    if (levelDb < t.rangeBottomDb)
        return closedGainDb;

    return closedGainDb * (1.0f + (levelDb - t.rangeBottomDb) / (-rampWidthDb));
}

/** One step of the open / hold / closed state machine: updates the state and
    returns the target gain in dB for this sample's level.

    `level` answers how the detector's level compares with the thresholds, so the
    same decisions serve the level in dB (gateTargetDb below) and the engine, which
    compares its power sum with precomputed limits instead. It provides
    aboveOpen(), belowClose(), atOrBelowClose(), belowRangeBottom(), and db() and
    thresholds() for the ramp; db() is asked for only on the ramp. */
template <typename Level>
inline float gateStep (bool& gateOpen, int& holdSamplesLeft, const Level& level, int holdLength)
{
    if (holdSamplesLeft > 0)
    {
        --holdSamplesLeft;
        gateOpen = true;
        return 0.0f;
    }

    auto rampGain = [&] {
        return level.belowRangeBottom() ? closedGainDb : rampGainDb (level.db(), level.thresholds());
    };

    if (gateOpen)
    {
        if (level.belowClose())
        {
            gateOpen = false;
            return rampGain();
        }

        return 0.0f;
    }

    if (level.aboveOpen())
    {
        gateOpen = true;
        holdSamplesLeft = holdLength;
        return 0.0f;
    }

    if (level.atOrBelowClose())
        return rampGain();

    // Closed, but between the close point and the threshold: stay at the ramp's
    // top (0 dB) so the gain is continuous as the level crosses the close point.
    // The gate still only counts as open, with its hold, once the level passes
    // the threshold.
    return 0.0f;
}

/** The detector's level in dB, as gateStep compares it. */
struct LevelInDb
{
    float levelDb;
    const Thresholds& t;

    bool aboveOpen() const { return levelDb > t.openDb; }
    bool belowClose() const { return levelDb < t.closeDb; }
    bool atOrBelowClose() const { return levelDb <= t.closeDb; }
    bool belowRangeBottom() const { return levelDb < t.rangeBottomDb; }
    float db() const { return levelDb; }
    const Thresholds& thresholds() const { return t; }
};

/** gateStep for a level in dB. */
inline float gateTargetDb (bool& gateOpen, int& holdSamplesLeft, float levelDb, const Thresholds& t,
                           int holdLength)
{
    return gateStep (gateOpen, holdSamplesLeft, LevelInDb { levelDb, t }, holdLength);
}

/** One-pole smoothing in dB: attack while the target is above the gain, release
    otherwise (also for a NaN comparison). */
inline float smoothGainDb (float gainDb, float targetDb, float attackCoeff, float releaseCoeff)
{
    const float k = targetDb > gainDb ? attackCoeff : releaseCoeff;
    return (1.0f - k) * targetDb + gainDb * k;
}

/** Linear gain for a smoothed gain in dB; exactly 0 at or below -100 dB and for NaN. */
inline float linearGain (float gainDb)
{
    if (gainDb > silenceGainDb)
        return std::pow (10.0f, gainDb * 0.05f);

    return 0.0f;
}
} // namespace gate

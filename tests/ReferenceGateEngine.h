/*
 * Keeps a slow, sample-by-sample model of the gate for tests to compare GateEngine against.
 * prepare resets the detector window, the level and the gain. Each process call first derives the
 * coefficients and the hold length from the settings and the rate. For each sample it then
 * measures the power across channels and keeps a running sum over gate::windowLength powers. It
 * turns that sum into a level in dB, picks a target gain, smooths the gain toward it, and scales
 * every channel in place.
 */
#pragma once

#include "dsp/GateEngine.h"
#include "dsp/GateMath.h"
#include "dsp/ScopedFlushDenormals.h"

#include <array>
#include <cmath>

/** The gate as first written: every sample through the functions of GateMath.h,
    with its level in dB and its gain from std::pow. The fast GateEngine must make
    the same decisions and gains within 0.001 dB. */
struct ReferenceGateEngine
{
    void prepare (double rate)
    {
        sampleRate = rate;
        levelHistory.fill (0.0f);
        historyIndex = 0;
        historySum = 0.0f;
        levelDb = gate::levelFloorDb;
        gainDb = 0.0f;
        gateOpen = true;
        holdSamplesLeft = 0;
    }

    void process (float* const* channels, int numChannels, int numSamples,
                  const GateEngine::Settings& settings)
    {
        const ScopedFlushDenormals flushDenormals;
        /* The coefficients are recomputed on every call from the settings given, so a settings
           change takes effect at the next block. */
        attackCoeff = gate::smoothingCoefficient (settings.attackMs, static_cast<float> (sampleRate));
        releaseCoeff = gate::smoothingCoefficient (settings.releaseMs, static_cast<float> (sampleRate));
        const int holdLength = gate::holdLengthSamples (sampleRate);
        const gate::Thresholds thresholds (settings.thresholdDb);

        for (int j = 0; j < numSamples; ++j)
        {
            float power = 0.0f;
            bool finite = true;
            for (int c = 0; c < numChannels; ++c)
            {
                power += channels[c][j] * channels[c][j];
                /* A NaN or infinity in any channel marks the whole sample, and detectorPower
                   receives that flag together with the summed power. */
                finite = finite && std::isfinite (channels[c][j]);
            }
            /* A single channel's power is used as it is, while two or more are averaged. Stereo
               with 0.5 in both channels gives (0.25 + 0.25) / 2 = 0.25, the same as mono 0.5. */
            if (numChannels >= 2)
                power = power / static_cast<float> (numChannels);

            pushPower (gate::detectorPower (power, finite));
            levelDb = gate::levelDbFromPowerSum (historySum);

            const float targetDb =
                gate::gateTargetDb (gateOpen, holdSamplesLeft, levelDb, thresholds, holdLength);
            gainDb = gate::smoothGainDb (gainDb, targetDb, attackCoeff, releaseCoeff);
            const float gain = gate::linearGain (gainDb);

            for (int c = 0; c < numChannels; ++c)
                channels[c][j] *= gain;
        }
    }

    void pushPower (float power)
    {
        /* The value leaving the window is subtracted before the new one is stored, so the running
           sum always covers exactly windowLength powers. */
        historySum = historySum - levelHistory[(size_t) historyIndex];
        levelHistory[(size_t) historyIndex] = power;
        historySum = power + historySum;
        historyIndex = (historyIndex + 1) % gate::windowLength;

        /* Each time the index wraps, the sum is rebuilt in double from the stored powers. Rounding
           from the running adds and subtracts therefore cannot build up over more than one window. */
        if (historyIndex == 0)
        {
            double sum = 0.0;
            for (const float p : levelHistory)
                sum += p;
            historySum = static_cast<float> (sum);
        }
    }

    std::array<float, gate::windowLength> levelHistory {};
    int historyIndex = 0;
    float historySum = 0.0f;
    float levelDb = gate::levelFloorDb;
    float gainDb = 0.0f;
    bool gateOpen = true;
    int holdSamplesLeft = 0;
    /* Set by each process call and left in place afterwards, so tests can read the coefficients of
       the last block. */
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    double sampleRate = 44100.0;
};

#pragma once

#include "PluginProcessor.h"

// Reaches the engine's private state, and runs it with channel counts that the
// processor's stereo-only layout would never let a host choose.
struct ProcessorTestAccess
{
    struct EngineState
    {
        std::array<float, gate::windowLength> levelHistory;
        int historyIndex;
        float historySum;
        float levelDb;
        float gainDb;
        bool gateOpen;
        int holdSamplesLeft;

        bool operator== (const EngineState& other) const
        {
            return std::memcmp (levelHistory.data(), other.levelHistory.data(), sizeof (levelHistory)) == 0 &&
                   historyIndex == other.historyIndex &&
                   std::memcmp (&historySum, &other.historySum, sizeof (float)) == 0 &&
                   std::memcmp (&levelDb, &other.levelDb, sizeof (float)) == 0 &&
                   std::memcmp (&gainDb, &other.gainDb, sizeof (float)) == 0 && gateOpen == other.gateOpen &&
                   holdSamplesLeft == other.holdSamplesLeft;
        }
    };

    static EngineState state (const TORRIXAudioProcessor& p)
    {
        return { p.levelHistory, p.historyIndex, p.historySum,     p.levelDb,
                 p.gainDb,       p.gateOpen,     p.holdSamplesLeft };
    }

    static float levelDb (const TORRIXAudioProcessor& p) { return p.levelDb; }
    static float gainDb (const TORRIXAudioProcessor& p) { return p.gainDb; }
    static bool gateOpen (const TORRIXAudioProcessor& p) { return p.gateOpen; }
    static int holdSamplesLeft (const TORRIXAudioProcessor& p) { return p.holdSamplesLeft; }
    static float attackCoeff (const TORRIXAudioProcessor& p) { return p.attackCoeff; }
    static float releaseCoeff (const TORRIXAudioProcessor& p) { return p.releaseCoeff; }
    static double sampleRate (const TORRIXAudioProcessor& p) { return p.engineSampleRate; }

    static void runGate (TORRIXAudioProcessor& p, juce::AudioBuffer<float>& buffer, int numInputs,
                         int numOutputs)
    {
        p.runGate (buffer, numInputs, numOutputs);
    }
};

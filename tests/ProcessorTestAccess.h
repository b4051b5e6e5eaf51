/*
 * Gives tests the processor's gate engine and its runGate, which the host-facing interface does
 * not offer. EngineState takes a snapshot of the engine's state together with its level, so a test
 * can check whether two processors ended up in exactly the same place. runGate passes any input
 * and output channel counts straight through, so a test can feed mono or more than two channels.
 */
#pragma once

#include "plugin/PluginProcessor.h"

#include <cstring>

// Reaches the processor's engine, and runs it with channel counts that the
// processor's stereo-only layout would never let a host choose.
struct ProcessorTestAccess
{
    struct EngineState
    {
        GateEngine::State state;
        float levelDb;

        // Floats are compared as raw bytes, not with ==. Two NaNs with the same bits therefore
        // count as equal, and 0.0 and -0.0 count as different. Only the fields named here take
        // part in the comparison.
        bool operator== (const EngineState& other) const
        {
            const auto& a = state;
            const auto& b = other.state;
            return std::memcmp (a.levelHistory.data(), b.levelHistory.data(), sizeof (a.levelHistory)) == 0 &&
                   a.historyIndex == b.historyIndex &&
                   std::memcmp (&a.historySum, &b.historySum, sizeof (float)) == 0 &&
                   std::memcmp (&levelDb, &other.levelDb, sizeof (float)) == 0 &&
                   std::memcmp (&a.gainDb, &b.gainDb, sizeof (float)) == 0 && a.gateOpen == b.gateOpen &&
                   a.holdSamplesLeft == b.holdSamplesLeft;
        }
    };

    static const GateEngine& engine (const TORRIXAudioProcessor& p) { return p.engine; }

    static EngineState state (const TORRIXAudioProcessor& p)
    {
        // The engine's state is copied into the aggregate, so processing after this call does not
        // change the snapshot.
        return { p.engine.getState(), p.engine.getLevelDb() };
    }

    static float levelDb (const TORRIXAudioProcessor& p) { return p.engine.getLevelDb(); }
    static float gainDb (const TORRIXAudioProcessor& p) { return p.engine.getGainDb(); }
    static bool gateOpen (const TORRIXAudioProcessor& p) { return p.engine.getState().gateOpen; }
    static int holdSamplesLeft (const TORRIXAudioProcessor& p) { return p.engine.getState().holdSamplesLeft; }
    static float attackCoeff (const TORRIXAudioProcessor& p) { return p.engine.getAttackCoefficient(); }
    static float releaseCoeff (const TORRIXAudioProcessor& p) { return p.engine.getReleaseCoefficient(); }
    static double sampleRate (const TORRIXAudioProcessor& p) { return p.engine.getSampleRate(); }

    // The counts are not checked against the buffer; the caller must pass counts that the buffer
    // really holds.
    static void runGate (TORRIXAudioProcessor& p, juce::AudioBuffer<float>& buffer, int numInputs,
                         int numOutputs)
    {
        p.runGate (buffer, numInputs, numOutputs);
    }
};

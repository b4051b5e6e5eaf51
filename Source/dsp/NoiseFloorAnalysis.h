#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** Suggests a threshold for a recording from the gate detector's own levels: the
    level of each 512-sample window (both channels linked), as the gate compares
    it with the threshold.

    The rule: the windows' levels go into a histogram of 0.5 dB bins. Digital
    silence (at or below -90 dB) is left out: it is no recording's noise floor.
    The noise floor is the 10th percentile of the rest, the wanted signal the 90th.
    The threshold goes 8 dB above the floor, so the noise's own swings stay below
    the point where the gate closes, but never closer than 10 dB to the signal;
    it must stay at least 4 dB above the floor, else the material has no clear
    floor (steady noise, sustained music, all loud). Fewer than 200 windows (about
    2 s at 48 kHz) is too short to tell. The result is held in the parameter's
    range and rounded to its step.

    Adding a window is O(1) and allocates nothing, so the audio thread can feed it;
    with a memory set, only the last windows count. One thread adds windows; any
    thread may ask for a suggestion (the counts are relaxed atomics: a suggestion
    made while windows arrive may miss the latest of them).
*/
class NoiseFloorAnalysis
{
public:
    enum class Verdict
    {
        suggested,
        tooShort,    // not enough audio yet
        silent,      // nothing but digital silence
        noClearFloor // the quiet and the loud parts are too close
    };

    struct Suggestion
    {
        Verdict verdict;
        float floorDb; // when suggested, else as far as known
        float signalDb;
        float thresholdDb; // when suggested
    };

    static constexpr float binWidthDb = 0.5f;
    static constexpr float lowestDb = -100.0f;
    static constexpr int numBins = 200; // lowestDb to 0 dB; louder windows count in the top bin
    static constexpr float silenceDb = -90.0f;
    static constexpr float floorPercentile = 0.1f;
    static constexpr float signalPercentile = 0.9f;
    static constexpr float marginAboveFloorDb = 8.0f;
    static constexpr float leastMarginAboveFloorDb = 4.0f;
    static constexpr float marginBelowSignalDb = 10.0f;
    static constexpr int minimumWindows = 200;
    static constexpr int maxRememberedWindows = 4096; // over 10 s at 192 kHz

    NoiseFloorAnalysis();

    /** Forgets every window. */
    void reset();

    /** From now on only the last `windows` windows count (at most
        maxRememberedWindows); 0 counts them all. Resets. */
    void setMemory (int windows);

    void addWindow (float levelDb);

    /** How many windows count now. */
    int getNumWindows() const;

    /** The threshold for the windows so far, within minimumDb..maximumDb on stepDb. */
    Suggestion suggest (float minimumDb, float maximumDb, float stepDb) const;

    /** Why a verdict gives no threshold, in a few words ("not enough audio yet"). */
    static const char* reasonFor (Verdict verdict);

private:
    static int binOf (float levelDb);
    static float levelOfBin (int bin);
    void count (int bin, int change);
    /** The counts as they are now, and how many of them in all. */
    std::int32_t snapshot (std::array<std::int32_t, numBins>& bins) const;

    std::array<std::atomic<std::int32_t>, numBins> counts;

    // The remembered windows' bins, oldest first from `oldest`; used by one thread.
    std::array<std::uint8_t, maxRememberedWindows> remembered {};
    int memory = 0;
    int oldest = 0;
    int numRemembered = 0;
};

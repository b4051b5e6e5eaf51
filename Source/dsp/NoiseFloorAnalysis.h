#pragma once

#include "ThresholdSearch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

/** Suggests a threshold for a recording from the gate detector's own levels: the
    level of each 512-sample window (both channels linked), as the gate compares
    it with the threshold.

    The floor: the windows' levels go into a histogram of 0.5 dB bins. Digital
    silence (at or below -90 dB) is left out: it is no recording's noise floor.
    The noise floor is the lowest clear peak of the histogram (the level the
    recording rests at between its sounds), not a bump on the way up to a higher
    one that the counts never clearly fall from (a wide floor's: room tone's,
    whose level swells and ebbs); its spread is the distance from that
    peak down to the floor's own 10th percentile, read on the peak's lower side,
    which no sound reaches, down to where its windows thin out (quieter ones are
    another floor). A floor swings as far above its peak as below: the windows
    over 2.5 spreads + 1.5 dB above it are sounds, or over the cliff a floor's
    windows end at within 8 dB of its peak (a hum the windows catch at a few
    phases in turn steps between levels, with up to a dB of nothing between
    some), + 1.5 dB: a bin 8 times as full as those 1 to 2.5 dB over it.

    The threshold: the gate is tried on the windows themselves, in order, at
    every threshold from 3 dB over the floor up (ThresholdSearch): the lowest
    one that cuts the floor nearly as far as any can, while the sounds keep
    their level. Where no threshold cuts the floor's windows by 8 dB with the
    sounds kept (about 10 dB of the noise between the sounds: the windows'
    figure runs under it where the floor swells), the material has no clear
    floor. The signal is the level of the loudest 2 % of windows.

    It says why there is no threshold: fewer than 200 audible windows (about 2 s
    at 48 kHz) is too short; digital silence in the gaps between the sounds means
    there is no noise to gate. A floor that changes level (the whole history is
    judged in stretches of 512 windows, about 5.5 s, each with a floor 12 dB
    under its own loudest windows) is followed to its loudest stretch, and the
    change is reported; that stretch's floor must stand out from its sounds or
    be matched by a second stretch's (a bump among a chord's decays is no
    floor). Material of short hits (most loud events fall 6 dB within 6
    windows) is percussive: the suggestion carries a fast attack, so the gate
    opens before the hit has passed, and the search judges the hits' onsets too.

    Adding a window is O(1) and allocates nothing with a memory set (the plug-in
    sets one from the start): only the last windows count, kept in order, and
    stretches are not followed. Without one (offline, as torrix-render reads a
    file) every window is kept, in a list that grows. One thread adds windows;
    any thread may ask for a suggestion (the counts and remembered levels are
    relaxed atomics: a suggestion made while windows arrive may miss the latest
    of them). A suggestion with a memory allocates nothing and costs a pass over
    the remembered windows for each threshold tried.
*/
class NoiseFloorAnalysis
{
public:
    enum class Verdict
    {
        suggested,
        tooShort,     // not enough audio yet
        silent,       // nothing but digital silence
        noClearFloor, // the quiet and the loud parts are too close
        silentGaps,   // digital silence between the sounds: no noise to gate
        shortPauses   // the pauses end before the gate's hold and release have cut the floor
    };
    static constexpr Verdict lastVerdict = Verdict::shortPauses;

    struct Suggestion
    {
        Verdict verdict;
        float floorDb; // when suggested, else as far as known
        float signalDb;
        float thresholdDb;            // when suggested
        float attackMs = 0.0f;        // fastAttackMs for percussive material, else 0: keep the user's
        float quietestFloorDb = 0.0f; // below floorDb when the floor changes level
        float floorCutDb = 0.0f;      // how far the gate is expected to cut the floor
        float soundsFromDb = 0.0f;    // the top of the floor's swings: louder windows are sounds
    };

    /** The gate the threshold is for. */
    struct Gate
    {
        double sampleRate;
        float attackMs;
        float releaseMs;
    };

    static constexpr float binWidthDb = 0.5f;
    static constexpr float lowestDb = -100.0f;
    static constexpr int numBins = 200; // lowestDb to 0 dB; louder windows count in the top bin
    static constexpr float silenceDb = -90.0f;
    static constexpr float floorSpreadPercentile = 0.1f;
    static constexpr float signalPercentile = 0.98f;
    static constexpr float swingsEdgeSpreads = 2.5f;
    static constexpr float swingsEdgeDb = 1.5f;
    static constexpr float shoulderCountingNoises = 2.0f;
    static constexpr float floorThinsOut = 0.05f; // of the peak's count: the floor's windows end there
    static constexpr int humGapBins = 2;          // a dB of nothing between a floor's levels: no end
    static constexpr int clearEndBins = 4;        // 1 to 2.5 dB over a floor's top
    static constexpr float cliffRatio = 8.0f;
    static constexpr float widestFloorDb = 8.0f;
    static constexpr float leastMarginAboveFloorDb = 3.0f;
    static constexpr float floorChangeDb = 6.0f; // stretches whose floors differ more: the floor changes
    // Windows a bin within 1 dB of a stretch's floor, over those 1.5 to 6 dB above it.
    static constexpr float standOutRatio = 2.0f;
    static constexpr int minimumWindows = 200;
    static constexpr int stretchWindows = 512;
    static constexpr float floorUnderLoudestDb = 12.0f;
    static constexpr int silentGapWindows = 3; // a run of digital silence this long is a gap
    static constexpr int silentGapsToRefuse = 4;
    static constexpr float onsetJumpDb = 10.0f; // from one window to the next: something starts
    static constexpr float eventFallDb = 6.0f;
    static constexpr int briefEventWindows = 6;
    static constexpr int minimumEvents = 4;
    static constexpr float fastAttackMs = 1.0f;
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

    /** The threshold for the windows so far, within minimumDb..maximumDb on stepDb,
        for a gate with these times (the attack is the suggestion's own for
        percussive material). */
    Suggestion suggest (float minimumDb, float maximumDb, float stepDb, const Gate& gate) const;

    /** A suggestion worked out a few thresholds at a time, by a thread that may
        spend only so long at once (an LV2 plug-in's audio thread): begun with
        beginSuggestion(), finished by advance(). Holds its own copy of the
        remembered windows, so windows may keep arriving; allocates nothing. */
    class Pending
    {
    public:
        /** Tries up to `thresholds` more; true once get() is the suggestion. */
        bool advance (int thresholds);
        const Suggestion& get() const { return suggestion; }

    private:
        friend class NoiseFloorAnalysis;

        std::array<float, maxRememberedWindows> levels;
        std::array<std::uint8_t, maxRememberedWindows> flags;
        std::optional<ThresholdSearch> search;
        Suggestion suggestion { Verdict::tooShort, lowestDb, lowestDb, 0.0f };
        float minimumDb = 0.0f, maximumDb = 0.0f, stepDb = 0.0f;
        bool done = true;
    };

    /** With a memory set: starts a suggestion, as suggest() would give it, for the
        windows remembered now. */
    void beginSuggestion (Pending& pending, float minimumDb, float maximumDb, float stepDb,
                          const Gate& gate) const;

    /** Why a verdict gives no threshold, in a few words ("not enough audio yet"). */
    static const char* reasonFor (Verdict verdict);

private:
    using Histogram = std::array<std::int32_t, numBins>;

    /** The lowest clear peak of a histogram and its spread below. */
    struct Floor
    {
        bool found = false;
        float levelDb = lowestDb;
        float spreadDb = 0.0f;
        float topDb = lowestDb; // the cliff its windows end at above the peak, if they end at one

        /** The top of the floor's swings: what is louder is a sound. A floor whose
            level moves between two values (a hum beating with the windows) reaches
            further than its peak's spread says. */
        float edgeDb() const
        {
            return std::max (levelDb + swingsEdgeSpreads * spreadDb + swingsEdgeDb, topDb + swingsEdgeDb);
        }
    };
    /** In a stretch, skipShoulders is false: a chord's decays may outnumber the
        floor's windows there, and leave the floor a shoulder of their own peak. */
    static Floor findFloor (const Histogram& bins, bool skipShoulders);
    void startSuggestion (Pending& pending, const float* levels, std::uint8_t* flags, int count,
                          float minimumDb, float maximumDb, float stepDb, const Gate& gate) const;

    static int binOf (float levelDb);
    static float levelOfBin (int bin);
    void count (int bin, int change);
    void followEvents (float levelDb);
    void followStretch (int bin);
    /** The counts as they are now, and how many of them in all. */
    std::int32_t snapshot (Histogram& bins) const;

    std::array<std::atomic<std::int32_t>, numBins> counts;

    // The remembered windows' levels, oldest first from `oldest`.
    std::array<std::atomic<float>, maxRememberedWindows> remembered;
    std::atomic<int> oldestForReaders { 0 }, numRememberedForReaders { 0 };
    int memory = 0;
    std::vector<float> everyLevel; // without a memory
    int oldest = 0;
    int numRemembered = 0;

    // Digital silence between sounds; written by the adding thread.
    int silentRun = 0;
    bool heardSound = false;
    std::atomic<std::int32_t> silentGaps { 0 };

    // Loud events and how soon they fall away.
    float previousLevelDb = lowestDb;
    bool inEvent = false;
    float eventPeakDb = lowestDb;
    int eventWindows = 0;
    std::atomic<std::int32_t> events { 0 };
    std::atomic<std::int32_t> briefEvents { 0 };

    /** A stretch's floor: its level, spread and the top of its swings. */
    struct StretchFloor
    {
        std::atomic<float> edgeDb { lowestDb }, levelDb { lowestDb }, spreadDb { 0.0f };
        std::atomic<bool> standsOut { false }; // from its stretch's sounds: a floor even alone

        void store (float edge, float level, float spread, bool clear);
        void storeFrom (const StretchFloor& other);
    };

    // The current stretch, and the two loudest floors and the quietest of those done.
    std::array<std::atomic<std::int32_t>, numBins> stretch;
    int stretchLength = 0;
    StretchFloor loudestStretch, runnerUpStretch;
    std::atomic<float> quietestStretchFloorDb { 0.0f };
    std::atomic<int> stretchesWithFloor { 0 };
};

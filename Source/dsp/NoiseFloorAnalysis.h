#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** Suggests a threshold for a recording from the gate detector's own levels: the
    level of each 512-sample window (both channels linked), as the gate compares
    it with the threshold.

    The rule: the windows' levels go into a histogram of 0.5 dB bins. Digital
    silence (at or below -90 dB) is left out: it is no recording's noise floor.
    The noise floor is the lowest clear peak of the histogram (the level the
    recording rests at between its sounds), and its spread the distance from
    that peak down to the floor's own 10th percentile, read on the peak's lower
    side, which no sound reaches. A floor that swings (brown noise, room tone)
    swings as far above its peak as below, and the gate must neither open on
    those swings nor leave the floor on its ramp, which reaches full cut only
    7 dB under the threshold: the threshold goes 8 dB plus 1.4 times the spread
    over the floor. It stays 2 dB under the quietest sounds (the quietest 5 % of
    the windows above the floor's swings), so the gate does not close on a soft
    word ending; if that leaves it less than 3 dB over the floor, the material
    has no clear floor. The signal is the level of the loudest 2 % of windows.

    It says why there is no threshold: fewer than 200 audible windows (about 2 s
    at 48 kHz) is too short; digital silence in the gaps between the sounds means
    there is no noise to gate. A floor that changes level (the whole history is
    judged in stretches of 512 windows, about 5.5 s, each with a floor 15 dB
    under its own loudest windows) is followed to its loudest stretch, and the
    change is reported. Material of short hits (most loud
    events fall 6 dB within 6 windows) is percussive: the suggestion carries a
    fast attack, so the gate opens before the hit has passed.

    Adding a window is O(1) and allocates nothing, so the audio thread can feed it
    (once a stretch it reads its 200 bins); with a memory set, only the last
    windows count and stretches are not kept. One thread adds windows; any thread
    may ask for a suggestion (the counts are relaxed atomics: a suggestion made
    while windows arrive may miss the latest of them).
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
        silentGaps    // digital silence between the sounds: no noise to gate
    };
    static constexpr Verdict lastVerdict = Verdict::silentGaps;

    struct Suggestion
    {
        Verdict verdict;
        float floorDb; // when suggested, else as far as known
        float signalDb;
        float thresholdDb;            // when suggested
        float attackMs = 0.0f;        // fastAttackMs for percussive material, else 0: keep the user's
        float quietestFloorDb = 0.0f; // below floorDb when the floor changes level
        float aboveSwingsDb = 0.0f;   // where the floor alone would put the threshold
        float quietestSoundDb = 0.0f; // the quietest sounds' level, which caps it
    };

    static constexpr float binWidthDb = 0.5f;
    static constexpr float lowestDb = -100.0f;
    static constexpr int numBins = 200; // lowestDb to 0 dB; louder windows count in the top bin
    static constexpr float silenceDb = -90.0f;
    static constexpr float floorSpreadPercentile = 0.1f;
    static constexpr float signalPercentile = 0.98f;
    static constexpr float marginAboveFloorDb = 8.0f;
    static constexpr float marginPerSpreadDb = 1.4f;
    static constexpr float quietSoundEdgeSpreads = 2.5f;
    static constexpr float quietSoundEdgeDb = 1.5f;
    static constexpr float quietSoundShare = 0.05f;
    static constexpr float ceilingOverQuietSoundDb = -2.0f;
    static constexpr float leastMarginAboveFloorDb = 3.0f;
    static constexpr float floorChangeDb = 6.0f; // stretches whose floors differ more: the floor changes
    static constexpr int minimumWindows = 200;
    static constexpr int stretchWindows = 512;
    static constexpr float stretchFloorUnderLoudestDb = 15.0f;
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

    /** The threshold for the windows so far, within minimumDb..maximumDb on stepDb. */
    Suggestion suggest (float minimumDb, float maximumDb, float stepDb) const;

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

        float thresholdDb() const { return levelDb + marginAboveFloorDb + marginPerSpreadDb * spreadDb; }
    };
    static Floor findFloor (const Histogram& bins);

    static int binOf (float levelDb);
    static float levelOfBin (int bin);
    void count (int bin, int change);
    void followEvents (float levelDb);
    void followStretch (int bin);
    /** The counts as they are now, and how many of them in all. */
    std::int32_t snapshot (Histogram& bins) const;

    std::array<std::atomic<std::int32_t>, numBins> counts;

    // The remembered windows' bins, oldest first from `oldest`; used by one thread.
    std::array<std::uint8_t, maxRememberedWindows> remembered {};
    int memory = 0;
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

    // The current stretch, and the loudest and quietest floors of those done.
    std::array<std::atomic<std::int32_t>, numBins> stretch;
    int stretchLength = 0;
    std::atomic<float> loudestStretchThresholdDb { lowestDb };
    std::atomic<float> loudestStretchFloorDb { lowestDb };
    std::atomic<float> loudestStretchSpreadDb { 0.0f };
    std::atomic<float> quietestStretchFloorDb { 0.0f };
    std::atomic<bool> anyStretch { false };
};

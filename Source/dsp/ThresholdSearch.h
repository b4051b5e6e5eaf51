#pragma once

#include <array>
#include <cstdint>

/** Finds a threshold by trying the gate on a recording's own window levels.

    The levels are those of the detector's 512-sample windows, in order. Windows
    above the top of the floor's swings are sounds; the quiet windows from 400 ms
    after a sound (the gate's hold and release) to just before the next are the
    floor (from 150 ms, the end of the hold, where no pause is that long). A sound
    is heard from where it rises out of the floor (2.5 dB over the floor's power)
    to where it sinks back into it (a lone window that stays 1 dB over the floor's
    level is a dip within it), and so is a quieter one that rises 6 dB out of
    a swinging floor; its first 2.8 attack time constants after a pause (from its
    rise out of the floor, at most two windows before it first stands clear of
    it, or from the window before it leaps 12 dB out of the floor's range) are
    the attack's to lose, whatever the threshold, except for percussive
    material, whose transients are the point. Two windows within a sound that
    sink to within 4 dB of the floor's power may or may not hold a pause (the
    sound in them may be under the floor's power): the rise after them is judged,
    but only against what "kept" allows.

    Each candidate threshold, in 0.5 dB steps, is gated with the gate's own state
    machine, ramp, hold, attack and release, a quarter window at a time, on the
    level the detector's sliding window holds there (power from the last window
    and this one, in proportion). A threshold is safe while the sounds lose at
    most 0.5 dB in all and no 50 ms of them (10 dB over the floor) more than
    2 dB (3 dB across a rise after a near pause), each inside what "kept" allows:
    the levels are a window's, not the sample's the gate sees. The pick is the
    lowest safe threshold that cuts the floor within 0.5 dB of the most any safe
    threshold cuts (as far over the floor as the cut needs, and no further into
    the quiet sounds), and at least 1 dB under the first that was not safe.

    Allocates nothing: the caller lends the levels and room for one flag a
    window. Costs one pass over the windows per threshold tried.
*/
class ThresholdSearch
{
public:
    struct Gate
    {
        double sampleRate;
        float attackMs;
        float releaseMs;
        bool percussive; // the onsets are judged too
    };

    /** What the gate does at one threshold, as far as the levels tell. */
    struct Figures
    {
        float floorCutDb = 0.0f;       // how far the floor's power goes down
        float soundChangeDb = 0.0f;    // the heard sounds' power, out against in
        float worstStretchDb = 0.0f;   // the most 50 ms of a sound goes down (negative)
        int worstStretchAt = -1;       // the window it starts at; -1 where none was judged
        float worstReopeningDb = 0.0f; // the same for 50 ms that holds a sound's rise after a near pause
    };

    struct Result
    {
        bool found = false;          // a safe threshold that cuts the floor usefully
        bool pausesTooShort = false; // none, and the floor is only heard before the gate has closed
        float thresholdDb = 0.0f;
        Figures figures;
    };

    static constexpr float heardOverFloorDb = 2.5f;
    static constexpr float soundOverFloorDb = 6.0f;
    static constexpr float dipOverFloorDb = 1.0f; // a lone window this far over the floor's level: no pause
    static constexpr int riseWindows = 2;         // of a sound's onset before it stands clear of the floor
    static constexpr float leapDb = 12.0f;        // in one window, from within 8 dB of the floor: an onset
    static constexpr float leapFromFloorDb = 8.0f;
    static constexpr float judgedOverFloorDb = 10.0f;
    static constexpr double afterSoundMs = 400.0;
    static constexpr double holdMarginMs = 50.0;
    static constexpr int minimumFloorWindows = 100; // about a second
    static constexpr int minimumLoudWindows = 10;   // 10 dB over the floor: something to keep
    static constexpr int beforeSoundWindows = 2;
    static constexpr double stretchMs = 50.0;
    static constexpr float settlingTimeConstants = 2.8f; // from -48 dB to within 3 dB of open
    static constexpr float leastSoundChangeDb = -0.5f;
    static constexpr float leastStretchChangeDb = -2.0f;
    // Two windows this close to the floor's power may hold a pause (the sound in
    // them under the floor's power) or not: the attack's loss on the rise after
    // them is held to what "kept" allows, with no margin.
    static constexpr float nearPauseOverFloorDb = 4.0f;
    static constexpr float leastReopeningChangeDb = -3.0f;
    static constexpr float moreThanAtLowestDb = 0.5f;
    static constexpr float nearBestCutDb = 0.5f;
    // 10 dB of the noise between the sounds: the windows' own figure runs under
    // it where the floor swells (room tone 10 dB under speech: 7 to 8 dB for 12 to 17).
    static constexpr float usefulCutDb = 8.0f;
    static constexpr float candidateStepDb = 0.5f;
    static constexpr int backOffThresholds = 1; // the pick stays 1 dB under the first unsafe threshold
    static constexpr float plateauRiseDb = 0.25f;
    static constexpr int plateauCandidates = 12; // 6 dB
    static constexpr int subSteps = 4;
    static constexpr int maxStretchWindows = 32; // 50 ms at 192 kHz is 19
    static constexpr int maxCandidates = 200;    // 100 dB of thresholds

    /** Where the floor lies: its level (the histogram's peak) and the top of its swings. */
    struct Floor
    {
        float levelDb;
        float edgeDb;
    };

    /** `flags` must hold `count` bytes; the search writes them. */
    ThresholdSearch (const float* levels, std::uint8_t* flags, int count, const Floor& floor,
                     const Gate& gate);

    /** Gates the levels at one threshold. */
    Figures tryThreshold (float thresholdDb) const;

    /** The pick from lowestDb up to highestDb, a few thresholds at a time, so a
        thread that may spend only so long at once can share the work out: start,
        then advance until it says it is done, then the result. */
    void start (float lowestDb, float highestDb);
    bool advance (int thresholds);
    Result result() const;

private:
    enum Flag : std::uint8_t
    {
        floorWindow = 1,
        heardWindow = 2,
        openingWindow = 4,   // a heard sound's first windows after a pause
        reopeningWindow = 8, // its first windows after it sank to within a few dB of the floor
    };

    /** The levels that tell a sound from the floor, and how long the attack takes. */
    struct SoundBounds
    {
        float heardDb = 0.0f;
        float soundDb = 0.0f;
        double nearPausePairPower = 0.0; // two windows' powers summed
        int settling = 0;                // windows
    };

    void markFloor (float edgeDb);
    /** Keeps the floor windows that come `windowsAfterSound` or more after a sound,
        unless `onlyIfEnough` and they are too few; says whether it kept them. */
    bool keepFloorAfter (int windowsAfterSound, float edgeDb, bool onlyIfEnough);
    void markSounds (float edgeDb, float floorLevelDb);
    /** Where a sound that first stands clear of the floor at `firstSound` rose
        out of it, no earlier than `earliest`. */
    int riseOf (int firstSound, int earliest, float heardDb) const;
    /** Marks the sound's rises, from `from` to `end`, after two windows that
        sink to within nearPauseOverFloorDb of the floor's power. */
    void markReopenings (int from, int end, const SoundBounds& bounds);
    bool isSafe (const Figures& figures) const;

    const float* levels;
    std::uint8_t* flags;
    int count;
    Gate gate;
    float floorPowerDb = -100.0f;
    double floorPower = 0.0;
    double judgedPower = 0.0; // of a window 10 dB over the floor
    int floorWindowCount = 0;
    bool floorOnlyInShortPauses = false;
    int loudWindows = 0;

    // The search so far: every threshold tried was safe but the last.
    float lowestTriedDb = 0.0f, highestTriedDb = 0.0f;
    std::array<Figures, maxCandidates> tried {};
    int numTried = 0, numSafe = 0, lastRise = 0;
    float bestCutDb = 0.0f, baselineWorstDb = 0.0f, baselineReopeningDb = 0.0f;
    bool done = true;
};

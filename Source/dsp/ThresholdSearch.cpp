#include "ThresholdSearch.h"

#include "FastMath.h"
#include "GateMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float silenceDb = -90.0f;

// Levels run from -100 dB to a few dB over full scale: well inside exp10's range.
double powerOf (float levelDb) { return fast_math::exp10 (0.1f * std::min (levelDb, 150.0f)); }
float dbOf (double powerRatio)
{
    return static_cast<float> (10.0 * std::log10 (std::max (powerRatio, 1.0e-30)));
}

/** A level as a power ratio, for gate::gateStep: compared with the thresholds'
    powers, and turned into dB only on the ramp. */
struct LevelAsPower
{
    struct Limits
    {
        explicit Limits (const gate::Thresholds& t)
            : thresholds (t)
            , open (exactPowerOf (t.openDb))
            , close (exactPowerOf (t.closeDb))
            , rangeBottom (exactPowerOf (t.rangeBottomDb))
        {}

        static double exactPowerOf (float levelDb) { return std::pow (10.0, 0.1 * levelDb); }

        const gate::Thresholds& thresholds;
        double open, close, rangeBottom;
    };

    double power;
    const Limits& limits;

    bool aboveOpen() const { return power > limits.open; }
    bool belowClose() const { return power < limits.close; }
    bool atOrBelowClose() const { return power <= limits.close; }
    bool belowRangeBottom() const { return power < limits.rangeBottom; }
    float db() const { return dbOf (power); }
    const gate::Thresholds& thresholds() const { return limits.thresholds; }
};
} // namespace

ThresholdSearch::ThresholdSearch (const float* levelsToUse, std::uint8_t* flagsToUse, int numWindows,
                                  const Floor& floor, const Gate& gateToTry)
    : levels (levelsToUse)
    , flags (flagsToUse)
    , count (numWindows)
    , gate (gateToTry)
{
    std::fill (flags, flags + count, std::uint8_t { 0 });
    markFloor (floor.edgeDb);
    markSounds (floor.edgeDb, floor.levelDb);
}

void ThresholdSearch::markFloor (float edgeDb)
{
    // Backwards first: how far the next sound is.
    int nextSound = count + beforeSoundWindows + 1;
    for (int i = count; --i >= 0;)
    {
        if (levels[i] > edgeDb)
            nextSound = i;
        flags[i] = nextSound - i > beforeSoundWindows && levels[i] > silenceDb ? floorWindow : 0;
    }

    // From the gate's steady state after a sound; in material whose pauses are
    // all shorter than that, from the end of the hold.
    floorOnlyInShortPauses =
        ! keepFloorAfter (gate::windowsSpanning (afterSoundMs, gate.sampleRate), edgeDb, true);
    if (floorOnlyInShortPauses)
        keepFloorAfter (gate::windowsSpanning (gate::holdTimeMs + holdMarginMs, gate.sampleRate), edgeDb,
                        false);
}

bool ThresholdSearch::keepFloorAfter (int windowsAfterSound, float edgeDb, bool onlyIfEnough)
{
    int floorWindows = 0;
    for (int i = 0, lastSound = 0; i < count; ++i) // the gate starts open, as after a sound
    {
        if (levels[i] > edgeDb)
            lastSound = i;
        floorWindows += (flags[i] & floorWindow) && i - lastSound > windowsAfterSound ? 1 : 0;
    }
    if (onlyIfEnough && floorWindows < minimumFloorWindows)
        return false;

    double sum = 0.0;
    for (int i = 0, lastSound = 0; i < count; ++i)
    {
        if (levels[i] > edgeDb)
            lastSound = i;
        if ((flags[i] & floorWindow) && i - lastSound > windowsAfterSound)
            sum += powerOf (levels[i]);
        else
            flags[i] &= static_cast<std::uint8_t> (~floorWindow);
    }
    floorWindowCount = floorWindows;
    floorPower = floorWindows > 0 ? sum / floorWindows : powerOf (edgeDb);
    floorPowerDb = dbOf (floorPower);
    return true;
}

void ThresholdSearch::markSounds (float edgeDb, float floorLevelDb)
{
    // A sound is heard over the stretch around it that stands out of the floor:
    // of its power, or of its level where the floor changes and the louder one
    // is gated (the power is the whole recording's).
    const float floorDb = std::max (floorPowerDb, floorLevelDb);
    SoundBounds bounds;
    bounds.heardDb = floorDb + heardOverFloorDb;
    bounds.soundDb = std::min (edgeDb, floorDb + soundOverFloorDb); // quiet words over a swinging floor too
    bounds.nearPausePairPower = 2.0 * powerOf (floorDb + nearPauseOverFloorDb);
    bounds.settling =
        gate.percussive ? 0 : gate::windowsSpanning (settlingTimeConstants * gate.attackMs, gate.sampleRate);
    judgedPower = powerOf (floorDb + judgedOverFloorDb);
    // A lone window that dips under the heard level but stays over the floor's
    // is a dip within the sound, not a pause after it.
    auto goesOn = [&] (int w) {
        return levels[w] >= bounds.heardDb || (levels[w] > floorLevelDb + dipOverFloorDb && w + 1 < count &&
                                               levels[w + 1] >= bounds.heardDb);
    };
    for (int i = 0; i < count;)
    {
        if (! (levels[i] >= bounds.heardDb))
        {
            ++i;
            continue;
        }
        int end = i, firstSound = -1;
        for (; end < count && goesOn (end); ++end)
            if (firstSound < 0 && levels[end] > bounds.soundDb)
                firstSound = end;
        if (firstSound >= 0)
        {
            // The attack's opening: from the sound's rise out of the floor, not from a
            // swing of the floor that happens to run into it.
            const int openFrom = riseOf (firstSound, i, bounds.heardDb);
            for (int j = i; j < end; ++j)
            {
                flags[j] |= heardWindow | (j - openFrom < bounds.settling ? openingWindow : 0);
                loudWindows += levels[j] >= floorDb + judgedOverFloorDb ? 1 : 0;
            }
            markReopenings (openFrom + bounds.settling, end, bounds);
        }
        i = end;
    }

    // A sound that leaps out of the floor's range in one window opens the gate
    // anew, even where the floor's swings ran into it from the last sound.
    if (bounds.settling > 0)
        for (int j = 1; j < count; ++j)
            if ((flags[j] & heardWindow) && levels[j - 1] <= floorDb + leapFromFloorDb &&
                levels[j] >= levels[j - 1] + leapDb)
                for (int k = j - 1; k < std::min (count, j - 1 + bounds.settling); ++k)
                    if (flags[k] & heardWindow)
                        flags[k] |= openingWindow;
}

int ThresholdSearch::riseOf (int firstSound, int earliest, float heardDb) const
{
    int from = firstSound;
    while (from > earliest && levels[from - 1] >= heardDb)
        --from;
    return std::max (firstSound - riseWindows, from);
}

void ThresholdSearch::markReopenings (int from, int end, const SoundBounds& bounds)
{
    if (bounds.settling == 0)
        return;
    for (int j = from; j + 1 < end; ++j)
    {
        if (powerOf (levels[j]) + powerOf (levels[j + 1]) >= bounds.nearPausePairPower)
            continue;
        int rise = j + 2;
        while (rise < end && ! (levels[rise] > bounds.soundDb))
            ++rise;
        if (rise >= end)
            return;
        const int reopenFrom = riseOf (rise, j + 2, bounds.heardDb);
        for (int k = reopenFrom; k < std::min (end, reopenFrom + bounds.settling); ++k)
            flags[k] |= reopeningWindow;
        j = reopenFrom + bounds.settling - 1;
    }
}

ThresholdSearch::Figures ThresholdSearch::tryThreshold (float thresholdDb) const
{
    const gate::Thresholds thresholds (thresholdDb);
    const LevelAsPower::Limits limits (thresholds);
    const int stepSamples = gate::windowLength / subSteps;
    // The one-pole smoothing a step at a time: a sample rate of steps.
    const auto stepsPerSecond = static_cast<float> (gate.sampleRate / stepSamples);
    const float attack = gate::smoothingCoefficient (gate.attackMs, stepsPerSecond);
    const float release = gate::smoothingCoefficient (gate.releaseMs, stepsPerSecond);
    const int holdLength = gate::holdLengthSamples (gate.sampleRate);
    const int stretchWindows = std::clamp (
        static_cast<int> (std::lround (stretchMs * gate.sampleRate / 1000.0 / gate::windowLength)), 1,
        maxStretchWindows);

    bool open = true;
    int holdLeft = 0;
    float gainDb = 0.0f, gainDbOfPower = 0.0f;
    double gainPower = 1.0;
    double floorIn = 0, floorOut = 0, soundIn = 0, soundOut = 0;
    std::array<double, maxStretchWindows> stretchIns {}, stretchOuts {};
    std::array<bool, maxStretchWindows> stretchReopens {};
    int stretchLength = 0;
    Figures figures;

    // A gate held open at 0 dB, or closed below its ramp at a gain that has settled,
    // stays so through a window: most windows, taken whole.
    const float closedDb = gate::closedGainDb;
    const bool closedGainSettles = gate::smoothGainDb (closedDb, closedDb, attack, release) == closedDb;
    const double closedPower = powerOf (closedDb);

    for (int i = 0; i < count; ++i)
    {
        const float levelBefore = levels[std::max (i - 1, 0)];
        double powerGain = 0.0;
        if (holdLeft >= gate::windowLength && gainDb == 0.0f)
        {
            holdLeft -= gate::windowLength;
            open = true;
            powerGain = static_cast<double> (subSteps); // 1 a step, exactly
        }
        else if (holdLeft <= 0 && ! open && std::max (levelBefore, levels[i]) < thresholds.rangeBottomDb &&
                 gainDb == closedDb && closedGainSettles)
        {
            holdLeft = 0;
            for (int step = 0; step < subSteps; ++step) // summed as the steps would be
                powerGain += closedPower;
        }
        else
        {
            // The detector's 512 samples slide: a quarter of the way into this window
            // they still hold three quarters of the last one.
            const double powerBefore = powerOf (levelBefore), powerNow = powerOf (levels[i]);
            for (int step = 0; step < subSteps; ++step)
            {
                // The state machine a quarter window at a time.
                float targetDb;
                if (holdLeft > 0)
                {
                    holdLeft -= stepSamples;
                    open = true;
                    targetDb = 0.0f;
                }
                else
                {
                    holdLeft = 0;
                    const int heardNow = step + 1;
                    if (heardNow == subSteps)
                        targetDb = gate::gateTargetDb (open, holdLeft, levels[i], thresholds, holdLength);
                    else
                        targetDb = gate::gateStep (
                            open, holdLeft,
                            LevelAsPower { (powerBefore * (subSteps - heardNow) + powerNow * heardNow) /
                                               subSteps,
                                           limits },
                            holdLength);
                }
                gainDb = gate::smoothGainDb (gainDb, targetDb, attack, release);
                if (gainDb != gainDbOfPower) // the gain rests at 0 or -48 dB most of the time
                {
                    gainDbOfPower = gainDb;
                    gainPower = powerOf (gainDb);
                }
                powerGain += gainPower;
            }
        }
        powerGain /= subSteps;

        const auto flag = flags[i];
        if (flag == 0)
        {
            stretchLength = 0;
            continue;
        }
        const double in = powerOf (levels[i]);
        if (flag & floorWindow)
        {
            floorIn += in;
            floorOut += in * powerGain;
        }

        // The heard sounds past their openings, and every 50 ms of them.
        const bool judged = (flag & heardWindow) && ! (flag & openingWindow);
        if (! judged)
        {
            stretchLength = 0;
            continue;
        }
        soundIn += in;
        soundOut += in * powerGain;
        const auto slot = static_cast<size_t> (i % maxStretchWindows);
        stretchIns[slot] = in;
        stretchReopens[slot] = (flag & reopeningWindow) != 0;
        stretchOuts[slot] = in * powerGain;
        if (++stretchLength >= stretchWindows)
        {
            double stretchIn = 0.0, stretchOut = 0.0;
            bool reopens = false;
            for (int back = 0; back < stretchWindows; ++back)
            {
                const auto at = static_cast<size_t> ((i - back) % maxStretchWindows);
                stretchIn += stretchIns[at];
                stretchOut += stretchOuts[at];
                reopens = reopens || stretchReopens[at];
            }
            if (stretchIn >= stretchWindows * judgedPower)
            {
                const float changeDb = dbOf (stretchOut / stretchIn);
                if (reopens)
                    figures.worstReopeningDb = std::min (figures.worstReopeningDb, changeDb);
                else if (changeDb < figures.worstStretchDb)
                {
                    figures.worstStretchDb = changeDb;
                    figures.worstStretchAt = i - stretchWindows + 1;
                }
            }
        }
    }

    figures.floorCutDb = floorIn > 0.0 ? dbOf (floorIn / std::max (floorOut, 1.0e-30)) : 0.0f;
    figures.soundChangeDb = soundIn > 0.0 ? dbOf (soundOut / soundIn) : 0.0f;
    return figures;
}

bool ThresholdSearch::isSafe (const Figures& figures) const
{
    // Where the sounds lose more than that at the lowest threshold already (the
    // window levels cannot tell why), a little more than they lose there.
    auto keeps = [] (float worstDb, float leastDb, float atLowestDb) {
        return worstDb >= std::min (leastDb, atLowestDb - moreThanAtLowestDb);
    };
    return figures.soundChangeDb >= leastSoundChangeDb &&
           keeps (figures.worstStretchDb, leastStretchChangeDb, baselineWorstDb) &&
           keeps (figures.worstReopeningDb, leastReopeningChangeDb, baselineReopeningDb);
}

void ThresholdSearch::start (float lowestDb, float highestDb)
{
    lowestTriedDb = lowestDb;
    highestTriedDb = highestDb;
    numTried = numSafe = lastRise = 0;
    bestCutDb = baselineWorstDb = baselineReopeningDb = 0.0f;
    done = false;
}

bool ThresholdSearch::advance (int thresholds)
{
    // Up from the lowest until the sounds suffer; the most those thresholds cut.
    for (; ! done && thresholds > 0; --thresholds)
    {
        const float thresholdDb = lowestTriedDb + candidateStepDb * static_cast<float> (numTried);
        if (numTried == maxCandidates || thresholdDb > highestTriedDb ||
            numTried - lastRise > plateauCandidates)
        {
            done = true;
            break;
        }
        const auto figures = tried[(size_t) numTried] = tryThreshold (thresholdDb);
        if (numTried++ == 0)
        {
            baselineWorstDb = figures.worstStretchDb;
            baselineReopeningDb = figures.worstReopeningDb;
        }
        if (! isSafe (figures))
        {
            done = true;
            break;
        }
        ++numSafe;

        // Once the cut stops growing, higher thresholds only risk the sounds.
        if (figures.floorCutDb > bestCutDb + plateauRiseDb)
            lastRise = numTried - 1;
        bestCutDb = std::max (bestCutDb, figures.floorCutDb);
    }
    return done;
}

ThresholdSearch::Result ThresholdSearch::result() const
{
    Result picked;
    if (! done || loudWindows < minimumLoudWindows)
        return picked;
    if (bestCutDb < usefulCutDb || floorWindowCount == 0)
    {
        picked.pausesTooShort = floorOnlyInShortPauses;
        return picked;
    }

    // The window levels are coarser than the gate's own: the pick keeps clear of
    // the first threshold that was not safe.
    const int highest = numSafe - 1 - (numTried > numSafe ? backOffThresholds : 0);
    for (int i = 0; i < numSafe; ++i)
        if (tried[(size_t) i].floorCutDb >= bestCutDb - nearBestCutDb || i >= highest)
        {
            picked.found = true;
            picked.thresholdDb = lowestTriedDb + candidateStepDb * static_cast<float> (i);
            picked.figures = tried[(size_t) i];
            break;
        }
    return picked;
}

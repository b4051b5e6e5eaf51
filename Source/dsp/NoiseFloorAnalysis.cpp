#include "NoiseFloorAnalysis.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

/** The level at which a histogram's count from the bottom bin reaches `wanted`,
    read within its bin. */
float levelWhereCountReaches (const std::array<std::int32_t, NoiseFloorAnalysis::numBins>& bins, int firstBin,
                              float wanted)
{
    float seen = 0.0f;
    for (int bin = firstBin; bin < NoiseFloorAnalysis::numBins; ++bin)
    {
        const auto here = static_cast<float> (bins[static_cast<size_t> (bin)]);
        if (seen + here >= wanted && here > 0.0f)
            return NoiseFloorAnalysis::lowestDb +
                   (static_cast<float> (bin) + (wanted - seen) / here) * NoiseFloorAnalysis::binWidthDb;
        seen += here;
    }
    return 0.0f;
}
} // namespace

NoiseFloorAnalysis::NoiseFloorAnalysis() { reset(); }

void NoiseFloorAnalysis::reset()
{
    for (auto& bin : counts)
        bin.store (0, relaxed);
    for (auto& bin : stretch)
        bin.store (0, relaxed);
    oldest = 0;
    numRemembered = 0;
    oldestForReaders.store (0, relaxed);
    numRememberedForReaders.store (0, relaxed);
    everyLevel.clear();
    silentRun = 0;
    heardSound = false;
    silentGaps.store (0, relaxed);
    previousLevelDb = lowestDb;
    inEvent = false;
    events.store (0, relaxed);
    briefEvents.store (0, relaxed);
    stretchLength = 0;
    stretchesWithFloor.store (0, relaxed);
}

void NoiseFloorAnalysis::setMemory (int windows)
{
    memory = std::clamp (windows, 0, maxRememberedWindows);
    reset();
}

int NoiseFloorAnalysis::binOf (float levelDb)
{
    // A NaN level reads as the bottom bin, as the detector reads it as its floor.
    const float place = (levelDb - lowestDb) / binWidthDb;
    if (! (place > 0.0f))
        return 0;
    return std::min (static_cast<int> (place), numBins - 1);
}

float NoiseFloorAnalysis::levelOfBin (int bin)
{
    return lowestDb + (static_cast<float> (bin) + 0.5f) * binWidthDb;
}

void NoiseFloorAnalysis::count (int bin, int change)
{
    auto& counter = counts[static_cast<size_t> (bin)];
    counter.store (counter.load (relaxed) + change, relaxed);
}

std::int32_t NoiseFloorAnalysis::snapshot (Histogram& bins) const
{
    std::int32_t total = 0;
    for (size_t bin = 0; bin < bins.size(); ++bin)
        total += bins[bin] = counts[bin].load (relaxed);
    return total;
}

int NoiseFloorAnalysis::getNumWindows() const
{
    Histogram bins;
    return snapshot (bins);
}

void NoiseFloorAnalysis::addWindow (float levelDb)
{
    levelDb = levelDb > lowestDb ? levelDb : lowestDb; // NaN as the detector reads it: its floor
    const int bin = binOf (levelDb);

    if (memory > 0)
    {
        if (numRemembered == memory)
        {
            count (binOf (remembered[static_cast<size_t> (oldest)].load (relaxed)), -1);
            oldest = (oldest + 1) % memory;
            --numRemembered;
        }
        remembered[static_cast<size_t> ((oldest + numRemembered) % memory)].store (levelDb, relaxed);
        ++numRemembered;
        oldestForReaders.store (oldest, relaxed);
        numRememberedForReaders.store (numRemembered, relaxed);
    }
    else
    {
        everyLevel.push_back (levelDb);
        followStretch (bin);
    }

    count (bin, +1);

    const bool silent = ! (levelDb > silenceDb);
    if (silent && ++silentRun == silentGapWindows && heardSound)
        silentGaps.store (silentGaps.load (relaxed) + 1, relaxed);
    if (! silent)
    {
        silentRun = 0;
        heardSound = true;
    }

    followEvents (silent ? lowestDb : levelDb);
}

void NoiseFloorAnalysis::followEvents (float levelDb)
{
    auto finish = [this] {
        events.store (events.load (relaxed) + 1, relaxed);
        if (eventWindows <= briefEventWindows)
            briefEvents.store (briefEvents.load (relaxed) + 1, relaxed);
        inEvent = false;
    };

    if (levelDb >= previousLevelDb + onsetJumpDb)
    {
        if (inEvent)
            finish();
        inEvent = true;
        eventPeakDb = levelDb;
        eventWindows = 0;
    }
    else if (inEvent)
    {
        ++eventWindows;
        if (eventWindows <= 3) // a hit still rising
            eventPeakDb = std::max (eventPeakDb, levelDb);
        if (levelDb < eventPeakDb - eventFallDb || eventWindows > 8 * briefEventWindows)
            finish();
    }
    previousLevelDb = levelDb;
}

void NoiseFloorAnalysis::followStretch (int bin)
{
    auto& counter = stretch[static_cast<size_t> (bin)];
    counter.store (counter.load (relaxed) + 1, relaxed);
    if (++stretchLength < stretchWindows)
        return;

    // Once a stretch, O(numBins): about one bin a window.
    Histogram bins;
    std::int32_t audible = 0;
    for (size_t b = 0; b < bins.size(); ++b)
    {
        bins[b] = stretch[b].exchange (0, relaxed);
        audible += b > static_cast<size_t> (binOf (silenceDb)) ? bins[b] : 0;
    }
    stretchLength = 0;

    // A stretch without pauses (a held chord, a tone) has no floor of its own:
    // its lowest peak must lie well under its loudest windows.
    const auto floor = findFloor (bins, false);
    const float loudestDb =
        levelWhereCountReaches (bins, binOf (silenceDb) + 1, signalPercentile * static_cast<float> (audible));
    if (audible < minimumWindows || ! floor.found || floor.levelDb > loudestDb - floorUnderLoudestDb)
        return;

    // Windows crowd around a floor's level; a chord's decays spread out evenly.
    const int floorBin = binOf (floor.levelDb);
    auto windowsPerBin = [&] (int fromBin, int toBin) {
        float sum = 0.0f;
        for (int b = std::max (fromBin, 0); b <= std::min (toBin, numBins - 1); ++b)
            sum += static_cast<float> (bins[static_cast<size_t> (b)]);
        return sum / static_cast<float> (toBin - fromBin + 1);
    };
    const bool standsOut = windowsPerBin (floorBin - 2, floorBin + 2) >=
                           standOutRatio * windowsPerBin (floorBin + 3, floorBin + 12);

    const int done = stretchesWithFloor.load (relaxed);
    if (done == 0 || floor.edgeDb() > loudestStretch.edgeDb.load (relaxed))
    {
        runnerUpStretch.storeFrom (loudestStretch);
        loudestStretch.store (floor.edgeDb(), floor.levelDb, floor.spreadDb, standsOut);
    }
    else if (done == 1 || floor.edgeDb() > runnerUpStretch.edgeDb.load (relaxed))
    {
        runnerUpStretch.store (floor.edgeDb(), floor.levelDb, floor.spreadDb, standsOut);
    }
    if (done == 0 || floor.levelDb < quietestStretchFloorDb.load (relaxed))
        quietestStretchFloorDb.store (floor.levelDb, relaxed);
    stretchesWithFloor.store (done + 1, relaxed);
}

void NoiseFloorAnalysis::StretchFloor::store (float edge, float level, float spread, bool clear)
{
    edgeDb.store (edge, relaxed);
    levelDb.store (level, relaxed);
    spreadDb.store (spread, relaxed);
    standsOut.store (clear, relaxed);
}

void NoiseFloorAnalysis::StretchFloor::storeFrom (const StretchFloor& other)
{
    store (other.edgeDb.load (relaxed), other.levelDb.load (relaxed), other.spreadDb.load (relaxed),
           other.standsOut.load (relaxed));
}

NoiseFloorAnalysis::Floor NoiseFloorAnalysis::findFloor (const Histogram& bins, bool skipShoulders)
{
    const int firstAudibleBin = binOf (silenceDb) + 1;
    auto smoothed = [&] (int bin) {
        auto at = [&] (int b) {
            return b >= firstAudibleBin && b < numBins ? bins[static_cast<size_t> (b)] : 0;
        };
        return static_cast<float> (at (bin - 1) + 2 * at (bin) + at (bin + 1)) * 0.25f;
    };

    float highest = 0.0f;
    for (int bin = firstAudibleBin; bin < numBins; ++bin)
        highest = std::max (highest, smoothed (bin));

    // A wide floor (room tone) can leave a bump on its way up to its peak: the
    // counts rise clearly above it before they clearly fall, as far as counting
    // noise (a count's square root) tells.
    auto isShoulder = [&] (int bin) {
        const float here = smoothed (bin);
        const float countingNoise = shoulderCountingNoises * std::sqrt (here);
        float lowest = here;
        for (int b = bin + 1; b < numBins && here - lowest < countingNoise; ++b)
        {
            if (smoothed (b) > here + countingNoise)
                return true;
            lowest = std::min (lowest, smoothed (b));
        }
        return false;
    };

    // The lowest peak that stands out: a local maximum over 2 bins each side, at
    // least a quarter of the highest.
    Floor floor;
    for (int bin = firstAudibleBin; bin < numBins && ! floor.found; ++bin)
    {
        const float here = smoothed (bin);
        if (here <= 0.0f || here < 0.25f * highest)
            continue;
        bool peak = true;
        for (int d = -2; d <= 2 && peak; ++d)
            peak = d == 0 || smoothed (bin + d) <= here;
        if (! peak || (skipShoulders && isShoulder (bin)))
            continue;

        floor.found = true;
        floor.levelDb = levelOfBin (bin);

        // The floor's windows are those around its peak, until they thin out: quieter
        // ones are another floor (where the floor changes), louder ones sounds.
        int bottom = bin, top = bin;
        while (bottom - 1 >= firstAudibleBin && smoothed (bottom - 1) >= floorThinsOut * here)
            --bottom;
        // Up to where they thin out, over gaps of up to a dB: a hum's windows may
        // sit at a few levels with nothing between them.
        for (int next = top + 1; next < numBins && next <= top + 1 + humGapBins; ++next)
            if (smoothed (next) >= floorThinsOut * here)
                top = next;
        // A floor that ends at a cliff (a hum beating with the windows) reaches that
        // far; one that tails off into the sounds is judged by its spread. The cliff
        // is read from the bins themselves, past a bin of shoulder: smoothing, or
        // sounds in the bins just over a hum's top, would wear it down.
        const int widestTop = bin + static_cast<int> (widestFloorDb / binWidthDb);
        for (int b = std::min (top, widestTop); b > bin; --b)
        {
            float above = 0.0f;
            for (int a = b + 2; a <= b + 1 + clearEndBins && a < numBins; ++a)
                above += static_cast<float> (bins[static_cast<size_t> (a)]) / clearEndBins;
            if (static_cast<float> (bins[static_cast<size_t> (b)]) >= cliffRatio * above)
            {
                floor.topDb = levelOfBin (b);
                break;
            }
        }

        // Its windows below the peak are half of them; its 10th percentile lies there.
        float below = 0.5f * static_cast<float> (bins[static_cast<size_t> (bin)]);
        for (int b = bottom; b < bin; ++b)
            below += static_cast<float> (bins[static_cast<size_t> (b)]);
        const float tenth = levelWhereCountReaches (bins, bottom, 2.0f * below * floorSpreadPercentile);
        floor.spreadDb = std::max (0.0f, floor.levelDb - tenth);
    }
    return floor;
}

NoiseFloorAnalysis::Suggestion NoiseFloorAnalysis::suggest (float minimumDb, float maximumDb, float stepDb,
                                                            const Gate& gate) const
{
    Pending pending;
    std::vector<std::uint8_t> flags; // offline, where every window is here already
    if (memory > 0)
    {
        beginSuggestion (pending, minimumDb, maximumDb, stepDb, gate);
    }
    else
    {
        flags.resize (everyLevel.size());
        startSuggestion (pending, everyLevel.data(), flags.data(), static_cast<int> (everyLevel.size()),
                         minimumDb, maximumDb, stepDb, gate);
    }
    while (! pending.advance (ThresholdSearch::maxCandidates))
        ;
    return pending.get();
}

void NoiseFloorAnalysis::beginSuggestion (Pending& pending, float minimumDb, float maximumDb, float stepDb,
                                          const Gate& gate) const
{
    // The remembered windows in order, as they are now.
    const int first = oldestForReaders.load (relaxed);
    const int length = memory > 0 ? std::min (numRememberedForReaders.load (relaxed), memory) : 0;
    for (int i = 0; i < length; ++i)
        pending.levels[static_cast<size_t> (i)] =
            remembered[static_cast<size_t> ((first + i) % memory)].load (relaxed);
    startSuggestion (pending, pending.levels.data(), pending.flags.data(), length, minimumDb, maximumDb,
                     stepDb, gate);
}

void NoiseFloorAnalysis::startSuggestion (Pending& pending, const float* levels, std::uint8_t* flags,
                                          int count, float minimumDb, float maximumDb, float stepDb,
                                          const Gate& gate) const
{
    pending.search.reset();
    pending.minimumDb = minimumDb;
    pending.maximumDb = maximumDb;
    pending.stepDb = stepDb;
    auto& result = pending.suggestion;
    pending.done = true;

    Histogram bins;
    const std::int32_t total = snapshot (bins);
    const int firstAudibleBin = binOf (silenceDb) + 1;
    std::int32_t audible = 0;
    for (int bin = firstAudibleBin; bin < numBins; ++bin)
        audible += bins[static_cast<size_t> (bin)];

    result = { Verdict::tooShort, lowestDb, lowestDb, minimumDb };
    if (audible < minimumWindows)
    {
        result.verdict = total >= minimumWindows ? Verdict::silent : Verdict::tooShort;
        return;
    }
    result.signalDb =
        levelWhereCountReaches (bins, firstAudibleBin, signalPercentile * static_cast<float> (audible));
    const auto heard = events.load (relaxed);
    const bool percussive = heard >= minimumEvents && briefEvents.load (relaxed) * 10 >= heard * 7;
    if (percussive)
        result.attackMs = fastAttackMs;

    if (silentGaps.load (relaxed) >= silentGapsToRefuse && (total - audible) * 10 >= total)
    {
        result.verdict = Verdict::silentGaps;
        return;
    }

    auto floor = findFloor (bins, true);
    result.floorDb = result.quietestFloorDb = floor.levelDb;
    if (memory == 0 && stretchesWithFloor.load (relaxed) > 0 && floor.found)
    {
        // A floor that changes level: the threshold serves the loudest stretch's,
        // where it stands out from the stretch's sounds or another stretch's
        // agrees (alone and blurred, it may be a chord's decays, not a floor).
        result.quietestFloorDb = std::min (floor.levelDb, quietestStretchFloorDb.load (relaxed));
        const auto& louder = loudestStretch.standsOut.load (relaxed) || stretchesWithFloor.load (relaxed) < 2
                                 ? loudestStretch
                                 : runnerUpStretch;
        if (louder.levelDb.load (relaxed) - result.quietestFloorDb > floorChangeDb &&
            louder.edgeDb.load (relaxed) > floor.edgeDb())
        {
            floor.levelDb = result.floorDb = louder.levelDb.load (relaxed);
            floor.spreadDb = louder.spreadDb.load (relaxed);
        }
    }
    // Material without pauses (a held chord, a swell) has no floor of its own.
    if (! floor.found || floor.levelDb > result.signalDb - floorUnderLoudestDb)
    {
        result.verdict = Verdict::noClearFloor;
        return;
    }

    const ThresholdSearch::Gate searched { gate.sampleRate, percussive ? fastAttackMs : gate.attackMs,
                                           gate.releaseMs, percussive };
    result.soundsFromDb = floor.edgeDb();
    pending.search.emplace (levels, flags, count, ThresholdSearch::Floor { floor.levelDb, floor.edgeDb() },
                            searched);
    pending.search->start (std::max (minimumDb, floor.levelDb + leastMarginAboveFloorDb), maximumDb);
    pending.done = false;
}

bool NoiseFloorAnalysis::Pending::advance (int thresholds)
{
    if (done)
        return true;
    if (! search->advance (thresholds))
        return false;

    done = true;
    const auto found = search->result();
    if (! found.found)
    {
        suggestion.verdict = found.pausesTooShort ? Verdict::shortPauses : Verdict::noClearFloor;
        return true;
    }

    float threshold = std::clamp (found.thresholdDb, minimumDb, maximumDb);
    if (stepDb > 0.0f)
        threshold = minimumDb + std::round ((threshold - minimumDb) / stepDb) * stepDb;
    suggestion.verdict = Verdict::suggested;
    suggestion.thresholdDb = threshold;
    suggestion.floorCutDb = found.figures.floorCutDb;
    return true;
}

const char* NoiseFloorAnalysis::reasonFor (Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::suggested:
        return "";
    case Verdict::tooShort:
        return "not enough audio yet";
    case Verdict::silent:
        return "nothing but digital silence";
    case Verdict::noClearFloor:
        return "no clear noise floor";
    case Verdict::silentGaps:
        return "digital silence between the sounds: no noise to gate";
    case Verdict::shortPauses:
        return "pauses too short for the gate to close";
    }
    return "";
}

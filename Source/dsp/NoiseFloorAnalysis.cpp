#include "NoiseFloorAnalysis.h"

#include <algorithm>
#include <cmath>

NoiseFloorAnalysis::NoiseFloorAnalysis() { reset(); }

void NoiseFloorAnalysis::reset()
{
    for (auto& bin : counts)
        bin.store (0, std::memory_order_relaxed);
    oldest = 0;
    numRemembered = 0;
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
    counter.store (counter.load (std::memory_order_relaxed) + change, std::memory_order_relaxed);
}

std::int32_t NoiseFloorAnalysis::snapshot (std::array<std::int32_t, numBins>& bins) const
{
    std::int32_t total = 0;
    for (size_t bin = 0; bin < bins.size(); ++bin)
        total += bins[bin] = counts[bin].load (std::memory_order_relaxed);
    return total;
}

int NoiseFloorAnalysis::getNumWindows() const
{
    std::array<std::int32_t, numBins> bins;
    return snapshot (bins);
}

void NoiseFloorAnalysis::addWindow (float levelDb)
{
    const int bin = binOf (levelDb);

    if (memory > 0)
    {
        if (numRemembered == memory)
        {
            count (remembered[static_cast<size_t> (oldest)], -1);
            oldest = (oldest + 1) % memory;
            --numRemembered;
        }
        remembered[static_cast<size_t> ((oldest + numRemembered) % memory)] = static_cast<std::uint8_t> (bin);
        ++numRemembered;
    }

    count (bin, +1);
}

NoiseFloorAnalysis::Suggestion NoiseFloorAnalysis::suggest (float minimumDb, float maximumDb,
                                                            float stepDb) const
{
    std::array<std::int32_t, numBins> bins;
    const std::int32_t total = snapshot (bins);
    const int firstAudibleBin = binOf (silenceDb) + 1;
    std::int32_t audible = 0;
    for (int bin = firstAudibleBin; bin < numBins; ++bin)
        audible += bins[static_cast<size_t> (bin)];

    Suggestion result { Verdict::tooShort, lowestDb, lowestDb, minimumDb };
    if (audible < minimumWindows)
    {
        result.verdict = total >= minimumWindows ? Verdict::silent : Verdict::tooShort;
        return result;
    }

    auto percentile = [&] (float fraction) {
        const auto wanted = static_cast<std::int32_t> (std::ceil (fraction * static_cast<float> (audible)));
        std::int32_t seen = 0;
        for (int bin = firstAudibleBin; bin < numBins; ++bin)
            if ((seen += bins[static_cast<size_t> (bin)]) >= std::max (wanted, 1))
                return levelOfBin (bin);
        return levelOfBin (numBins - 1);
    };
    result.floorDb = percentile (floorPercentile);
    result.signalDb = percentile (signalPercentile);

    const float ceiling = result.signalDb - marginBelowSignalDb;
    float threshold =
        std::clamp (std::min (result.floorDb + marginAboveFloorDb, ceiling), minimumDb, maximumDb);
    if (stepDb > 0.0f) // onto the step below, so never nearer the signal
        threshold = minimumDb + std::floor ((threshold - minimumDb) / stepDb + 1.0e-3f) * stepDb;

    if (threshold < result.floorDb + leastMarginAboveFloorDb || threshold > ceiling)
    {
        result.verdict = Verdict::noClearFloor;
        return result;
    }

    result.verdict = Verdict::suggested;
    result.thresholdDb = threshold;
    return result;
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
    }
    return "";
}

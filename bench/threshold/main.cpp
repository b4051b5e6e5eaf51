// The learnt threshold against the best fixed one: each recording of the set is
// gated at every threshold from -80 to -10 dB in 1 dB steps to find the one that
// cuts the most noise while the signal is kept, and at the threshold (and attack)
// the noise-floor analysis suggests. Prints a row a recording and the totals;
// exits 1 when the learnt threshold misses the targets (--check).
#include "Judge.h"
#include "plugin/Parameters.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace threshold_bench;

namespace
{
constexpr double usefulCutDb = 10.0;
constexpr double nearOracleDb = 3.0;

// Feeds the engine at the default settings with the analysis attached, so the analysis hears the
// audio as the plugin would. It then asks for a suggestion inside the threshold parameter's range
// and step.
NoiseFloorAnalysis::Suggestion analyse (const Recording& recording)
{
    NoiseFloorAnalysis analysis;
    GateEngine engine;
    engine.prepare (sampleRate);
    engine.setAnalysis (&analysis);
    // Works on a copy, because process is handed writable channel pointers and the recording's own
    // audio must stay as it was for judging.
    auto audio = recording.audio;
    const GateEngine::Settings defaults { params::threshold.defaultValue, params::attack.defaultValue,
                                          params::release.defaultValue };
    // Blocks are 16384 samples and the last one takes what remains: 40000 samples go in as 16384,
    // 16384 and 7232.
    for (int start = 0; start < recording.numSamples(); start += 16384)
    {
        float* channels[2] = { audio[0].data() + start, audio[1].data() + start };
        engine.process (channels, 2, std::min (16384, recording.numSamples() - start), defaults);
    }
    return analysis.suggest (params::threshold.minimum, params::threshold.maximum, params::step,
                             { sampleRate, defaults.attackMs, defaults.releaseMs });
}

struct Oracle
{
    std::optional<int> bestDb; // the lowest threshold that cuts the most with the signal kept
    double cutDb = 0.0;
    int lowestKeptDb = 0, highestKeptDb = 0; // thresholds within 3 dB of the best cut
};

// Sweeps -80 to -10 dB at the given attack, and thresholds that chop the signal drop out. If none
// keeps the signal, bestDb stays empty, cutDb stays 0 and the range stays 0..0.
Oracle findOracle (const Recording& recording, float attackMs)
{
    Oracle oracle;
    std::vector<std::pair<int, double>> kept;
    for (int thresholdDb = -80; thresholdDb <= -10; ++thresholdDb)
    {
        const auto outcome = judge (
            recording, { (float) thresholdDb, attackMs, params::release.defaultValue }, recording.percussive);
        if (! outcome.signalKept())
            continue;
        kept.emplace_back (thresholdDb, outcome.noiseCutDb);
        // A later, higher threshold replaces the best only when it cuts more than 0.05 dB more.
        // Since the sweep rises, near-ties go to the lowest threshold.
        if (! oracle.bestDb || outcome.noiseCutDb > oracle.cutDb + 0.05)
        {
            oracle.bestDb = thresholdDb;
            oracle.cutDb = outcome.noiseCutDb;
        }
    }
    // 0 marks the range as not yet started, which works because every swept threshold is negative.
    oracle.lowestKeptDb = 0;
    // kept is in rising order, so the first match gives the low end and the last the high end. The
    // range may span thresholds that fell short: with cuts 12, 14, 9 and 13 at -40..-37, the range
    // is -40..-37 though -38 misses.
    for (const auto& [thresholdDb, cut] : kept)
        if (cut >= oracle.cutDb - nearOracleDb)
        {
            oracle.lowestKeptDb = oracle.lowestKeptDb == 0 ? thresholdDb : oracle.lowestKeptDb;
            oracle.highestKeptDb = thresholdDb;
        }
    return oracle;
}
} // namespace

/** The level of each whole 512-sample window, both channels linked, as the
    detector measures it at the window's end. */
std::vector<float> windowLevelsOf (const Recording& recording)
{
    // Level is 10·log10 of the mean power of the two channels over a window. The 1e-20 turns
    // digital silence into -200 dB rather than minus infinity. A trailing part-window is dropped.
    // Example: 0.1 in both channels gives a power of 0.01, so -20 dB.
    std::vector<float> levels;
    for (int start = 0; start + gate::windowLength <= recording.numSamples(); start += gate::windowLength)
    {
        double power = 0;
        for (int i = start; i < start + gate::windowLength; ++i)
        {
            const auto at = (size_t) i;
            power += 0.5 * ((double) recording.audio[0][at] * recording.audio[0][at] +
                            (double) recording.audio[1][at] * recording.audio[1][at]);
        }
        levels.push_back ((float) (10.0 * std::log10 (power / gate::windowLength + 1.0e-20)));
    }
    return levels;
}

/** For studying the rule, a recording's: window levels, with how much of each
    window is signal and noise, the search's flags and the level of the sound
    alone; the suggestion; and at every threshold, the judge's outcome beside
    the search's figures, with the window each found its worst 50 ms at. */
void dump (const Recording& recording, float attackMs, const std::string& folder)
{
    // Writes three CSV files per recording into the folder. A file that fails to open is skipped
    // without a message.
    const auto path = folder + "/" + recording.name;
    auto levels = windowLevelsOf (recording);
    // The suggestion, and a search like the one it came from.
    const auto suggestion = analyse (recording);
    if (auto* file = std::fopen ((path + ".suggestion.csv").c_str(), "w"))
    {
        std::fprintf (file, "verdict,floor,soundsFrom,threshold,signal\n%d,%.2f,%.2f,%.2f,%.2f\n",
                      (int) suggestion.verdict, suggestion.floorDb, suggestion.soundsFromDb,
                      suggestion.thresholdDb, suggestion.signalDb);
        std::fclose (file);
    }
    // One byte per window, handed to the search as writable storage and printed after the search
    // is built.
    std::vector<std::uint8_t> flags (levels.size());
    const ThresholdSearch search (
        levels.data(), flags.data(), (int) levels.size(), { suggestion.floorDb, suggestion.soundsFromDb },
        { sampleRate, attackMs, params::release.defaultValue, recording.percussive });
    if (auto* file = std::fopen ((path + ".windows.csv").c_str(), "w"))
    {
        std::fprintf (file, "level,signal,noise,flags,clean\n");
        for (size_t w = 0; w < levels.size(); ++w)
        {
            int signal = 0, noise = 0;
            double clean = 0.0;
            // Signal and noise are written as the fraction of the window's samples marked. The
            // clean level is floored at -100 dB, so windows where the sound is silent print as
            // -100.
            for (size_t at = w * gate::windowLength; at < (w + 1) * gate::windowLength; ++at)
            {
                clean += (double) recording.sound[at] * recording.sound[at]; // in both channels alike
                signal += recording.signal[at];
                noise += recording.noise[at];
            }
            std::fprintf (file, "%.3f,%.3f,%.3f,%d,%.2f\n", levels[w], signal / (double) gate::windowLength,
                          noise / (double) gate::windowLength, (int) flags[w],
                          std::max (-100.0, 10.0 * std::log10 (clean / gate::windowLength + 1.0e-30)));
        }
        std::fclose (file);
    }

    if (auto* file = std::fopen ((path + ".oracle.csv").c_str(), "w"))
    {
        std::fprintf (file, "threshold,cut,signal,worst,onset,scut,ssig,sworst,worstat,sworstat,sreopen\n");
        for (int thresholdDb = -80; thresholdDb <= -10; ++thresholdDb)
        {
            const auto o = judge (recording, { (float) thresholdDb, attackMs, params::release.defaultValue },
                                  recording.percussive);
            // Each row sets the judge's measured outcome against the search's own figures at the
            // same threshold. The judge's worst window comes as a sample index and is turned into
            // a window index, with -1 when it found none.
            const auto f = search.tryThreshold ((float) thresholdDb);
            std::fprintf (file, "%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d,%.2f\n", thresholdDb,
                          o.noiseCutDb, o.signalChangeDb, o.worstWindowDb, o.worstOnsetDb, f.floorCutDb,
                          f.soundChangeDb, f.worstStretchDb,
                          o.worstWindowAt < 0 ? -1 : o.worstWindowAt / gate::windowLength, f.worstStretchAt,
                          f.worstReopeningDb);
        }
        std::fclose (file);
    }
}

// Exits 2 on an unknown or incomplete argument. Otherwise it exits 0, unless --check is given and
// the targets are missed.
int main (int argc, char** argv)
{
    bool check = false;
    const char* dumpFolder = nullptr;
    std::uint64_t firstSeed = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--check") == 0)
            check = true;
        else if (std::strcmp (argv[i], "--dump") == 0 && i + 1 < argc)
            dumpFolder = argv[++i];
        else if (std::strcmp (argv[i], "--seed") == 0 && i + 1 < argc)
            firstSeed = std::strtoull (argv[++i], nullptr, 10);
        else
        {
            std::fprintf (stderr, "usage: %s [--check] [--seed N] [--dump FOLDER]\n", argv[0]);
            return 2;
        }
    }

    const auto started = std::chrono::steady_clock::now();
    const auto recordings = makeRecordings (firstSeed);
    // Dump mode writes files only and prints no table. Percussive recordings are dumped at a 1 ms
    // attack.
    if (dumpFolder != nullptr)
    {
        for (const auto& recording : recordings)
            dump (recording, recording.percussive ? 1.0f : params::attack.defaultValue, dumpFolder);
        return 0;
    }

    std::printf ("%-20s %7s %-17s %8s %8s %11s %9s  %-24s %s\n", "recording", "auto dB", "oracle dB (3 dB)",
                 "auto cut", "best cut", "signal", "worst win", "floor / signal / cut", "verdict");
    int useful = 0, near = 0, chopped = 0, refusals = 0, wrongRefusals = 0;
    for (const auto& recording : recordings)
    {
        const auto suggestion = analyse (recording);
        // The suggested attack is used only with a positive value from an accepted suggestion. The
        // oracle is searched at this same attack, so both thresholds are compared under one
        // attack.
        const float attackMs =
            suggestion.verdict == NoiseFloorAnalysis::Verdict::suggested && suggestion.attackMs > 0.0f
                ? suggestion.attackMs
                : params::attack.defaultValue;
        const auto oracle = findOracle (recording, attackMs);
        const bool isUseful = oracle.bestDb && oracle.cutDb >= usefulCutDb;
        useful += isUseful ? 1 : 0;

        char oracleText[32] = "none";
        if (oracle.bestDb)
            std::snprintf (oracleText, sizeof (oracleText), "%d (%d..%d)", *oracle.bestDb,
                           oracle.lowestKeptDb, oracle.highestKeptDb);

        // A refusal counts as wrong when the oracle found a threshold cutting at least
        // usefulCutDb.
        if (suggestion.verdict != NoiseFloorAnalysis::Verdict::suggested)
        {
            ++refusals;
            wrongRefusals += isUseful ? 1 : 0;
            char refusedLevels[40];
            std::snprintf (refusedLevels, sizeof (refusedLevels), "%.1f / %.1f", suggestion.floorDb,
                           suggestion.signalDb);
            std::printf ("%-20s %7s %-17s %8s %8.1f %11s %9s  %-24s refused: %s%s\n", recording.name.c_str(),
                         "-", oracleText, "-", oracle.cutDb, "-", "-", refusedLevels,
                         NoiseFloorAnalysis::reasonFor (suggestion.verdict),
                         isUseful ? " (WRONG: a useful threshold exists)" : "");
            continue;
        }

        const auto outcome =
            judge (recording, { suggestion.thresholdDb, attackMs, params::release.defaultValue },
                   recording.percussive);
        const bool kept = outcome.signalKept();
        // Near requires useful, so the near count is only ever a share of the useful recordings.
        const bool isNear = kept && isUseful && outcome.noiseCutDb >= oracle.cutDb - nearOracleDb;
        chopped += kept ? 0 : 1;
        near += isNear ? 1 : 0;

        char signalText[32];
        std::snprintf (signalText, sizeof (signalText), "%+.1f%s", outcome.signalChangeDb,
                       kept ? "" : " CHOP");
        char levelsText[40];
        std::snprintf (levelsText, sizeof (levelsText), "%.1f / %.1f", suggestion.floorDb,
                       suggestion.floorCutDb);
        std::printf ("%-20s %7.1f %-17s %8.1f %8.1f %11s %9.1f  %-24s %s%s\n", recording.name.c_str(),
                     suggestion.thresholdDb, oracleText, outcome.noiseCutDb, oracle.cutDb, signalText,
                     std::min (outcome.worstWindowDb, recording.percussive ? outcome.worstOnsetDb : 0.0),
                     levelsText,
                     ! isUseful ? "no useful threshold" : (isNear ? "within 3 dB" : "short of the oracle"),
                     attackMs != params::attack.defaultValue ? " (fast attack)" : "");
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf (
        "\n%zu recordings, %d with a useful threshold (%.0f dB of cut or more): auto within %.0f dB of "
        "the oracle on %d (%.0f %%); signal chopped on %d; %d refused, %d of them wrongly (%.0f s)\n",
        recordings.size(), useful, usefulCutDb, nearOracleDb, near, useful > 0 ? 100.0 * near / useful : 0.0,
        chopped, refusals, wrongRefusals, seconds);

    // Near must be at least 80 % of useful, tested in integers: useful 12 needs near 10 (50 ≥ 48),
    // while 9 fails (45 < 48). With no useful recordings that part passes, and nothing may be
    // chopped or wrongly refused.
    const bool met = near * 5 >= useful * 4 && chopped == 0 && wrongRefusals == 0;
    return check && ! met ? 1 : 0;
}

/*
 * Runs a fresh GateEngine over a copy of a recording and measures, by the recording's masks, how
 * far the noise floor was cut and how far the wanted signal was lowered, both as summed stereo
 * power out against in. Openings after pauses are found from the clean sound track; they are
 * either judged as onsets or left out of both the overall signal figure and the 50 ms windows.
 */
#include "Judge.h"

#include <algorithm>
#include <cmath>

namespace threshold_bench
{
namespace
{
// The final block takes whatever remains, e.g. 1000 samples run as 512 then 488.
constexpr int blockSize = 512;
constexpr double judgedWindowSeconds = 0.05;
// About as long as the 512-sample detector takes to fall and let the gate close.
constexpr double pauseSeconds = 0.01;
// From -48 dB, a one-pole gain in dB is within 3 dB of open after ln (48 / 3) = 2.8 time constants.
constexpr double settlingTimeConstants = 2.8;

// The ratio is floored at 1e-30, so a fully silenced output reads -300 dB rather than minus
// infinity.
double db (double powerRatio) { return 10.0 * std::log10 (std::max (powerRatio, 1.0e-30)); }
} // namespace

Outcome judge (const Recording& recording, const GateEngine::Settings& settings, bool judgeOnsets)
{
    const int length = recording.numSamples();
    // The engine works in place, so it gets a copy and the input stays for comparison.
    auto out = recording.audio;
    GateEngine engine;
    engine.prepare (sampleRate);
    for (int start = 0; start < length; start += blockSize)
    {
        float* channels[2] = { out[0].data() + start, out[1].data() + start };
        engine.process (channels, 2, std::min (blockSize, length - start), settings);
    }

    auto power = [&] (const std::array<std::vector<float>, 2>& audio, int i) {
        return (double) audio[0][(size_t) i] * audio[0][(size_t) i] +
               (double) audio[1][(size_t) i] * audio[1][(size_t) i];
    };

    Outcome outcome;
    outcome.judgesOnsets = judgeOnsets;
    double noiseIn = 0, noiseOut = 0;
    int noiseSamples = 0;
    for (int i = 0; i < length; ++i)
        if (recording.noise[(size_t) i])
        {
            noiseIn += power (recording.audio, i);
            noiseOut += power (out, i);
            ++noiseSamples;
        }
    // Positive when the floor went down; 0 when the recording has no noise samples.
    outcome.noiseCutDb = noiseSamples > 0 ? db (noiseIn / std::max (noiseOut, 1.0e-30)) : 0.0;
    // Mean stereo power per noise sample, or a fixed 2e-9 when there are none.
    const double floorPower = noiseSamples > 0 ? noiseIn / noiseSamples : 2.0e-9;

    // Each sound's opening after a pause (no signal, or a signal sunk under the
    // floor, for 10 ms): the attack's, judged only when onsets count.
    const int pause = static_cast<int> (pauseSeconds * sampleRate);
    // E.g. a 10 ms attack at 48 kHz gives 2.8 × 0.01 × 48000 = 1344 samples.
    const int settling = static_cast<int> (settlingTimeConstants * settings.attackMs / 1000.0 * sampleRate);
    std::vector<std::uint8_t> opening ((size_t) length, 0);
    double soundSum = 0.0;
    // soundSum holds the clean sound's power over the last `pause` samples, doubled as the sound
    // is in both channels; lastHeard starts far enough back that sound at sample 0 opens.
    for (int i = 0, lastHeard = -pause - 1; i < length; ++i)
    {
        const auto sample = (double) recording.sound[(size_t) i];
        soundSum += 2.0 * sample * sample;
        if (i >= pause)
        {
            const auto old = (double) recording.sound[(size_t) (i - pause)];
            soundSum -= 2.0 * old * old;
        }
        // A sound sunk under the floor's mean power counts as a pause.
        const bool heard = recording.signal[(size_t) i] && soundSum / pause >= floorPower;
        if (! heard)
            continue;
        // More than `pause` samples since the last heard one starts an opening, cut at the
        // recording's end.
        if (i - lastHeard > pause)
            std::fill (opening.begin() + i, opening.begin() + std::min (length, i + settling), 1);
        lastHeard = i;
    }

    double signalIn = 0, signalOut = 0;
    // Openings count here only when onsets are judged.
    for (int i = 0; i < length; ++i)
        if (recording.signal[(size_t) i] && (judgeOnsets || ! opening[(size_t) i]))
        {
            signalIn += power (recording.audio, i);
            signalOut += power (out, i);
        }
    outcome.signalChangeDb = signalIn > 0 ? db (signalOut / signalIn) : 0.0;

    // Windows of the signal that stand 10 dB clear of the floor are judged, from
    // each sound's start or, after an opening that is not judged, from its end.
    const int window = static_cast<int> (judgedWindowSeconds * sampleRate);
    for (int i = 0; i < length;)
    {
        if (! recording.signal[(size_t) i])
        {
            ++i;
            continue;
        }
        int end = i;
        while (end < length && recording.signal[(size_t) end])
            ++end;
        // Windows lie end to end within one run of signal; a remainder shorter than a window is
        // not judged.
        for (int start = i; start + window <= end;)
        {
            // Without onsets, step past an opening one sample at a time.
            if (! judgeOnsets && opening[(size_t) start])
            {
                ++start;
                continue;
            }
            // An opening later in the window moves the start onto it, so no judged window overlaps
            // an opening.
            const auto* from = opening.data() + start + 1;
            if (const auto* next = std::find (from, from + window - 1, 1);
                ! judgeOnsets && next != from + window - 1)
            {
                start = static_cast<int> (next - opening.data());
                continue;
            }
            double in = 0, gated = 0;
            for (int j = start; j < start + window; ++j)
            {
                in += power (recording.audio, j);
                gated += power (out, j);
            }
            // Only windows averaging 10 dB over the floor are judged.
            if (in / window >= floorPower * 10.0)
            {
                const double changeDb = db (gated / in);
                // Starting on an opening is only possible when onsets are judged.
                if (opening[(size_t) start])
                    outcome.worstOnsetDb = std::min (outcome.worstOnsetDb, changeDb);
                else if (changeDb < outcome.worstWindowDb)
                {
                    outcome.worstWindowDb = changeDb;
                    outcome.worstWindowAt = start;
                }
            }
            start += window;
        }
        i = end;
    }
    return outcome;
}
} // namespace threshold_bench

#include "Judge.h"

#include <algorithm>
#include <cmath>

namespace threshold_bench
{
namespace
{
constexpr int blockSize = 512;
constexpr double judgedWindowSeconds = 0.05;
// About as long as the 512-sample detector takes to fall and let the gate close.
constexpr double pauseSeconds = 0.01;
// From -48 dB, a one-pole gain in dB is within 3 dB of open after ln (48 / 3) = 2.8 time constants.
constexpr double settlingTimeConstants = 2.8;

double db (double powerRatio) { return 10.0 * std::log10 (std::max (powerRatio, 1.0e-30)); }
} // namespace

Outcome judge (const Recording& recording, const GateEngine::Settings& settings, bool judgeOnsets)
{
    const int length = recording.numSamples();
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
    double noiseIn = 0, noiseOut = 0, signalIn = 0, signalOut = 0;
    int noiseSamples = 0;
    for (int i = 0; i < length; ++i)
    {
        if (recording.noise[(size_t) i])
        {
            noiseIn += power (recording.audio, i);
            noiseOut += power (out, i);
            ++noiseSamples;
        }
        if (recording.signal[(size_t) i])
        {
            signalIn += power (recording.audio, i);
            signalOut += power (out, i);
        }
    }
    outcome.noiseCutDb = noiseSamples > 0 ? db (noiseIn / std::max (noiseOut, 1.0e-30)) : 0.0;
    outcome.signalChangeDb = signalIn > 0 ? db (signalOut / signalIn) : 0.0;

    // Windows of the signal that stand 10 dB clear of the floor are judged.
    const double floorPower = noiseSamples > 0 ? noiseIn / noiseSamples : 2.0e-9;
    const int window = static_cast<int> (judgedWindowSeconds * sampleRate);
    const int pause = static_cast<int> (pauseSeconds * sampleRate);
    const int settling = static_cast<int> (settlingTimeConstants * settings.attackMs / 1000.0 * sampleRate);
    int lastSignal = -pause - 1;
    for (int i = 0; i < length;)
    {
        if (! recording.signal[(size_t) i])
        {
            ++i;
            continue;
        }
        const bool afterPause = i - lastSignal > pause;
        int end = i;
        while (end < length && recording.signal[(size_t) end])
            ++end;
        // After a pause, the gate's opening (its attack) is judged only when onsets count;
        // the windows after it always are.
        const int settled = afterPause ? i + settling : i;
        for (int start = judgeOnsets || ! afterPause ? i : settled; start + window <= end; start += window)
        {
            double in = 0, gated = 0;
            for (int j = start; j < start + window; ++j)
            {
                in += power (recording.audio, j);
                gated += power (out, j);
            }
            if (in / window < floorPower * 10.0)
                continue;
            const double change = db (gated / in);
            auto& worst = start < settled ? outcome.worstOnsetDb : outcome.worstWindowDb;
            worst = std::min (worst, change);
        }
        lastSignal = end - 1;
        i = end;
    }
    return outcome;
}
} // namespace threshold_bench

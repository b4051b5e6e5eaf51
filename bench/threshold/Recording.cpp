/*
 * Synthesises the stereo recordings the threshold bench judges. Seeded generators write speech,
 * plucks, drums or espeak-ng speech into a Track that marks where the sound counts as wanted
 * signal and where anything sounds at all. make then adds a noise floor of a chosen colour and
 * level to each channel and derives the Recording's signal and noise masks. makeRecordings lists
 * the recipes and hands each the next seed in turn, so the synthetic recordings repeat for the
 * same first seed. A recipe whose generator fails yields a nameless recording, which is dropped.
 */
#include "Recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace threshold_bench
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Truncates, e.g. 0.02 s at 48 kHz gives 960 samples.
int samplesOf (double seconds) { return static_cast<int> (seconds * sampleRate); }
// dB to amplitude, e.g. -6 dB gives about 0.501.
float gainOf (double db) { return static_cast<float> (std::pow (10.0, db / 20.0)); }

/** A small, fast generator with a fixed sequence for each seed. */
struct Random
{
    // The seed is spread by a 64-bit odd multiplier and offset by 1, so seed 0 still starts from a
    // non-zero state, which xorshift needs.
    explicit Random (std::uint64_t seed)
        : state (seed * 0x9E3779B97F4A7C15ull + 1)
    {}

    // Xorshift with shifts 13, 7 and 17; the top 53 bits divided by 2^53 give a double in [0, 1).
    double uniform() // 0..1
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double> (state >> 11) / static_cast<double> (1ull << 53);
    }
    double between (double low, double high) { return low + (high - low) * uniform(); }
    float gaussian()
    {
        // Four uniforms sum to mean 2 and variance 4/12; subtracting 2 and multiplying by √3 gives
        // mean 0 and variance 1, bounded at about ±3.46.
        return static_cast<float> (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508f;
    }

    std::uint64_t state;
};

enum class Floor
{
    white,
    pink,
    brown,
    hum,
    fan,
    room
};

const char* nameOf (Floor floor)
{
    // In the enum's order, so the two must stay in step.
    static const char* names[] = { "white", "pink", "brown", "hum", "fan", "room" };
    return names[static_cast<int> (floor)];
}

/** One channel of a floor's noise, at an RMS of 1. */
std::vector<float> makeFloor (Floor floor, int length, Random& random)
{
    std::vector<float> out (static_cast<size_t> (length));
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, brown = 0, low = 0, dc = 0;
    // Drawn for every colour, as is one gaussian per sample below, so the generator advances
    // equally whichever colour is made.
    const double humPhase = random.uniform(), modulationPhase = random.uniform() * 2 * pi;
    const double modulationHz = random.between (0.08, 0.25);

    for (int i = 0; i < length; ++i)
    {
        const double white = random.gaussian();
        const double t = i / sampleRate;
        // Paul Kellet's pink filter.
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        // Brown is a leaky integrator of white, with dc tracking it slowly so subtracting dc
        // removes the drift; low is a one-pole low-pass of white for the fan's rumble.
        brown = 0.997 * brown + 0.05 * white;
        dc += 0.0005 * (brown - dc); // keeps the walk from drifting
        low += 0.04 * (white - low);

        double sample = 0.0;
        switch (floor)
        {
        case Floor::white:
            sample = white;
            break;
        case Floor::pink:
            sample = pink;
            break;
        case Floor::brown:
            sample = brown - dc;
            break;
        case Floor::hum:
            // Six harmonics of 50 Hz at 1/h amplitude, each shifted by its own multiple of the
            // random phase, over a little white noise.
            for (int h = 1; h <= 6; ++h)
                sample += std::sin (2 * pi * (50.0 * h * t + humPhase * h)) / h;
            sample += 0.1 * white;
            break;
        case Floor::fan:
            // Low rumble plus a 1210 Hz whine, both swelling by ±10 % at 0.3 Hz.
            sample = (8.0 * low + 0.3 * std::sin (2 * pi * 1210.0 * t)) *
                     (1.0 + 0.1 * std::sin (2 * pi * 0.3 * t + modulationPhase));
            break;
        case Floor::room:
            // Pink and brown mixed, the level swinging ±3 dB at a random 0.08 to 0.25 Hz.
            sample = (0.6 * pink + 0.4 * (brown - dc) * 8.0) *
                     gainOf (3.0 * std::sin (2 * pi * modulationHz * t + modulationPhase));
            break;
        }
        out[static_cast<size_t> (i)] = static_cast<float> (sample);
    }

    double power = 0.0;
    for (const float s : out)
        power += (double) s * s;
    // Scales to an RMS of 1, so the recipe's floorDb alone sets the level; the 1e-30 floor keeps a
    // zero-power channel from dividing by zero.
    const auto scale = static_cast<float> (1.0 / std::sqrt (std::max (power / length, 1.0e-30)));
    for (auto& s : out)
        s *= scale;
    return out;
}

/** The wanted sound before the floor is added: samples, where each counts as
    signal, and where anything at all sounds. */
struct Track
{
    explicit Track (int length)
        : samples (static_cast<size_t> (length))
        , signal (static_cast<size_t> (length))
        , sounding (static_cast<size_t> (length))
    {}

    std::vector<float> samples;
    // signal marks what is judged as wanted sound; sounding also covers breaths and decays near
    // the floor, which must not count as noise either.
    std::vector<std::uint8_t> signal, sounding;
    bool sharedByChannels = true;

    int length() const { return static_cast<int> (samples.size()); }
};

/** A voiced syllable of synthetic speech: harmonics of a gliding pitch under two
    formants, a raised-cosine rise, an optional fricative before it and a soft tail. */
void addSyllable (Track& track, Random& random, int start, double seconds, double peakDb, bool softTail,
                  bool fricative)
{
    const double f0 = random.between (95.0, 210.0), glide = random.between (-0.25, 0.2);
    const double f1 = random.between (450.0, 800.0), f2 = random.between (1100.0, 2200.0);
    const double riseSeconds = random.between (0.012, 0.035), fallSeconds = random.between (0.03, 0.07);
    const double tailSeconds = softTail ? random.between (0.08, 0.16) : 0.0;
    const double tailDb = random.between (-24.0, -16.0);
    const int length = samplesOf (seconds + tailSeconds);
    const float peak = gainOf (peakDb);

    // Index 0 stays zero; harmonics 1 to 39 have 1/k amplitude up to 4.5 kHz, raised up to 5x near
    // f1 and 3.5x near f2, with random starting phases.
    std::array<double, 40> amplitude {}, phase {};
    double norm = 0.0;
    for (size_t k = 1; k < amplitude.size(); ++k)
    {
        const double f = f0 * k;
        amplitude[k] =
            (f < 4500.0 ? 1.0 / k : 0.0) * (1.0 + 4.0 * std::exp (-std::pow ((f - f1) / 160.0, 2)) +
                                            2.5 * std::exp (-std::pow ((f - f2) / 260.0, 2)));
        // A sine of amplitude a has power a²/2, so 1/sqrt(norm) brings the sum to an RMS of 1
        // before the halving.
        norm += amplitude[k] * amplitude[k] / 2;
        phase[k] = random.uniform() * 2 * pi;
    }
    norm = 1.0 / std::sqrt (norm) / 2.0; // about -6 dB RMS under the peak, as voices are

    if (fricative)
    {
        // High-passed white noise over the 30 to 70 ms just before the syllable, under a
        // half-sine, 6 to 14 dB under its peak; positions outside the track are skipped.
        const int frication = samplesOf (random.between (0.03, 0.07));
        double hp = 0.0, previous = 0.0;
        const float level = peak * gainOf (random.between (-14.0, -6.0));
        for (int i = 0; i < frication; ++i)
        {
            const int at = start - frication + i;
            if (at < 0 || at >= track.length())
                continue;
            const double white = random.gaussian();
            hp = 0.7 * (hp + white - previous);
            previous = white;
            const double envelope = std::sin (pi * i / frication);
            track.samples[(size_t) at] += static_cast<float> (level * envelope * hp * 0.5);
            track.sounding[(size_t) at] = 1;
            track.signal[(size_t) at] = 1;
        }
    }

    for (int i = 0; i < length && start + i < track.length(); ++i)
    {
        const double t = i / sampleRate;
        double envelope;
        // Raised-cosine rise, a linear sag of 30 % across the syllable, a raised-cosine fall that
        // a soft tail keeps from sinking under the tail level, then the tail's linear fade.
        // Without a soft tail, tailSeconds is 0 and the last branch is never reached, since t
        // stays below seconds.
        if (t < riseSeconds)
            envelope = 0.5 - 0.5 * std::cos (pi * t / riseSeconds);
        else if (t < seconds - fallSeconds)
            envelope = 1.0 - 0.3 * (t - riseSeconds) / seconds;
        else if (t < seconds)
            envelope = (0.7 + 0.3 * (1.0 - (t - riseSeconds) / seconds)) *
                       std::max (gainOf (tailDb) * (softTail ? 1.0 : 0.0),
                                 0.5 + 0.5 * std::cos (pi * (t - (seconds - fallSeconds)) / fallSeconds));
        else
            envelope = gainOf (tailDb) * (1.0 - (t - seconds) / tailSeconds);

        // E.g. 150 Hz with glide -0.2 ends at 120 Hz; phases accumulate, so the glide has no
        // jumps.
        const double pitch = f0 * (1.0 + glide * t / seconds);
        double sample = 0.0;
        for (size_t k = 1; k < amplitude.size(); ++k)
            if (amplitude[k] > 0.0)
            {
                phase[k] += 2 * pi * pitch * k / sampleRate;
                sample += amplitude[k] * std::sin (phase[k]);
            }
        const auto at = (size_t) (start + i);
        track.samples[at] += static_cast<float> (peak * envelope * sample * norm);
        track.sounding[at] = 1;
        track.signal[at] = 1;
    }
}

/** Words of synthetic speech from `from` to `to` seconds: phrases of words with
    short gaps, pauses between phrases, `share` of the time speaking. */
void addSpeech (Track& track, Random& random, double from, double to, double peakDb, double share = 0.6,
                bool softEndings = false, bool breaths = false)
{
    double t = from;
    while (t < to - 0.5)
    {
        // 2 to 6 words a phrase and 1 to 3 syllables a word; each word sits 0 to 8 dB under
        // peakDb, each syllable a further 0 to 6 dB.
        const int words = 2 + static_cast<int> (random.uniform() * 5);
        for (int w = 0; w < words && t < to - 0.5; ++w)
        {
            const double wordDb = peakDb - random.between (0.0, 8.0);
            const int syllables = 1 + static_cast<int> (random.uniform() * 3);
            for (int s = 0; s < syllables; ++s)
            {
                const double seconds = random.between (0.09, 0.22);
                const bool last = s == syllables - 1;
                // Only a word's last syllable may get a soft tail: always with softEndings, else
                // 30 % of the time; 35 % of syllables get a fricative.
                addSyllable (track, random, samplesOf (t), seconds, wordDb - random.between (0.0, 6.0),
                             last && (softEndings || random.uniform() < 0.3), random.uniform() < 0.35);
                t += seconds + (last ? 0.0 : random.between (0.0, 0.03));
            }
            t += random.between (0.06, 0.25);
        }
        // A pause, long enough for a gate to close; its length sets how much is speech.
        const double pause = random.between (0.5, 1.6) * (1.0 - share) / 0.4;
        // 300 ms of smoothed noise from 200 ms into the pause, 26 to 32 dB under the peak; marked
        // sounding but not signal, so breaths are neither judged nor counted as noise.
        if (breaths && pause > 0.7)
        {
            const int start = samplesOf (t + 0.2), length = samplesOf (0.3);
            const float level = gainOf (peakDb - random.between (26.0, 32.0));
            double smooth = 0.0;
            for (int i = 0; i < length && start + i < track.length(); ++i)
            {
                smooth += 0.3 * (random.gaussian() - smooth);
                track.samples[(size_t) (start + i)] +=
                    static_cast<float> (level * std::sin (pi * i / length) * smooth);
                track.sounding[(size_t) (start + i)] = 1;
            }
        }
        t += pause;
    }
}

/** Plucked notes or chords: harmonics that decay for seconds, until they sink
    under the floor. Signal while they are 10 dB over it. */
void addPlucks (Track& track, Random& random, double peakDb, double floorDb, bool chords)
{
    // A pluck every 2.5 to 5 s, from 0.3 s until 2 s before the end.
    for (double t = 0.3; t < track.length() / sampleRate - 2.0; t += random.between (2.5, 5.0))
    {
        const int notes = chords ? 3 : 1;
        const double decaySeconds = random.between (0.25, chords ? 0.9 : 0.6);
        const double levelDb = peakDb - random.between (0.0, 6.0) - (chords ? 9.5 : 0.0);
        const int start = samplesOf (t);
        const double endDb = floorDb - 6.0; // where it is let go, as it sinks into the floor
        // The level falls 8.686 dB, one neper, per decaySeconds until 6 dB under the floor, e.g.
        // -8 dB over a -62 dB floor falls 60 dB, 6.9 decay times, about 3.5 s at 0.5 s.
        const int length =
            std::min (samplesOf (decaySeconds * (levelDb - endDb) / 8.686), track.length() - start);
        for (int n = 0; n < notes; ++n)
        {
            // A random semitone within two octaves up from 110 Hz; a chord's three notes share
            // start, level and decay.
            const double f = 110.0 * std::pow (2.0, (static_cast<int> (random.uniform() * 24)) / 12.0);
            const double phase = random.uniform() * 2 * pi;
            for (int i = 0; i < length; ++i)
            {
                const double seconds = i / sampleRate;
                const double db = levelDb - 8.686 * seconds / decaySeconds;
                const double attack = std::min (1.0, seconds / 0.003);
                double sample = 0.0;
                // Six harmonics at 1/k, the higher ones dying away faster.
                for (int k = 1; k <= 6; ++k)
                    sample += std::sin (2 * pi * f * k * seconds + phase * k) *
                              std::exp (-0.6 * (k - 1) * (1 + seconds)) / k;
                const auto at = (size_t) (start + i);
                track.samples[at] += static_cast<float> (gainOf (db) * attack * sample * 0.8);
                track.sounding[at] = 1;
                // The part under floor + 10 dB only sounds.
                if (db > floorDb + 10.0)
                    track.signal[at] = 1;
            }
        }
    }
}

/** A drum loop at 110 BPM: kick, snare and hats, with a bar of rest now and then. */
void addDrums (Track& track, Random& random, double peakDb, double floorDb)
{
    // A sixteenth at 110 BPM is about 0.136 s; steps run from 2 to 4 short of the track's end.
    const double sixteenth = 60.0 / 110.0 / 4.0;
    const int steps = static_cast<int> (track.length() / sampleRate / sixteenth) - 4;
    for (int step = 2; step < steps; ++step)
    {
        // Bars are 16 steps; this skips steps 8 to 15 of every fourth bar.
        if ((step / 16) % 4 == 3 && step % 16 >= 8)
            continue; // half a bar of rest every fourth bar
        // Kick on steps 0, 8 and 10 of a bar, snare on 4 and 12, hats on the other even steps;
        // each step plays one hit, kick before snare before hat.
        const bool kick = step % 8 == 0 || step % 16 == 10, snare = step % 8 == 4, hat = step % 2 == 0;
        if (! (kick || snare || hat))
            continue;

        const int start = samplesOf (step * sixteenth);
        const double levelDb = peakDb - (kick ? 0.0 : (snare ? 2.0 : 12.0)) - random.between (0.0, 2.0);
        const double decay = kick ? 0.09 : (snare ? 0.07 : 0.02);
        // Each hit rings until 20 dB under the floor, cut at the track's end.
        const int length =
            std::min (samplesOf (decay * (levelDb - floorDb + 20.0) / 8.686), track.length() - start);
        double phase = 0.0, hp = 0.0, previous = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double seconds = i / sampleRate;
            const double db = levelDb - 8.686 * seconds / decay;
            double sample;
            if (kick)
            {
                // A sine falling from 120 Hz towards 50 Hz with a 30 ms time constant, with a
                // noise click over its first 96 samples.
                phase += 2 * pi * (50.0 + 70.0 * std::exp (-seconds / 0.03)) / sampleRate;
                sample = std::sin (phase) + (i < 96 ? 0.5 * random.gaussian() : 0.0);
            }
            else
            {
                const double white = random.gaussian();
                hp = 0.8 * (hp + white - previous);
                previous = white;
                // A snare is white noise plus a 185 Hz tone; a hat is high-passed noise.
                sample = snare ? 0.6 * white + 0.5 * std::sin (2 * pi * 185.0 * seconds) : hp;
            }
            const auto at = (size_t) (start + i);
            track.samples[at] += static_cast<float> (gainOf (db) * sample * 0.7);
            track.sounding[at] = 1;
            if (db > floorDb + 10.0)
                track.signal[at] = 1;
        }
    }
}

/** Speech from espeak-ng, when it is installed: its 22.05 kHz output taken to 48 kHz. */
std::vector<float> espeakSpeech (const char* text, const char* voice)
{
    const auto command =
        std::string ("espeak-ng -v ") + voice + " -s 150 --stdout \"" + text + "\" 2>/dev/null";
    // pclose closes the pipe on every return.
    std::unique_ptr<FILE, int (*) (FILE*)> pipe (popen (command.c_str(), "r"), pclose);
    if (pipe == nullptr)
        return {};
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    for (size_t got; (got = fread (buffer, 1, sizeof (buffer), pipe.get())) > 0;)
        bytes.insert (bytes.end(), buffer, buffer + got);
    // A missing or failing espeak-ng leaves no output or too little for speech, which counts as
    // unavailable.
    if (bytes.size() < 1000)
        return {};

    std::vector<float> source;
    // Skips a 44-byte WAV header and reads little-endian 16-bit mono samples.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        source.push_back (static_cast<float> (static_cast<std::int16_t> (bytes[i] | (bytes[i + 1] << 8))) /
                          32768.0f);
    // Linear interpolation from 22050 Hz; j is held at size - 2 so j + 1 stays inside, and the
    // 1000-byte check ensures at least two samples.
    std::vector<float> out (static_cast<size_t> (source.size() * sampleRate / 22050.0));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double at = i * 22050.0 / sampleRate;
        const auto j = std::min (static_cast<size_t> (at), source.size() - 2);
        const double frac = at - j;
        out[i] = static_cast<float> (source[j] * (1 - frac) + source[j + 1] * frac);
    }
    return out;
}

/** espeak-ng's sentences placed with pauses between them, at a peak level. */
bool addEspeak (Track& track, Random& random, double peakDb, const char* voice)
{
    static const char* sentences[] = {
        "The quick brown fox jumps over the lazy dog.",
        "Please call Stella and ask her to bring these things with her from the store.",
        "Six spoons of fresh snow peas, five thick slabs of blue cheese.",
        "We also need a small plastic snake and a big toy frog for the kids.",
        "She can scoop these things into three red bags.",
    };
    double t = 0.4;
    for (const auto* sentence : sentences)
    {
        auto speech = espeakSpeech (sentence, voice);
        // One failing sentence fails the whole track, so make drops the recording.
        if (speech.empty())
            return false;
        float peak = 0.0f;
        for (const float s : speech)
            peak = std::max (peak, std::abs (s));
        // Each sentence's peak lands 0 to 4 dB under peakDb.
        const float scale = gainOf (peakDb - random.between (0.0, 4.0)) / std::max (peak, 1.0e-6f);

        // Sound where its 10 ms envelope is within 45 dB of its peak.
        const int start = samplesOf (t);
        double envelope = 0.0;
        for (size_t i = 0; i < speech.size() && start + (int) i < track.length(); ++i)
        {
            // A peak follower decaying with a 10 ms time constant; every sample is added, but only
            // those whose envelope exceeds -45 dB of the sentence's own peak are marked.
            envelope =
                std::max<double> (std::abs (speech[i]), envelope * std::exp (-1.0 / (0.01 * sampleRate)));
            const auto at = (size_t) start + i;
            track.samples[at] += speech[i] * scale;
            if (envelope > peak * gainOf (-45.0))
                track.signal[at] = track.sounding[at] = 1;
        }
        // 0.6 to 1.4 s between sentences; placing stops within 1 s of the end.
        t += speech.size() / sampleRate + random.between (0.6, 1.4);
        if (t > track.length() / sampleRate - 1.0)
            break;
    }
    return true;
}

/** What a recording is made of. */
struct Recipe
{
    std::string name, kind;
    double seconds;
    Floor floor;
    double floorDb;
    // Writes the sound into the track; false means the recording cannot be made.
    std::function<bool (Track&, Random&)> sound;
    // Leading digital silence: both sound and floor are zeroed there, and nothing in it counts as
    // signal or noise.
    double silenceFirstSeconds = 0.0;
    double floorStepDb = 0.0;         // the floor rises by this much halfway
    bool floorOnlyUnderSound = false; // digital silence between the sounds
};

Recording make (const Recipe& recipe, std::uint64_t seed)
{
    Random random (seed);
    const int length = samplesOf (recipe.seconds);
    Track track (length);
    Recording recording;
    // The sound is drawn first, then each channel's floor from the same generator, so both
    // channels carry the same sound over different floors.
    if (! recipe.sound (track, random))
        return recording;

    recording.name = recipe.name;
    recording.kind = recipe.kind;
    // Drum material is judged with onsets.
    recording.percussive = recipe.kind.find ("drum") != std::string::npos;
    const int silent = samplesOf (recipe.silenceFirstSeconds);
    for (int c = 0; c < 2; ++c)
    {
        const auto floor = makeFloor (recipe.floor, length, random);
        auto& out = recording.audio[(size_t) c];
        out.resize ((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            // With floorStepDb, e.g. 20 over -70, the second half's floor sits at -50 dB.
            const double db = recipe.floorDb + (i >= length / 2 ? recipe.floorStepDb : 0.0);
            float noise = floor[(size_t) i] * gainOf (db);
            if (i < silent || (recipe.floorOnlyUnderSound && ! track.sounding[(size_t) i]))
                noise = 0.0f;
            out[(size_t) i] = (i < silent ? 0.0f : track.samples[(size_t) i]) + noise;
        }
    }

    // The clean sound, zeroed over the silent lead as the audio is.
    recording.sound = track.samples;
    std::fill (recording.sound.begin(), recording.sound.begin() + std::min (silent, length), 0.0f);

    // Noise: no sound from 20 ms before to 400 ms after (the gate's hold and
    // release), and not digital silence. The gate starts open, as if after a sound.
    recording.signal.assign ((size_t) length, 0);
    recording.noise.assign ((size_t) length, 0);
    const int before = samplesOf (0.02), after = samplesOf (0.4);
    int lastSound = 0;
    // nextSound[i] is the first sounding sample at or after i; past the last one, the sentinel
    // length + before + 1 lies more than `before` beyond every i, so the file's end can count as
    // noise.
    std::vector<int> nextSound ((size_t) length + 1, length + before + 1);
    for (int i = length - 1; i >= 0; --i)
        nextSound[(size_t) i] = track.sounding[(size_t) i] && i >= silent ? i : nextSound[(size_t) i + 1];
    for (int i = 0; i < length; ++i)
    {
        const bool sounds = track.sounding[(size_t) i] && i >= silent;
        if (sounds)
            lastSound = i;
        recording.signal[(size_t) i] = track.signal[(size_t) i] && i >= silent ? 1 : 0;
        const bool silentHere = i < silent || (recipe.floorOnlyUnderSound && ! sounds);
        // At 48 kHz a sample is noise only 19200 samples after the last sound and over 960 before
        // the next.
        recording.noise[(size_t) i] =
            ! sounds && ! silentHere && i - lastSound > after && nextSound[(size_t) i] - i > before;
    }
    return recording;
}
} // namespace

std::vector<Recording> makeRecordings (std::uint64_t firstSeed)
{
    using F = Floor;
    // Speech from 0.3 s to the track's end.
    auto speech = [] (double peakDb, double share = 0.6, bool soft = false, bool breaths = false) {
        return [=] (Track& track, Random& random) {
            addSpeech (track, random, 0.3, track.length() / sampleRate, peakDb, share, soft, breaths);
            return true;
        };
    };
    auto sparse = [] (double peakDb) {
        return [=] (Track& track, Random& random) {
            // Three 1.2 s stretches of dense speech, at 5, 14 and 22 s.
            for (const double at : { 5.0, 14.0, 22.0 })
                addSpeech (track, random, at, at + 1.2, peakDb, 0.9);
            return true;
        };
    };

    std::vector<Recipe> recipes;
    // Speech over each floor, at levels from close under the speech to far below it.
    const std::pair<F, std::vector<double>> floors[] = {
        { F::white, { -80.0, -62.0, -45.0 } }, { F::pink, { -75.0, -58.0, -42.0 } },
        { F::brown, { -75.0, -60.0, -48.0 } }, { F::hum, { -70.0, -52.0 } },
        { F::fan, { -66.0, -50.0 } },          { F::room, { -72.0, -56.0, -40.0 } },
    };
    int index = 0;
    for (const auto& [floor, levels] : floors)
        for (const double floorDb : levels)
        {
            // Peaks cycle -6, -10, -14 and -18 dB over the sixteen recordings, e.g. pink at -75 is
            // the fourth and gets -18; names read like speech-white-80.
            const double peakDb = -6.0 - 4.0 * (index++ % 4);
            recipes.push_back ({ std::string ("speech-") + nameOf (floor) + std::to_string ((int) floorDb),
                                 "speech", 20.0, floor, floorDb, speech (peakDb) });
        }

    // Fields follow Recipe's order: name, kind, seconds, floor, floorDb, sound, then optionally
    // silence, floor step and floor only under sound.
    recipes.push_back (
        { "close-pink", "floor 14 dB under the speech", 20.0, F::pink, -32.0, speech (-10.0) });
    recipes.push_back (
        { "closest-pink", "floor 10 dB under the speech", 20.0, F::pink, -28.0, speech (-10.0) });
    recipes.push_back ({ "soft-endings", "breaths and soft word endings", 24.0, F::room, -62.0,
                         speech (-12.0, 0.6, true, true) });
    recipes.push_back (
        { "silence-first", "5 s of digital silence first", 20.0, F::brown, -66.0, speech (-10.0), 5.0 });
    recipes.push_back (
        { "floor-step", "floor from -70 to -50 halfway", 24.0, F::pink, -70.0, speech (-8.0), 0.0, 20.0 });
    recipes.push_back (
        { "plucks", "plucked notes, long decays", 24.0, F::room, -62.0, [] (Track& t, Random& r) {
             addPlucks (t, r, -8.0, -62.0, false);
             return true;
         } });
    recipes.push_back ({ "chords", "chords, long decays", 24.0, F::pink, -66.0, [] (Track& t, Random& r) {
                            addPlucks (t, r, -8.0, -66.0, true);
                            return true;
                        } });
    recipes.push_back ({ "drums", "drum loop", 20.0, F::white, -58.0, [] (Track& t, Random& r) {
                            addDrums (t, r, -6.0, -58.0);
                            return true;
                        } });
    recipes.push_back ({ "drums-room", "drum loop", 20.0, F::room, -64.0, [] (Track& t, Random& r) {
                            addDrums (t, r, -8.0, -64.0);
                            return true;
                        } });
    recipes.push_back ({ "sparse", "speech 9 % of the file", 28.0, F::pink, -60.0, sparse (-12.0) });
    recipes.push_back ({ "sparse-brown", "speech 9 % of the file", 28.0, F::brown, -70.0, sparse (-16.0) });
    recipes.push_back ({ "silent-gaps", "digital silence between the words", 20.0, F::white, -70.0,
                         speech (-10.0), 0.0, 0.0, true });
    recipes.push_back ({ "loud-hum", "speech at -6 over hum at -35", 20.0, F::hum, -35.0, speech (-6.0) });
    recipes.push_back ({ "dense", "speech 85 % of the time", 20.0, F::fan, -60.0, speech (-12.0, 0.85) });
    // Init-captures copy voice and peakDb, as lambdas before C++20 cannot capture structured
    // bindings.
    for (const auto& [voice, floor, floorDb, peakDb] :
         { std::tuple { "en", F::brown, -72.0, -10.0 }, std::tuple { "en-us", F::fan, -55.0, -14.0 },
           std::tuple { "de", F::room, -60.0, -18.0 }, std::tuple { "en-gb", F::white, -65.0, -8.0 } })
        recipes.push_back ({ std::string ("espeak-") + voice + "-" + nameOf (floor), "espeak-ng speech", 24.0,
                             floor, floorDb, [voice = voice, peakDb = peakDb] (Track& t, Random& r) {
                                 return addEspeak (t, r, peakDb, voice);
                             } });

    std::vector<Recording> recordings;
    std::uint64_t seed = firstSeed;
    // Each recipe takes the next seed even when its recording is dropped, so the other recordings
    // do not depend on espeak-ng being installed.
    for (const auto& recipe : recipes)
        if (auto recording = make (recipe, seed++); ! recording.name.empty())
            recordings.push_back (std::move (recording));
    return recordings;
}
} // namespace threshold_bench

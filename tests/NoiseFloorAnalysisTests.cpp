#include "dsp/GateEngine.h"
#include "dsp/NoiseFloorAnalysis.h"
#include "dsp/ThresholdSearch.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int second = 48000;

using Verdict = NoiseFloorAnalysis::Verdict;
const NoiseFloorAnalysis::Gate gateTimes { sampleRate, params::attack.defaultValue,
                                           params::release.defaultValue };

/** Stereo material, with the stretches where it is wanted signal marked. */
struct Material
{
    std::vector<float> left, right;
    std::vector<std::pair<int, int>> wanted; // [start, end) in samples

    int length() const { return static_cast<int> (left.size()); }
};

float fromDb (float db) { return std::pow (10.0f, db / 20.0f); }

/** Noise of the given RMS level, and over it, when burstDb is given, speech-like
    bursts: 0.4 s of noise at burstDb whose syllables swing by 6 dB at 5 Hz, one
    every 1.4 s. */
Material make (float seconds, float floorDb, std::optional<float> burstDb, unsigned seed = 7)
{
    Material m;
    const int length = static_cast<int> (seconds * second);
    m.left.resize (static_cast<size_t> (length));
    m.right.resize (static_cast<size_t> (length));
    std::mt19937 random (seed);
    std::normal_distribution<float> gauss (0.0f, 1.0f);
    const int period = static_cast<int> (1.4 * second), burstLength = static_cast<int> (0.4 * second);

    for (int i = 0; i < length; ++i)
    {
        float amplitude = floorDb <= NoiseFloorAnalysis::lowestDb ? 0.0f : fromDb (floorDb);
        if (burstDb && i % period < burstLength)
        {
            const auto t = static_cast<float> (i % period) / static_cast<float> (second);
            amplitude = fromDb (*burstDb - 3.0f + 3.0f * std::sin (2.0f * 3.14159265f * 5.0f * t));
        }
        m.left[static_cast<size_t> (i)] = amplitude * gauss (random);
        m.right[static_cast<size_t> (i)] = amplitude * gauss (random);
    }

    if (burstDb)
        for (int start = 0; start < length; start += period)
            m.wanted.emplace_back (start, std::min (start + burstLength, length));
    return m;
}

/** Music-like material: two notes held throughout, swelling slowly by 10 dB. */
Material sustained (float seconds)
{
    Material m;
    const int length = static_cast<int> (seconds * second);
    for (int i = 0; i < length; ++i)
    {
        const auto t = static_cast<float> (i) / static_cast<float> (second);
        const float swell = fromDb (-20.0f + 5.0f * std::sin (2.0f * 3.14159265f * 0.3f * t));
        const float note = swell * (std::sin (2.0f * 3.14159265f * 220.0f * t) +
                                    0.5f * std::sin (2.0f * 3.14159265f * 330.0f * t));
        m.left.push_back (note);
        m.right.push_back (note);
    }
    return m;
}

/** Runs the material through an engine with the given threshold, returning the
    output and feeding the analysis, as the plug-in and torrix-render do. */
Material gate (const Material& input, float thresholdDb, NoiseFloorAnalysis* analysis = nullptr)
{
    Material output = input;
    GateEngine engine;
    engine.prepare (sampleRate);
    engine.setAnalysis (analysis);
    const GateEngine::Settings settings { thresholdDb, params::attack.defaultValue,
                                          params::release.defaultValue };
    for (int start = 0; start < output.length(); start += 512)
    {
        float* channels[] = { output.left.data() + start, output.right.data() + start };
        engine.process (channels, 2, std::min (512, output.length() - start), settings);
    }
    return output;
}

NoiseFloorAnalysis::Suggestion analyse (const Material& material)
{
    NoiseFloorAnalysis analysis;
    gate (material, params::threshold.defaultValue, &analysis);
    return analysis.suggest (params::threshold.minimum, params::threshold.maximum, params::step, gateTimes);
}

float rmsDb (const Material& m, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += 0.5 * (double (m.left[(size_t) i]) * m.left[(size_t) i] +
                      double (m.right[(size_t) i]) * m.right[(size_t) i]);
    return static_cast<float> (10.0 * std::log10 (sum / (end - start) + 1.0e-30));
}

struct FloorCase
{
    float floorDb, burstDb;
};

class SuggestedThreshold : public ::testing::TestWithParam<FloorCase>
{};

INSTANTIATE_TEST_SUITE_P (Floors, SuggestedThreshold,
                          ::testing::Values (FloorCase { -75.0f, -20.0f }, FloorCase { -60.0f, -18.0f },
                                             FloorCase { -45.0f, -12.0f }),
                          [] (const auto& c) {
                              return "Floor" + std::to_string (static_cast<int> (-c.param.floorDb));
                          });

TEST_P (SuggestedThreshold, LiesBetweenFloorAndSignalAndGatesTheQuietPartsAway)
{
    const auto input = make (12.0f, GetParam().floorDb, GetParam().burstDb);
    const auto suggestion = analyse (input);
    ASSERT_EQ (suggestion.verdict, Verdict::suggested);

    EXPECT_NEAR (suggestion.floorDb, GetParam().floorDb, 1.5f);
    EXPECT_GT (suggestion.thresholdDb, GetParam().floorDb);
    EXPECT_LE (suggestion.thresholdDb, GetParam().burstDb - 10.0f);

    const auto output = gate (input, suggestion.thresholdDb);
    for (size_t b = 0; b + 1 < input.wanted.size(); ++b)
    {
        // The words, once the attack has opened the gate, within 1 dB.
        const auto [start, end] = input.wanted[b];
        const int settled = start + static_cast<int> (0.15 * second);
        EXPECT_NEAR (rmsDb (output, settled, end), rmsDb (input, settled, end), 1.0f) << "burst " << b;

        // Between them, once hold and release are over, the noise cut by 20 dB or more.
        const int quietStart = end + static_cast<int> (0.4 * second), quietEnd = input.wanted[b + 1].first;
        EXPECT_LT (rmsDb (output, quietStart, quietEnd), rmsDb (input, quietStart, quietEnd) - 20.0f)
            << "pause after burst " << b;
    }
}

struct NoFloorCase
{
    const char* name;
    Material material;
    Verdict verdict;
};

TEST (NoiseFloorAnalysis, SaysSoWhenTheMaterialHasNoClearFloor)
{
    const NoFloorCase cases[] = {
        { "steady noise", make (8.0f, -40.0f, {}), Verdict::noClearFloor },
        { "all loud", make (8.0f, -12.0f, {}), Verdict::noClearFloor },
        { "sustained music", sustained (8.0f), Verdict::noClearFloor },
        { "digital silence", make (8.0f, NoiseFloorAnalysis::lowestDb, {}), Verdict::silent },
        { "one second", make (1.0f, -60.0f, -18.0f), Verdict::tooShort },
    };

    for (const auto& c : cases)
        EXPECT_EQ (analyse (c.material).verdict, c.verdict) << c.name;
}

/** Windows one after another, as the engine hands them over. */
NoiseFloorAnalysis::Suggestion suggestFor (const std::vector<float>& windowLevels)
{
    NoiseFloorAnalysis analysis;
    for (const float level : windowLevels)
        analysis.addWindow (level);
    return analysis.suggest (-80.0f, -10.0f, 0.1f, gateTimes);
}

/** `seconds` of windows: a floor swinging by `swingDb` either way (twice its standard
    deviation), and a sound of `soundWindows` at `soundDb` falling `fallDbPerWindow`
    every `everyWindows`. */
std::vector<float> windows (float seconds, float floorDb, float swingDb, float soundDb, int soundWindows,
                            float fallDbPerWindow, int everyWindows, bool silenceBetween = false)
{
    std::mt19937 random (11);
    std::normal_distribution<float> swing (0.0f, 0.5f * swingDb);
    std::vector<float> levels;
    const int count = static_cast<int> (seconds * sampleRate / gate::windowLength);
    for (int w = 0; w < count; ++w)
    {
        const int into = w % everyWindows;
        if (into < soundWindows)
            levels.push_back (soundDb - fallDbPerWindow * static_cast<float> (into));
        else
            levels.push_back (silenceBetween ? NoiseFloorAnalysis::lowestDb : floorDb + swing (random));
    }
    return levels;
}

TEST (NoiseFloorAnalysis, SwingsShortHitsSilentGapsAndAStepAreEachToldApart)
{
    // Speech-like: 20 windows of sound every 60, a floor at -60.
    const auto speech = suggestFor (windows (20.0f, -60.0f, 1.0f, -20.0f, 20, 0.2f, 60));
    ASSERT_EQ (speech.verdict, Verdict::suggested);
    EXPECT_EQ (speech.attackMs, 0.0f) << "speech is no percussion";

    // A floor that swings by 6 dB either way needs more room over its peak than a steady one.
    const auto swinging = suggestFor (windows (20.0f, -60.0f, 6.0f, -20.0f, 20, 0.2f, 60));
    ASSERT_EQ (swinging.verdict, Verdict::suggested);
    EXPECT_GT (swinging.thresholdDb, -54.0f + 1.0f) << "over the loudest swing, with room for the ramp";
    EXPECT_GT (swinging.thresholdDb, speech.thresholdDb + 3.0f);

    // Hits that fall 3 dB a window, one every 40 windows.
    const auto drums = suggestFor (windows (20.0f, -60.0f, 1.0f, -12.0f, 8, 3.0f, 40));
    ASSERT_EQ (drums.verdict, Verdict::suggested);
    EXPECT_EQ (drums.attackMs, NoiseFloorAnalysis::fastAttackMs);

    // Words with digital silence between them: no noise to gate.
    const auto gaps = suggestFor (windows (20.0f, -60.0f, 1.0f, -20.0f, 20, 0.5f, 60, true));
    EXPECT_EQ (gaps.verdict, Verdict::silentGaps);

    // A floor at -70 for 15 s, then at -50: the threshold serves the louder, and says so.
    auto stepping = windows (15.0f, -70.0f, 1.0f, -15.0f, 20, 0.2f, 60);
    const auto louder = windows (15.0f, -50.0f, 1.0f, -15.0f, 20, 0.2f, 60);
    stepping.insert (stepping.end(), louder.begin(), louder.end());
    const auto step = suggestFor (stepping);
    ASSERT_EQ (step.verdict, Verdict::suggested);
    EXPECT_NEAR (step.floorDb, -50.0f, 1.5f);
    EXPECT_NEAR (step.quietestFloorDb, -70.0f, 1.5f);
    EXPECT_GT (step.thresholdDb, -49.0f);

    // The same step 90 windows after a stretch of the analysis begins: the quieter
    // floor's few windows there are no floor of the stretch's own, nor its swings.
    auto lateStep = windows (static_cast<float> (1114.0 * gate::windowLength / sampleRate), -70.0f, 1.0f,
                             -15.0f, 20, 0.2f, 60);
    lateStep.insert (lateStep.end(), louder.begin(), louder.end());
    const auto late = suggestFor (lateStep);
    ASSERT_EQ (late.verdict, Verdict::suggested);
    EXPECT_NEAR (late.floorDb, -50.0f, 1.5f);
    EXPECT_GT (late.thresholdDb, -49.0f);

    // Three stretches of speech over a floor at -66, then one of a chord's decays
    // (few windows at the floor, a bump at -58.75 under evenly spread decays):
    // the bump is the decays', not a floor the recording changes to.
    auto decaying = windows (
        static_cast<float> (3.0 * NoiseFloorAnalysis::stretchWindows * gate::windowLength / sampleRate),
        -66.0f, 1.0f, -20.0f, 20, 0.2f, 60);
    const std::pair<float, int> decayBands[] = { { -66.0f, 10 }, { -58.75f, 50 } };
    for (const auto& [levelDb, windowCount] : decayBands)
        decaying.insert (decaying.end(), static_cast<size_t> (windowCount), levelDb);
    for (int w = 0; w < 352; ++w) // -57.5 to -50.5 dB, densely
        decaying.push_back (-57.5f + 7.0f * static_cast<float> (w) / 352.0f);
    for (int w = 0; w < 100; ++w) // and on up to -20 dB
        decaying.push_back (-50.0f + 30.0f * static_cast<float> (w) / 100.0f);
    const auto decays = suggestFor (decaying);
    ASSERT_EQ (decays.verdict, Verdict::suggested);
    EXPECT_NEAR (decays.floorDb, -66.0f, 1.0f);
    EXPECT_LT (decays.thresholdDb, -57.5f) << "under the dense decays";

    // Hum whose windows catch it at a few phases in turn: its level steps between
    // values 7 dB apart, all of them floor, none a sound.
    auto hum = windows (20.0f, -60.0f, 1.0f, -20.0f, 20, 0.2f, 60);
    constexpr float humPhasesDb[] = { -75.0f, -74.5f, -73.0f, -72.5f, -71.0f, -70.5f,
                                      -70.0f, -69.0f, -68.5f, -68.0f, -68.5f, -69.0f };
    for (size_t w = 0; w < hum.size(); ++w)
        if (w % 60 >= 20)
            hum[w] = humPhasesDb[w % std::size (humPhasesDb)];
    const auto beating = suggestFor (hum);
    ASSERT_EQ (beating.verdict, Verdict::suggested);
    EXPECT_GT (beating.thresholdDb, -68.0f);

    // The same at phases whose quietest few stand out as a peak of their own, 6 dB
    // under the hum's top, and whose top is blurred by the words' last windows
    // fading just over it.
    constexpr float lopsidedPhasesDb[] = { -75.5f, -75.0f, -75.0f, -74.5f, -73.0f, -73.0f, -73.0f, -72.0f,
                                           -72.0f, -72.0f, -70.5f, -70.5f, -70.5f, -70.0f, -70.0f, -70.0f,
                                           -69.5f, -69.0f, -69.0f, -69.0f, -69.0f, -69.0f, -69.0f, -69.0f };
    constexpr float fadingDb[] = { -66.0f, -66.5f, -67.0f, -67.5f, -68.0f };
    for (size_t w = 0; w < hum.size(); ++w)
    {
        const auto into = w % 60;
        if (into >= 20)
            hum[w] = into < 25 ? fadingDb[into - 20] : lopsidedPhasesDb[w % std::size (lopsidedPhasesDb)];
    }
    const auto lopsided = suggestFor (hum);
    ASSERT_EQ (lopsided.verdict, Verdict::suggested) << NoiseFloorAnalysis::reasonFor (lopsided.verdict);
    EXPECT_GT (lopsided.thresholdDb, -68.5f);

    // Hum caught at seven phases, two of them with a dB of nothing between them.
    constexpr float gappedPhasesDb[] = { -74.25f, -73.25f, -71.25f, -70.25f, -69.25f, -68.25f, -67.75f };
    for (size_t w = 0; w < hum.size(); ++w)
        if (w % 60 >= 20)
            hum[w] = gappedPhasesDb[w % std::size (gappedPhasesDb)];
    const auto gapped = suggestFor (hum);
    ASSERT_EQ (gapped.verdict, Verdict::suggested) << NoiseFloorAnalysis::reasonFor (gapped.verdict);
    EXPECT_GT (gapped.thresholdDb, -67.0f);

    // Room tone: its level swells and ebbs, so its windows climb from a bump at
    // -61 dB (a peak over a dB either side, which the counts never clearly fall
    // from) to their peak at -57, and tail off up to -52.
    constexpr std::pair<float, int> roomTone[] = {
        { -63.0f, 2 },  { -62.5f, 4 },  { -62.0f, 5 },  { -61.5f, 6 },  { -61.0f, 11 }, { -60.5f, 10 },
        { -60.0f, 5 },  { -59.5f, 14 }, { -59.0f, 19 }, { -58.5f, 21 }, { -58.0f, 25 }, { -57.5f, 21 },
        { -57.0f, 27 }, { -56.5f, 26 }, { -56.0f, 23 }, { -55.5f, 16 }, { -55.0f, 16 }, { -54.5f, 19 },
        { -54.0f, 13 }, { -53.5f, 10 }, { -53.0f, 7 },  { -52.5f, 4 },  { -52.0f, 2 },  { -51.5f, 1 }
    };
    std::vector<float> roomLevels;
    for (const auto& [levelDb, windowCount] : roomTone)
        roomLevels.insert (roomLevels.end(), static_cast<size_t> (windowCount), levelDb + 0.25f);
    std::shuffle (roomLevels.begin(), roomLevels.end(), std::mt19937 (5));
    auto room = windows (5.0f, -57.0f, 1.0f, -20.0f, 20, 0.2f, 60);
    for (size_t w = 0, next = 0; w < room.size(); ++w)
        if (w % 60 >= 20)
            room[w] = roomLevels[next++ % roomLevels.size()];
    const auto swelling = suggestFor (room);
    ASSERT_EQ (swelling.verdict, Verdict::suggested);
    EXPECT_NEAR (swelling.floorDb, -57.0f, 1.0f);
    EXPECT_GT (swelling.thresholdDb, -52.0f) << "over the swells' top";
}

TEST (NoiseFloorAnalysis, WithAMemoryOnlyTheLastWindowsCount)
{
    NoiseFloorAnalysis analysis;
    analysis.setMemory (1000);
    for (const float level : windows (15.0f, -60.0f, 1.0f, -20.0f, 20, 0.2f, 60))
        analysis.addWindow (level);
    EXPECT_EQ (analysis.suggest (-80.0f, -10.0f, 0.1f, gateTimes).verdict, Verdict::suggested);
    EXPECT_EQ (analysis.getNumWindows(), 1000);

    for (int i = 0; i < 1000; ++i)
        analysis.addWindow (-30.0f); // then steady: the floor has scrolled away
    EXPECT_EQ (analysis.suggest (-80.0f, -10.0f, 0.1f, gateTimes).verdict, Verdict::noClearFloor);
}

TEST (NoiseFloorAnalysis, HoldsTheThresholdInTheParameterRangeOnItsStep)
{
    struct Case
    {
        float floorDb, signalDb, lowestDb, highestDb;
    };
    // A steady floor is cut in full once it lies at the bottom of the ramp, 7 dB
    // under the threshold; below the range the threshold is the range's minimum.
    for (const auto c : { Case { -89.0f, -20.0f, -80.0f, -80.0f }, Case { -60.0f, -20.0f, -54.0f, -52.5f },
                          Case { -45.0f, -30.0f, -39.0f, -37.5f } })
    {
        NoiseFloorAnalysis analysis;
        for (int i = 0; i < 1200; ++i)
            analysis.addWindow (i % 60 < 20 ? c.signalDb : c.floorDb);
        const auto suggestion = analysis.suggest (-80.0f, -10.0f, 0.1f, gateTimes);
        ASSERT_EQ (suggestion.verdict, Verdict::suggested) << c.floorDb;
        EXPECT_GE (suggestion.thresholdDb, c.lowestDb) << c.floorDb;
        EXPECT_LE (suggestion.thresholdDb, c.highestDb) << c.floorDb;
        const float steps = (suggestion.thresholdDb + 80.0f) / 0.1f;
        EXPECT_NEAR (steps, std::round (steps), 1.0e-3f) << c.floorDb;
    }

    // Sounds only 10 dB over a floor leave no room for a threshold between them.
    NoiseFloorAnalysis analysis;
    for (int i = 0; i < 1200; ++i)
        analysis.addWindow (i % 60 < 20 ? -40.0f : -50.0f);
    EXPECT_EQ (analysis.suggest (-80.0f, -10.0f, 0.1f, gateTimes).verdict, Verdict::noClearFloor);
}

/** The search's figures for these windows at one threshold, with the plug-in's own times. */
ThresholdSearch::Figures searchFigures (const std::vector<float>& levels, const ThresholdSearch::Floor& floor,
                                        float thresholdDb)
{
    std::vector<std::uint8_t> flags (levels.size());
    const ThresholdSearch search (
        levels.data(), flags.data(), static_cast<int> (levels.size()), floor,
        { sampleRate, params::attack.defaultValue, params::release.defaultValue, false });
    return search.tryThreshold (thresholdDb);
}
} // namespace

TEST (ThresholdSearch, AWordLeapingOutOfASwellOfTheFloorOpensTheGateAnew)
{
    // Each word comes out of a swell of the floor 6 dB over its level that runs
    // into it. At a threshold over the swell the gate has closed there, and what
    // the word loses as the gate opens is the attack's, as after a pause.
    auto levels = windows (20.0f, -60.0f, 1.0f, -20.0f, 20, 0.2f, 60);
    for (size_t w = 0; w < levels.size(); ++w)
        if (w % 60 >= 52)
            levels[w] = -54.0f + (w % 2 == 0 ? 0.5f : -0.5f);
    const auto figures = searchFigures (levels, { -60.0f, -56.0f }, -50.0f);
    EXPECT_GT (figures.floorCutDb, 30.0f);
    EXPECT_GE (figures.worstStretchDb, ThresholdSearch::leastStretchChangeDb);
    EXPECT_GE (figures.soundChangeDb, ThresholdSearch::leastSoundChangeDb);
}

TEST (ThresholdSearch, TheWindowsBeforeAWordSwellsBackTellWhoseLossTheSwellIs)
{
    // A word goes quiet for 130 ms (8 dB over the floor, where the gate closes at
    // -48 dB), then two windows, then it swells back. A lone window over the
    // floor's level is a dip: the word goes on, and the gate's reopening is the
    // threshold's doing. At the floor's level it is a pause, and the loss the
    // attack's. Two windows within 4 dB of the floor's power may be either (the
    // sound in them may lie under the floor's power): the swell is judged apart,
    // against the 3 dB that "kept" allows.
    struct Case
    {
        float firstDb, secondDb;
        bool charged, chargedAsNearPause;
    };
    for (const auto c : { Case { -52.0f, -52.0f, true, false }, Case { -52.0f, -58.5f, true, false },
                          Case { -52.0f, -61.0f, false, false }, Case { -57.0f, -57.0f, false, true } })
    {
        auto levels = windows (20.0f, -60.0f, 0.5f, -20.0f, 0, 0.0f, 60);
        for (size_t w = 0; w < levels.size(); ++w)
        {
            const auto into = w % 60;
            if (into < 10 || (into >= 29 && into < 39))
                levels[w] = -20.0f;
            else if (into >= 24 && into < 29)
                levels[w] = std::min (-20.0f, -50.0f + 8.0f * static_cast<float> (into - 24)); // no leap
            else if (into == 22 || into == 23)
                levels[w] = into == 22 ? c.firstDb : c.secondDb;
            else if (into < 22)
                levels[w] = -52.0f;
        }
        const auto figures = searchFigures (levels, { -60.0f, -58.0f }, -48.0f);
        EXPECT_EQ (figures.worstStretchDb < ThresholdSearch::leastStretchChangeDb, c.charged)
            << c.firstDb << ", " << c.secondDb << " dB: " << figures.worstStretchDb;
        EXPECT_EQ (figures.worstReopeningDb < ThresholdSearch::leastStretchChangeDb, c.chargedAsNearPause)
            << c.firstDb << ", " << c.secondDb << " dB: " << figures.worstReopeningDb;
    }
}

TEST (ThresholdSearch, ASwingOfTheFloorJustBeforeAWordDoesNotStartItsOpening)
{
    // A word rises out of the floor a window before it stands clear of it. Just
    // before, the floor swings up to the heard level and back (a window 1.2 dB
    // over its level, which reads as a dip within a sound): the attack's opening
    // still starts at the rise, as it does after a quiet pause.
    for (const bool swingBefore : { false, true })
    {
        auto levels = windows (20.0f, -60.0f, 0.5f, -20.0f, 0, 0.0f, 60);
        for (size_t w = 0; w < levels.size(); ++w)
        {
            const auto into = w % 60;
            if (swingBefore && into == 20)
                levels[w] = -57.0f;
            else if (swingBefore && into == 21)
                levels[w] = -58.8f;
            else if (into == 22)
                levels[w] = -51.0f;
            else if (into >= 23 && into < 40)
                levels[w] = -25.0f;
        }
        for (const float thresholdDb : { -48.0f, -40.0f, -32.0f })
            EXPECT_GE (searchFigures (levels, { -60.0f, -50.0f }, thresholdDb).worstStretchDb,
                       ThresholdSearch::leastStretchChangeDb)
                << (swingBefore ? "after a swing, at " : "after a pause, at ") << thresholdDb;
    }
}

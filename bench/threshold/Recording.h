#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace threshold_bench
{
constexpr double sampleRate = 48000.0;

/** A stereo recording made for the benchmark, with where its signal and its
    noise are, sample by sample. */
struct Recording
{
    std::string name;
    std::string kind;        // what it stands for, in a few words
    bool percussive = false; // its transients are the point: onsets are judged too
    std::array<std::vector<float>, 2> audio;

    // Where the wanted sound is (to be kept), and where only the floor is, far
    // enough from any sound that a gate can have closed (to be cut). Samples in
    // neither (breaths, decays sinking into the floor, the gate's release) are
    // not judged.
    std::vector<std::uint8_t> signal;
    std::vector<std::uint8_t> noise;

    // The sound without its floor (the same in both channels), to tell where it
    // sinks under the floor: a pause for the gate at any threshold.
    std::vector<float> sound;

    int numSamples() const { return static_cast<int> (audio[0].size()); }
};

/** The set, made anew at fixed seeds: speech over every kind of floor, and the
    hard cases (a floor close under the signal, breaths and soft endings, digital
    silence, a floor that steps, long decays, drums, sparse speech). Speech from
    espeak-ng joins in when it is installed. Another first seed makes a fresh set
    of the same kinds, for a check on recordings the rule was not studied on. */
std::vector<Recording> makeRecordings (std::uint64_t firstSeed = 1);
} // namespace threshold_bench

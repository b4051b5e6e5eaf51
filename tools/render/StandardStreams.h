#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Standard input and output as whole files: audio readers seek, and writers go
    back to fill in their headers, which a pipe allows neither of. */
namespace standardStreams
{
/** Copies all of standard input into `file`; stops early once `stop` is set, as
    soon as the first bytes show it is not audio, and past largestSpoolBytes. */
juce::Result spoolInput (const juce::File& file, const std::atomic<bool>& stop);

/** The most of standard input kept: 4 GiB, as much as a WAV or AIFF header can describe. */
inline constexpr juce::int64 largestSpoolBytes = juce::int64 (4) << 30;
inline constexpr size_t headerBytes = 12;

/** Why bytes that begin a stream are not one of the formats read, or empty. */
juce::String whyNotAudio (const char* start, size_t length);

/** Copies `file` to standard output; fails with closedByReader when the reader of
    a pipe went away (`| head`), which is no error to report. */
juce::Result copyToOutput (const juce::File& file);
inline const char* const closedByReader = "standard output was closed by its reader";
} // namespace standardStreams

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Standard input and output. Input in a format that can be read as it comes is
    passed on through a pipe; other input (FLAC, CAF and RF64 seek to read) and
    input read twice (--threshold auto) is kept in a file first. Output is
    written to a file first, as writers go back to fill in their headers. */
namespace standardStreams
{
inline constexpr size_t headerBytes = 12;

/** Reads the first headerBytes of standard input (fewer when it ends first);
    returns how many came, -1 on an error. */
long long readHeader (char* header);

/** The format's readers can take it from a pipe as it comes. */
bool canBeReadAsItComes (const char* header, size_t length);

/** Copies `header` and the rest of standard input into `file`; stops early once
    `stop` is set, and past largestSpoolBytes. */
juce::Result spoolInput (const juce::File& file, const char* header, size_t headerLength,
                         const std::atomic<bool>& stop);

/** A pipe that gives `header` and then the rest of standard input, copied by a
    thread of its own; its reading end, or -1. */
int relayInput (const char* header, size_t headerLength);

/** The most of standard input kept: 4 GiB, as much as a WAV or AIFF header can describe. */
inline constexpr juce::int64 largestSpoolBytes = juce::int64 (4) << 30;

/** Why bytes that begin a stream are not one of the formats read, or empty. */
juce::String whyNotAudio (const char* start, size_t length);

/** Copies `file` to standard output; fails with closedByReader when the reader of
    a pipe went away (`| head`), which is no error to report. */
juce::Result copyToOutput (const juce::File& file);
inline const char* const closedByReader = "standard output was closed by its reader";
} // namespace standardStreams

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Standard input and output as whole files: audio readers seek, and writers go
    back to fill in their headers, which a pipe allows neither of. */
namespace standardStreams
{
/** Copies all of standard input into `file`; stops early once `stop` is set. */
juce::Result spoolInput (const juce::File& file, const std::atomic<bool>& stop);

/** Copies `file` to standard output; fails with closedByReader when the reader of
    a pipe went away (`| head`), which is no error to report. */
juce::Result copyToOutput (const juce::File& file);
inline const char* const closedByReader = "standard output was closed by its reader";
} // namespace standardStreams

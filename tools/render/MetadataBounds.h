#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The metadata a reader found, bounded by what the file really holds, before a
    writer sees it.

    Readers take a list's count (cue points, labels, notes, regions, loops) from the
    file, and writers write as many entries as the count says: a 5 KB file whose cue
    chunk claims ten million cue points would be written as 240 MB. Each count is
    therefore cut to the entries its chunk can hold, the entries the reader really
    found, and maxListLength.
*/
namespace metadataBounds
{
// The writers look entries up one by one, so a list's cost grows with its square.
constexpr int maxListLength = 1024;

/** How many entries each list's chunk of a WAV or AIFF stream can hold, by the
    count's metadata key ("NumCuePoints"); lists whose chunks are absent are 0. */
std::map<juce::String, juce::int64> listCapacities (juce::InputStream& stream);

/** `values` with each list's count bounded and the entries beyond it dropped;
    adds a line to `notes` for each list that was cut. */
juce::StringPairArray bound (const juce::StringPairArray& values,
                             const std::map<juce::String, juce::int64>& capacities, juce::StringArray& notes);
} // namespace metadataBounds

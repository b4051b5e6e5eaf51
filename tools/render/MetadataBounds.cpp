/*
 * Bounds the list metadata a reader found by what the file can really hold. listCapacities walks
 * the file's chunks and turns each list chunk into the most entries it can hold, from its byte
 * size or, for AIFF markers and comments, from the entries it parses. bound then cuts each list's
 * count to the smallest of its claim, the entries present from index 0, that capacity and
 * maxListLength. It drops the keys of entries past that count and notes each list it changed.
 */
#include "MetadataBounds.h"

#include "AudioInput.h"

#include <array>
#include <vector>

namespace
{
// One list: the key holding its count, the key prefix of its entries, and the words used for it in
// notes.
struct MetadataList
{
    const char* countKey;
    const char* entryPrefix; // entries are PREFIX<index><Field>
    const char* what;
};

constexpr MetadataList lists[] = {
    { "NumCuePoints", "Cue", "cue points" },      { "NumCueLabels", "CueLabel", "cue labels" },
    { "NumCueNotes", "CueNote", "cue notes" },    { "NumCueRegions", "CueRegion", "cue regions" },
    { "NumSampleLoops", "Loop", "sample loops" },
};

/** Entries of an AIFF MARK chunk: id, position and an even-padded Pascal string. */
juce::int64 countMarkers (juce::InputStream& stream, juce::int64 end)
{
    stream.skipNextBytes (2); // the claimed count
    juce::int64 count = 0;
    // Each marker takes at least 7 bytes (id, position, length byte), and markers are counted as
    // parsed, whatever count the chunk claims.
    while (stream.getPosition() + 7 <= end)
    {
        stream.skipNextBytes (6);
        const auto length = static_cast<juce::uint8> (stream.readByte());
        // The length byte and its text are padded together to an even size, so a length of 4 takes
        // 1 + 4 + 1 bytes.
        const auto next = stream.getPosition() + length + ((length & 1) == 0 ? 1 : 0);
        if (next > end)
            break;
        ++count;
        stream.setPosition (next);
    }
    return count;
}

/** Entries of an AIFF COMT chunk: time stamp, marker, and an even-padded text. */
juce::int64 countComments (juce::InputStream& stream, juce::int64 end)
{
    stream.skipNextBytes (2);
    juce::int64 count = 0;
    // Each comment takes at least 8 bytes: a 4-byte time stamp, a marker id and a 16-bit text
    // length.
    while (stream.getPosition() + 8 <= end)
    {
        stream.skipNextBytes (6);
        const auto length = static_cast<juce::uint16> (stream.readShortBigEndian());
        const auto next = stream.getPosition() + length + (length & 1);
        if (next > end)
            break;
        ++count;
        stream.setPosition (next);
    }
    return count;
}

/** The index of the entries an entry key belongs to: "Cue12Offset" is 12 of "Cue". */
int entryIndex (const juce::String& key, const juce::String& prefix)
{
    if (! key.startsWith (prefix))
        return -1;
    const auto rest = key.substring (prefix.length());
    const auto digits = rest.initialSectionContainingOnly ("0123456789");
    // The digits must be followed by a letter. With prefix Cue, the key CueLabel3Text has no
    // digits after the prefix, so it gives -1 and is not a cue point.
    if (digits.isEmpty() || digits.length() == rest.length() ||
        ! juce::CharacterFunctions::isLetter (rest[digits.length()]))
        return -1;
    // More than nine digits might not fit an int; as the maximum, such an index lies past every
    // bound, so its key is dropped.
    return digits.length() > 9 ? std::numeric_limits<int>::max() : digits.getIntValue();
}
} // namespace

namespace metadataBounds
{
std::map<juce::String, juce::int64> listCapacities (juce::InputStream& stream)
{
    std::map<juce::String, juce::int64> capacities;
    for (const auto& list : lists)
        capacities[list.countKey] = 0;

    const auto total = stream.getTotalLength();
    const bool wav =
        AudioInput::visitChunks (stream, [&] (const char* id, juce::int64 start, juce::int64 size) {
            // Clamped to the file's length, so a chunk that claims more than the file has does not
            // raise a capacity; a 52-byte cue chunk holds (52 - 4) / 24 = 2 points.
            const auto end = std::min (total, start + size);
            const auto bytes = end - start;
            if (std::memcmp (id, "cue ", 4) == 0)
                capacities["NumCuePoints"] += std::max<juce::int64> (0, (bytes - 4) / 24);
            else if (std::memcmp (id, "smpl", 4) == 0)
                capacities["NumSampleLoops"] += std::max<juce::int64> (0, (bytes - 36) / 24);
            else if (std::memcmp (id, "LIST", 4) == 0)
            {
                // Labels, notes and regions are sub-chunks of at least 12 bytes.
                for (const auto* key : { "NumCueLabels", "NumCueNotes", "NumCueRegions" })
                    capacities[key] += std::max<juce::int64> (0, (bytes - 4) / 12);
            }
            else if (std::memcmp (id, "MARK", 4) == 0 && stream.setPosition (start))
            {
                const auto markers = countMarkers (stream, end);
                capacities["NumCuePoints"] += markers;
                capacities["NumCueLabels"] += markers;
            }
            else if (std::memcmp (id, "COMT", 4) == 0 && stream.setPosition (start))
                capacities["NumCueNotes"] += countComments (stream, end);
            else if (std::memcmp (id, "INST", 4) == 0)
                capacities["NumSampleLoops"] = 2; // an AIFF instrument always has two loops
            return true;
        });

    // A false return from AudioInput::visitChunks lifts every capacity, so only the found entries
    // and maxListLength bound the lists.
    if (! wav)
        for (auto& entry : capacities)
            entry.second = std::numeric_limits<juce::int64>::max(); // not a chunked format: no bound here

    return capacities;
}

juce::StringPairArray bound (const juce::StringPairArray& values,
                             const std::map<juce::String, juce::int64>& capacities, juce::StringArray& notes)
{
    constexpr size_t numLists = std::size (lists);
    const auto& keys = values.getAllKeys();

    // One pass over the keys (there may be hundreds of thousands): which entries are there.
    std::array<std::vector<bool>, numLists> present;
    for (auto& entries : present)
        entries.assign (maxListLength + 1, false);
    for (const auto& key : keys)
        for (size_t l = 0; l < numLists; ++l)
            if (const int index = entryIndex (key, lists[l].entryPrefix);
                index >= 0 && index <= maxListLength)
                present[l][(size_t) index] = true;

    std::array<juce::int64, numLists> kept {};
    kept.fill (-1); // -1: the list has no count, so nothing to bound
    for (size_t l = 0; l < numLists; ++l)
    {
        const auto& list = lists[l];
        if (! values.containsKey (list.countKey))
            continue;

        const auto claimed = values[list.countKey].getLargeIntValue();
        juce::int64 found = 0;
        // Only entries that run unbroken from index 0 count: Cue0, Cue1 and Cue3 make 2.
        while (found <= maxListLength && present[l][(size_t) found])
            ++found;

        // A list with no capacity in the map is bounded by its found entries alone.
        const auto capacity = capacities.count (list.countKey) > 0 ? capacities.at (list.countKey) : found;
        const auto held = std::min (found, capacity);
        // For example, a claim of 10000000 with 3 found and room for 3 keeps 3, and the note says
        // the file holds 3.
        kept[l] = std::max<juce::int64> (0, std::min ({ claimed, held, (juce::int64) maxListLength }));

        if (kept[l] != claimed)
            notes.add ("its metadata claims " + juce::String (claimed) + " " + list.what +
                       (kept[l] < held ? "; keeping the first " + juce::String (kept[l])
                                       : " but holds " + juce::String (kept[l]) + "; keeping those"));
    }

    std::map<juce::String, juce::String> bounded;
    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& key = keys[i];
        bool dropped = false;
        for (size_t l = 0; l < numLists && ! dropped; ++l)
            dropped = kept[l] >= 0 && entryIndex (key, lists[l].entryPrefix) >= kept[l];
        if (! dropped)
            bounded[key] = values.getAllValues()[i];
    }
    // Written after the copy, so each count key holds the kept number, not the claim.
    for (size_t l = 0; l < numLists; ++l)
        if (kept[l] >= 0)
            bounded[lists[l].countKey] = juce::String (kept[l]);

    juce::StringPairArray result;
    result.addMap (bounded);
    return result;
}
} // namespace metadataBounds

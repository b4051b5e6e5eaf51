#include "ChunkClampingStream.h"

#include "HeaderClaim.h"

#include <algorithm>

namespace
{
bool isAudioChunk (const char* id)
{
    return HeaderClaim::isId (id, "data") || HeaderClaim::isId (id, "SSND");
}

/** Where the next audio chunk's header starts at or after `from` (an even offset),
    or the end of the stream when there is none. */
juce::int64 findNextAudioChunk (juce::InputStream& stream, juce::int64 from)
{
    constexpr int blockBytes = 1 << 16;
    juce::HeapBlock<char> block (blockBytes);

    for (auto position = from; stream.setPosition (position);)
    {
        const int got = stream.read (block, blockBytes);
        // Chunks start on even offsets.
        for (int i = static_cast<int> ((position - from) & 1); i + 4 <= got; i += 2)
            if (isAudioChunk (block + i))
                return position + i;

        if (got < blockBytes)
            break;
        position += got - 4; // an id may straddle two blocks
    }
    return stream.getTotalLength();
}

/** Entries of an AIFF MARK chunk: id, position and an even-padded Pascal string. */
juce::int64 countMarkers (juce::InputStream& stream, juce::int64 end)
{
    stream.skipNextBytes (2); // the claimed count
    juce::int64 count = 0;
    while (stream.getPosition() + 7 <= end)
    {
        stream.skipNextBytes (6);
        const auto length = static_cast<juce::uint8> (stream.readByte());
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
} // namespace

ChunkClampingStream::ChunkClampingStream (std::unique_ptr<juce::InputStream> s)
    : source (std::move (s))
{
    const auto total = source->getTotalLength();
    char form[4] = {};
    aiff = source->read (form, 4) == 4 && HeaderClaim::isId (form, "FORM"); // big-endian numbers

    HeaderClaim::visitChunks (*source, [&] (const char* id, juce::int64 dataStart, juce::int64& size) {
        if (! isAudioChunk (id) && dataStart + size > total)
        {
            // A writer that left a chunk's size wrong most likely wrote the audio after
            // it, so the chunk ends where the audio begins, or else with the file. The
            // size is made even: readers skip a pad byte after an odd one, which would
            // again lie beyond the end.
            size = (findNextAudioChunk (*source, dataStart) - dataStart) & ~juce::int64 (1);
            patch (dataStart - 4, 4, size);
        }

        // A list whose count claims more entries than its chunk holds: the reader
        // would take the chunks after it (the audio) for entries and give up.
        const auto end = dataStart + size;
        if (HeaderClaim::isId (id, "cue ") && source->setPosition (dataStart))
            cutCount (dataStart, 4, static_cast<juce::uint32> (source->readInt()),
                      std::max<juce::int64> (0, (size - 4) / 24), "cue points");
        else if ((HeaderClaim::isId (id, "LIST") || HeaderClaim::isId (id, "INFO")) && ! aiff)
        {
            // libsndfile reads an "INFO" chunk as a list too. It adds a sub-chunk's
            // size to its count of the list's bytes in 32 bits: one near 4 GB wraps
            // the count back and it reads the list for ever.
            clampList (dataStart, end);
        }
        else if (HeaderClaim::isId (id, "MARK") && source->setPosition (dataStart))
        {
            const auto claimed = static_cast<juce::uint16> (source->readShortBigEndian());
            source->setPosition (dataStart);
            cutCount (dataStart, 2, claimed, countMarkers (*source, end), "markers");
        }
        else if (HeaderClaim::isId (id, "COMT") && source->setPosition (dataStart))
        {
            const auto claimed = static_cast<juce::uint16> (source->readShortBigEndian());
            source->setPosition (dataStart);
            cutCount (dataStart, 2, claimed, countComments (*source, end), "comments");
        }
        return true;
    });

    // A list can hold many patches; reads find theirs by offset.
    std::stable_sort (patches.begin(), patches.end(),
                      [] (const Patch& a, const Patch& b) { return a.offset < b.offset; });
    source->setPosition (0);
}

void ChunkClampingStream::clampList (juce::int64 position, juce::int64 end)
{
    // As libsndfile walks it: "INFO" and "adtl" are bare markers, any other id (an
    // AIFF one too) a sub-chunk with a size, and a header that starts inside the
    // list is read whole, even where it runs past the end.
    while (position < end && source->setPosition (position))
    {
        char id[4] = {};
        if (source->read (id, 4) != 4)
            break;
        if (HeaderClaim::isId (id, "exif"))
        {
            // libsndfile only logs what an exif list holds, and walks it its own way;
            // as a bare marker its entries are walked, and cut, here as there.
            patch (position, 4, juce::ByteOrder::littleEndianInt ("INFO"));
            position += 4;
            continue;
        }
        if (HeaderClaim::isId (id, "INFO") || HeaderClaim::isId (id, "adtl"))
        {
            position += 4;
            continue;
        }
        if (HeaderClaim::isId (id, "data") || HeaderClaim::isId (id, "\0\0\0\0"))
            break;
        if (source->getTotalLength() - source->getPosition() < 4)
            break;

        const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (source->readInt()));
        const auto next = position + 8 + size + (size & 1);
        if (next > end)
        {
            patch (position + 4, 4, std::max<juce::int64> (0, end - (position + 8)) & ~juce::int64 (1));
            break;
        }
        position = next;
    }
}

void ChunkClampingStream::patch (juce::int64 offset, int numBytes, juce::int64 value)
{
    Patch p { offset, numBytes, {} };
    for (int i = 0; i < numBytes; ++i)
    {
        const int shift = 8 * (aiff ? numBytes - 1 - i : i);
        p.bytes[i] = static_cast<juce::uint8> (static_cast<juce::uint64> (value) >> shift);
    }
    patches.push_back (p);
}

void ChunkClampingStream::cutCount (juce::int64 offset, int numBytes, juce::int64 claimed, juce::int64 held,
                                    const char* what)
{
    if (claimed <= held)
        return;
    patch (offset, numBytes, held);
    notes.add ("its metadata claims " + juce::String (claimed) + " " + what + " but holds " +
               juce::String (held) + "; keeping those");
}

int ChunkClampingStream::read (void* destination, int maxBytes)
{
    const auto start = source->getPosition();
    const int got = source->read (destination, maxBytes);

    // Patches are at most 4 bytes long: any that reaches this read starts less than 4 before it.
    auto p = std::partition_point (patches.begin(), patches.end(),
                                   [start] (const Patch& patch) { return patch.offset + 4 <= start; });
    for (; p != patches.end() && p->offset < start + got; ++p)
        for (int i = 0; i < p->numBytes; ++i)
            if (const auto at = p->offset + i - start; at >= 0 && at < got)
                static_cast<juce::uint8*> (destination)[at] = p->bytes[i];

    return got;
}

#include "ChunkClampingStream.h"

#include "AudioInput.h"

namespace
{
bool isAudioChunk (const char* id)
{
    return std::memcmp (id, "data", 4) == 0 || std::memcmp (id, "SSND", 4) == 0;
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
} // namespace

ChunkClampingStream::ChunkClampingStream (std::unique_ptr<juce::InputStream> s)
    : source (std::move (s))
{
    const auto total = source->getTotalLength();
    bool bigEndian = false;

    AudioInput::visitChunks (*source, [&] (const char* id, juce::int64 dataStart, juce::int64& size) {
        // The FORM chunk's ids are AIFF's, whose numbers are big-endian.
        if (std::memcmp (id, "COMM", 4) == 0 || std::memcmp (id, "SSND", 4) == 0)
            bigEndian = true;

        if (isAudioChunk (id) || dataStart + size <= total)
            return true;

        // A writer that left a chunk's size wrong most likely wrote the audio after
        // it, so the chunk ends where the audio begins, or else with the file. The
        // size is made even: readers skip a pad byte after an odd one, which would
        // again lie beyond the end.
        size = (findNextAudioChunk (*source, dataStart) - dataStart) & ~juce::int64 (1);
        Patch patch { dataStart - 4, {} };
        for (int i = 0; i < 4; ++i)
            patch.bytes[i] = static_cast<juce::uint8> (static_cast<juce::uint32> (size) >> (8 * i));
        patches.push_back (patch);
        return true;
    });

    if (bigEndian)
        for (auto& patch : patches)
            std::reverse (std::begin (patch.bytes), std::end (patch.bytes));

    source->setPosition (0);
}

int ChunkClampingStream::read (void* destination, int maxBytes)
{
    const auto start = source->getPosition();
    const int got = source->read (destination, maxBytes);

    for (const auto& patch : patches)
        for (int i = 0; i < 4; ++i)
            if (const auto at = patch.offset + i - start; at >= 0 && at < got)
                static_cast<juce::uint8*> (destination)[at] = patch.bytes[i];

    return got;
}

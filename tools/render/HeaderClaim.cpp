/*
 * Walks the chunks after a WAV or AIFF container header and reads what they claim of the audio.
 * visitChunks hands each chunk's id, data start and size to a visitor, and the size it gets back
 * sets where the next chunk starts. read's visitor picks out the frame size and the data start,
 * stops the walk once both are known, and turns them into a frame count.
 */
#include "HeaderClaim.h"

namespace
{
constexpr int maxChunksToFollow = 4096;
} // namespace

bool HeaderClaim::visitChunks (juce::InputStream& stream, const ChunkVisitor& visit)
{
    char header[12] = {};
    if (! stream.setPosition (0) || stream.read (header, 12) != 12)
        return false;

    const bool wav = (isId (header, "RIFF") || isId (header, "RF64")) && isId (header + 8, "WAVE");
    const bool aiff = isId (header, "FORM") && (isId (header + 8, "AIFF") || isId (header + 8, "AIFC"));
    if (! wav && ! aiff)
        return false;

    const auto total = stream.getTotalLength();
    juce::int64 position = 12;

    for (int chunk = 0; chunk < maxChunksToFollow && position + 8 <= total; ++chunk)
    {
        char id[4] = {};
        if (! stream.setPosition (position) || stream.read (id, 4) != 4)
            break;

        // Unsigned 32-bit, widened so that a size near 4 GiB stays positive.
        auto size = static_cast<juce::int64> (
            static_cast<juce::uint32> (wav ? stream.readInt() : stream.readIntBigEndian()));

        if (! visit (id, position + 8, size))
            break;

        // Chunks are padded to an even size: a 5-byte chunk at 12 puts the next header at 12 + 8 +
        // 5 + 1 = 26.
        position += 8 + size + (size & 1);
    }

    return true;
}

HeaderClaim HeaderClaim::read (juce::InputStream& stream)
{
    HeaderClaim claim;
    char header[12] = {};
    if (! stream.setPosition (0) || stream.read (header, 12) != 12)
        return claim;

    // RF64 keeps its real sizes elsewhere (ds64), so only plain RIFF sizes are read.
    const bool wav = isId (header, "RIFF") && isId (header + 8, "WAVE");
    juce::int64 dataBytes = -1, commFrames = -1;
    int bytesPerFrame = 0;

    visitChunks (stream, [&] (const char* id, juce::int64 start, juce::int64 size) {
        if (wav && isId (id, "fmt ") && stream.setPosition (start + 12))
            bytesPerFrame = static_cast<juce::uint16> (stream.readShort()); // the block align
        else if (wav && isId (id, "data"))
        {
            claim.dataStart = start;
            dataBytes = size;
        }
        else if (isId (id, "COMM") && stream.setPosition (start))
        {
            const int channels = stream.readShortBigEndian();
            commFrames = static_cast<juce::uint32> (stream.readIntBigEndian());
            // For example, 2 channels of 24 bits take 2 * 3 = 6 bytes per frame.
            bytesPerFrame = channels * ((stream.readShortBigEndian() + 7) / 8);
        }
        else if (isId (id, "SSND") && stream.setPosition (start))
        {
            const auto offset = static_cast<juce::uint32> (stream.readIntBigEndian());
            // SSND data opens with a 4-byte offset and a 4-byte block size before the frames.
            claim.dataStart = start + 8 + offset;
            dataBytes = size - 8 - offset;
        }
        return claim.dataStart < 0 || bytesPerFrame <= 0;
    });

    // AIFF says it twice, as frames and as the bytes of its sound chunk: the smaller holds.
    if (dataBytes >= 0 && bytesPerFrame > 0)
        claim.frames = dataBytes / bytesPerFrame;
    // For example, 6000 bytes at 6 per frame give 1000, so a COMM claim of 1200 becomes 1000.
    if (commFrames >= 0)
        claim.frames = claim.frames >= 0 ? std::min (claim.frames, commFrames) : commFrames;
    return claim;
}

#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <functional>

/** What the header of a WAV or AIFF file says of its audio, read from its chunks
    as written, to compare with what the file holds. */
struct HeaderClaim
{
    juce::int64 frames = -1;    // the sample frames it claims; -1 when it does not say
    juce::int64 dataStart = -1; // where the first frame is; -1 when no chunk says

    /** Whether 4 bytes of a header are this chunk id. */
    static bool isId (const char* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

    /** The claim of a WAV, RF64 or AIFF stream; nothing claimed for other streams. */
    static HeaderClaim read (juce::InputStream& stream);

    /** Calls `visit` with each chunk of a WAV or AIFF stream (its id, where its data
        starts and the size it claims) until it returns false; false when the stream
        is neither. The visitor may move the stream, and may shorten `size` to have
        the walk go on from there. */
    using ChunkVisitor = std::function<bool (const char* id, juce::int64 dataStart, juce::int64& size)>;
    static bool visitChunks (juce::InputStream& stream, const ChunkVisitor& visit);
};

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A WAV or AIFF stream whose metadata chunks never claim more bytes than the
    file holds.

    The framework's readers walk a LIST chunk's entries until they reach the end
    the chunk claims; a read at the end of the file does not move, so a chunk that
    claims more than is there keeps the reader in that loop for ever. This stream
    returns the file's bytes with each such size cut (to an even number, as chunks
    are padded) to end where the audio chunk that follows it begins, or with the file. The audio chunk keeps
   its claim: its length is checked separately, and said.
*/
class ChunkClampingStream : public juce::InputStream
{
public:
    /** Wraps `source` (from its start); other streams pass through unchanged. */
    explicit ChunkClampingStream (std::unique_ptr<juce::InputStream> source);

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }
    int read (void* destination, int maxBytes) override;

    /** How many chunk sizes were cut. */
    size_t getNumClampedChunks() const noexcept { return patches.size(); }

private:
    struct Patch
    {
        juce::int64 offset;
        juce::uint8 bytes[4];
    };

    std::unique_ptr<juce::InputStream> source;
    std::vector<Patch> patches;
};

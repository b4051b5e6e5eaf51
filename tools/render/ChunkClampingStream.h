#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A WAV or AIFF stream whose metadata chunks never claim more bytes than the
    file holds.

    libsndfile follows each chunk's size to the next: a LIST chunk that claims
    2 GB in a small file takes it past the audio chunk, and it refuses a file
    whose audio is all there. This stream returns the file's bytes with each such
    size cut (to an even number, as chunks are padded) to end where the audio
    chunk that follows it begins, or with the file. The audio chunk keeps its
    claim: its length is what decodes, and the difference is said. A list whose
    count claims more entries than its chunk holds (cue points, AIFF markers and
    comments) is cut to those it holds, or libsndfile refuses the file. A WAV
    list's sub-chunk (or an INFO chunk's: libsndfile reads it as a list) that
    claims more than its list holds ends with the list.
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

    /** A line for each list whose count was cut to the entries its chunk holds. */
    const juce::StringArray& getNotes() const noexcept { return notes; }

private:
    struct Patch
    {
        juce::int64 offset;
        int numBytes;
        juce::uint8 bytes[4];
    };

    /** Cuts the sub-chunk of a WAV list (from `start` to `end`) that claims more than
        the list holds. */
    void clampList (juce::int64 start, juce::int64 end);
    void patch (juce::int64 offset, int numBytes, juce::int64 value);
    void cutCount (juce::int64 offset, int numBytes, juce::int64 claimed, juce::int64 held, const char* what);

    std::unique_ptr<juce::InputStream> source;
    std::vector<Patch> patches;
    juce::StringArray notes;
    bool aiff = false;
};

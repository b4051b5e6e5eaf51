#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/** An audio file opened for gating: its reader, trimmed to the audio the file
    really holds.

    Recorders that crash or stream leave headers that claim a length of 0, of
    0xFFFFFFFF, or longer than the file; the framework's readers then make up
    silence for what is missing. Here the length is checked against the data:
    WAV and AIFF by where their audio starts and how long the file is, FLAC by
    seeking to the last sample its header claims. Ogg Vorbis lengths come from the
    stream's last page and need no check.
*/
class AudioInput
{
public:
    using StreamSource = std::function<std::unique_ptr<juce::InputStream>()>;

    /** Opens the bytes that streams from `source` give (each call a new stream
        from the start) with one format. On failure returns nullptr and sets
        `error` to a one-line reason. */
    static std::unique_ptr<AudioInput> open (const StreamSource& source, juce::AudioFormat& format,
                                             juce::String& error);

    juce::AudioFormatReader& getReader() noexcept { return *reader; }

    /** What the header said, and what is there: the reader's length is set to the latter. */
    juce::int64 getClaimedLength() const noexcept { return claimedLength; }
    juce::int64 getLength() const noexcept { return reader->lengthInSamples; }

    /** "header says 4:08:33, file holds 0:00.3" when the two differ, else empty. */
    juce::String describeMismatch() const;

    /** A duration as a person reads it: 4:08:33 from an hour up, 0:00.3 below. */
    static juce::String formatDuration (double seconds);

    /** Where the sample frames of a WAV or AIFF file's audio begin, or -1 when the
        chunks cannot be followed to it. */
    static juce::int64 findAudioDataStart (juce::InputStream& stream);

    /** Why a WAV stream that no reader opens cannot be read, when its encoding is
        one recorders and sox make (mu-law, A-law, 64-bit float), else empty. */
    static juce::String describeUnreadableEncoding (juce::InputStream& stream);

    /** Calls `visit` with each chunk of a WAV or AIFF stream (its id, where its data
        starts and the size it claims) until it returns false; false when the stream
        is neither. The visitor may move the stream, and may shorten `size` to have
        the walk go on from there. */
    using ChunkVisitor = std::function<bool (const char* id, juce::int64 dataStart, juce::int64& size)>;
    static bool visitChunks (juce::InputStream& stream, const ChunkVisitor& visit);

private:
    AudioInput (std::unique_ptr<juce::AudioFormatReader> reader);

    static juce::int64 lengthPresent (const StreamSource& source, const juce::AudioFormatReader& reader);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 claimedLength = 0;
};

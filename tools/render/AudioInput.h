#pragma once

#include "SoundFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

/** An audio file opened for gating, read in blocks of planar floats.

    Its length is what decodes: recorders that crash or stream leave headers
    that claim 0, 0xFFFFFFFF or hours more than the file holds, and a damaged
    FLAC can claim ten hours in 3 KB. What the header said is kept, to be told
    when the two differ. A WAV or AIFF whose header claims no audio while sample
    frames follow it is read for those frames.
*/
class AudioInput
{
public:
    /** On failure returns nullptr and sets `error` to a one-line reason. */
    static std::unique_ptr<AudioInput> openFile (const juce::File& file, juce::String& error);

    /** The same, for the bytes that streams from `source` give (each a new stream from the start). */
    using StreamSource = std::function<std::unique_ptr<juce::InputStream>()>;
    static std::unique_ptr<AudioInput> open (const StreamSource& source, juce::String& error);

    /** Reads a pipe (which it closes) as the audio comes. */
    static std::unique_ptr<AudioInput> openPipe (int descriptor, juce::String& error);

    int getNumChannels() const noexcept { return sound->getNumChannels(); }
    double getSampleRate() const noexcept { return sound->getSampleRate(); }

    /** libsndfile's format: container and encoding. */
    int getFormat() const noexcept { return format; }

    /** The frames the header claims, -1 when it does not say. */
    juce::int64 getClaimedLength() const noexcept { return claimedLength; }

    /** Reads up to `frames` frames into `audio` from its start; returns how many
        came (0 at the end), -1 on a read error. */
    int read (juce::AudioBuffer<float>& audio, int frames);

    /** Frames read since the start, or since the last rewind. */
    juce::int64 getFramesRead() const noexcept { return framesRead; }

    /** Back to the start, for a second pass; false for a pipe. */
    bool rewind();

    const SoundFile::Metadata& getMetadata() const noexcept { return metadata; }

    /** What was not as it should be in the file's metadata, and what was kept. */
    const juce::StringArray& getNotes() const noexcept { return notes; }

    /** Once the whole file is read: "header says 4:08:33, file holds 0:00.3" when
        the two differ, else empty. */
    juce::String describeMismatch() const;

    /** "WAV, 48000 Hz, 2 channel(s), 16-bit". */
    juce::String describeFormat() const;

    /** A duration as a person reads it: 4:08:33 from an hour up, 0:00.3 below. */
    static juce::String formatDuration (double seconds);

private:
    AudioInput (std::unique_ptr<SoundFile> sound, int format, juce::int64 claimedLength);
    static std::unique_ptr<AudioInput> checked (std::unique_ptr<SoundFile> sound, int format,
                                                juce::int64 claimedLength, SoundFile::Metadata metadata,
                                                juce::String& error);

    std::unique_ptr<SoundFile> sound;
    int format = 0;
    SoundFile::Metadata metadata;
    juce::StringArray notes;
    juce::int64 claimedLength = -1;
    juce::int64 framesRead = 0;
    juce::HeapBlock<float> interleaved;
    int interleavedFrames = 0;
};

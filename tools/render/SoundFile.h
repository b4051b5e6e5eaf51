#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <memory>
#include <optional>
#include <vector>

/** An audio file read or written through libsndfile, from and to the
    framework's streams (so that paths, part files and write checks work alike
    on every platform), or from a pipe.

    Reading gives interleaved floats at full scale +-1; its length is what
    decodes, so a header's claim never makes up audio. */
class SoundFile
{
public:
    /** The metadata carried from an input to its output: what libsndfile reads
        and writes in the formats that hold it. */
    struct Metadata
    {
        std::vector<SF_CUE_POINT> cues;
        juce::int64 cuesInFile = 0;              // more than cues holds when they were cut to maxCues
        std::optional<SF_INSTRUMENT> instrument; // loops
        std::vector<char> broadcastInfo;         // a broadcast-WAV extension, when there is one
        std::vector<std::pair<int, std::string>> strings; // SF_STR_TITLE, ...
    };

    /** The most cue points carried: writers look each up in turn, so the cost grows with the square. */
    static constexpr int maxCues = 1024;

    static std::unique_ptr<SoundFile> openToRead (std::unique_ptr<juce::InputStream> stream,
                                                  juce::String& error);

    /** Reads a stream's bytes from `offset` on as headerless audio of `format`
        (a recorder's file whose header says it holds nothing). */
    static std::unique_ptr<SoundFile> openRaw (std::unique_ptr<juce::InputStream> stream, juce::int64 offset,
                                               int format, int channels, int sampleRate, juce::String& error);

    /** Reads a pipe (which it closes) as it comes. */
    static std::unique_ptr<SoundFile> openPipe (int descriptor, juce::String& error);

    static std::unique_ptr<SoundFile> openToWrite (std::unique_ptr<juce::OutputStream> stream, int format,
                                                   int channels, int sampleRate, juce::String& error);

    ~SoundFile();

    int getFormat() const noexcept { return format; }
    int getNumChannels() const noexcept { return channels; }
    int getSampleRate() const noexcept { return sampleRate; }

    /** The frames the header claims; -1 when it does not say (a stream). */
    juce::int64 getClaimedFrames() const noexcept { return claimedFrames; }

    /** Reads up to `frames` interleaved frames; returns how many came (0 at the end), -1 on an error. */
    int read (float* interleaved, int frames);

    /** Back to the first frame; false for a pipe. */
    bool rewind();

    bool write (const float* interleaved, int frames);
    bool write (const int* interleaved, int frames);

    Metadata readMetadata();

    /** Before the first write; what the format cannot hold is left out. */
    void writeMetadata (const Metadata& metadata);

    /** Finishes the file (headers, the encoder's last frames); why it failed, or empty. */
    juce::String close();

    /** libsndfile's own words for the last error. */
    juce::String describeError() const;

private:
    struct Io;
    SoundFile (std::unique_ptr<Io> io, SNDFILE* file, int format, int channels, int sampleRate,
               juce::int64 claimedFrames);
    static std::unique_ptr<SoundFile> open (std::unique_ptr<Io> io, int mode, int format, int channels,
                                            int sampleRate, juce::String& error);

    std::unique_ptr<Io> io;
    SNDFILE* file = nullptr;
    int format = 0, channels = 0, sampleRate = 0;
    juce::int64 claimedFrames = -1;

    JUCE_DECLARE_NON_COPYABLE (SoundFile)
};

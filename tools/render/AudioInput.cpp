#include "AudioInput.h"

#include "ChunkClampingStream.h"

#if TORRIX_SYSTEM_FLAC
#include <FLAC/stream_decoder.h>
#endif

namespace
{
constexpr int maxChunksToFollow = 4096;

bool isId (const char* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

#if TORRIX_SYSTEM_FLAC
/** libFLAC reading through a juce::InputStream. */
struct FlacProbe
{
    explicit FlacProbe (juce::InputStream& s)
        : stream (s)
    {
        decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return;

        ok = FLAC__stream_decoder_init_stream (decoder, read, seek, tell, length, eof, write, nullptr, error,
                                               this) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
             FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    }

    ~FlacProbe()
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    /** The decoder can find the frame that holds this sample. */
    bool holds (juce::int64 sample)
    {
        if (FLAC__stream_decoder_seek_absolute (decoder, static_cast<FLAC__uint64> (sample)))
            return true;
        FLAC__stream_decoder_flush (decoder); // required after a failed seek
        return false;
    }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                               void* self)
    {
        auto& in = static_cast<FlacProbe*> (self)->stream;
        const int got = in.read (buffer, static_cast<int> (std::min<size_t> (*bytes, 1 << 20)));
        *bytes = got > 0 ? static_cast<size_t> (got) : 0;
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                       : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self)
    {
        return static_cast<FlacProbe*> (self)->stream.setPosition (static_cast<juce::int64> (offset))
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self)
    {
        *offset = static_cast<FLAC__uint64> (static_cast<FlacProbe*> (self)->stream.getPosition());
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* bytes,
                                                   void* self)
    {
        *bytes = static_cast<FLAC__uint64> (static_cast<FlacProbe*> (self)->stream.getTotalLength());
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eof (const FLAC__StreamDecoder*, void* self)
    {
        return static_cast<FlacProbe*> (self)->stream.isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame*,
                                                 const FLAC__int32* const[], void*)
    {
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    juce::InputStream& stream;
    FLAC__StreamDecoder* decoder = nullptr;
    bool ok = false;
};

/** The samples of a FLAC stream up to the last one its decoder can seek to, at
    most `claimed`: a binary search over seeks, a few dozen frames decoded. */
juce::int64 flacLengthPresent (juce::InputStream& stream, juce::int64 claimed)
{
    FlacProbe probe (stream);
    if (! probe.ok || claimed <= 0 || probe.holds (claimed - 1))
        return claimed;

    if (! probe.holds (0))
        return 0;

    juce::int64 held = 0, missing = claimed - 1;
    while (missing - held > 1)
    {
        const auto middle = held + (missing - held) / 2;
        (probe.holds (middle) ? held : missing) = middle;
    }
    return held + 1;
}
#endif
} // namespace

AudioInput::AudioInput (std::unique_ptr<juce::AudioFormatReader> r)
    : reader (std::move (r))
{}

std::unique_ptr<AudioInput> AudioInput::open (const StreamSource& source, juce::AudioFormat& format,
                                              juce::String& error)
{
    auto stream = source();
    if (stream == nullptr)
    {
        error = "cannot be read";
        return {};
    }

    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new ChunkClampingStream (std::move (stream)), true));

    if (reader == nullptr)
        error = "unreadable or not a supported audio format";
    else if (reader->numChannels < 1 || reader->numChannels > 2)
        error =
            "has " + juce::String (reader->numChannels) + " channels; TORRIX gates mono or stereo files only";
    else if (! (reader->sampleRate > 0.0 && reader->sampleRate <= 1.0e6))
        error = "has no valid sample rate";
    else if (reader->lengthInSamples < 0)
        error = "has a negative length";

    if (error.isNotEmpty())
        return {};

    std::unique_ptr<AudioInput> input (new AudioInput (std::move (reader)));
    auto& r = *input->reader;
    input->claimedLength = r.lengthInSamples;
    r.lengthInSamples = lengthPresent (source, r);
    return input;
}

juce::int64 AudioInput::lengthPresent (const StreamSource& source, const juce::AudioFormatReader& reader)
{
    const auto claimed = reader.lengthInSamples;
    const auto format = reader.getFormatName();
    auto probe = source();
    if (probe == nullptr)
        return claimed;

    if (format == "WAV file" || format == "AIFF file")
    {
        const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels) * (reader.bitsPerSample / 8);
        if (bytesPerFrame <= 0)
            return claimed;

        // Chunks that cannot be followed still leave the file's size as a bound.
        const auto start = std::max<juce::int64> (0, findAudioDataStart (*probe));
        const auto present = std::max<juce::int64> (0, (probe->getTotalLength() - start) / bytesPerFrame);

        // A length of 0 is what a recorder leaves when it stopped before writing it.
        return claimed == 0 ? present : std::min (claimed, present);
    }

#if TORRIX_SYSTEM_FLAC
    if (format == "FLAC file")
        return flacLengthPresent (*probe, claimed);
#endif

    return claimed;
}

bool AudioInput::visitChunks (juce::InputStream& stream, const ChunkVisitor& visit)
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

        auto size = static_cast<juce::int64> (
            static_cast<juce::uint32> (wav ? stream.readInt() : stream.readIntBigEndian()));

        if (! visit (id, position + 8, size))
            break;

        position += 8 + size + (size & 1);
    }

    return true;
}

juce::int64 AudioInput::findAudioDataStart (juce::InputStream& stream)
{
    juce::int64 start = -1;
    visitChunks (stream, [&] (const char* id, juce::int64 dataStart, juce::int64) {
        if (isId (id, "data"))
            start = dataStart;
        else if (isId (id, "SSND") && stream.setPosition (dataStart))
            // The chunk opens with an offset to the first frame and a block size.
            start = dataStart + 8 + static_cast<juce::uint32> (stream.readIntBigEndian());
        return start < 0;
    });
    return start;
}

juce::String AudioInput::describeUnreadableEncoding (juce::InputStream& stream)
{
    juce::String why;
    visitChunks (stream, [&] (const char* id, juce::int64 dataStart, juce::int64) {
        if (! isId (id, "fmt ") || ! stream.setPosition (dataStart))
            return true;

        const auto tag = static_cast<juce::uint16> (stream.readShort());
        stream.skipNextBytes (12);
        const auto bits = static_cast<juce::uint16> (stream.readShort());

        if (tag == 7 || tag == 6)
            why = juce::String (tag == 7 ? "is mu-law" : "is A-law") +
                  " WAV, which torrix-render cannot read; convert it to PCM first (sox IN.wav -e "
                  "signed-integer -b 16 OUT.wav)";
        else if ((tag == 3 || tag == 0xfffe) && bits == 64)
            why = "is 64-bit float WAV, which torrix-render cannot read; convert it to 32-bit float first "
                  "(sox IN.wav -e floating-point -b 32 OUT.wav)";
        return false;
    });
    return why;
}

juce::String AudioInput::describeMismatch() const
{
    if (claimedLength == getLength())
        return {};

    const double rate = reader->sampleRate;
    return "header says " + formatDuration ((double) claimedLength / rate) + ", file holds " +
           formatDuration ((double) getLength() / rate);
}

juce::String AudioInput::formatDuration (double seconds)
{
    if (seconds >= 3600.0)
    {
        const auto whole = static_cast<juce::int64> (seconds);
        return juce::String (whole / 3600) + ":" + juce::String ((whole / 60) % 60).paddedLeft ('0', 2) +
               ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    const auto tenths = static_cast<juce::int64> (seconds * 10.0);
    return juce::String (tenths / 600) + ":" + juce::String ((tenths / 10) % 60).paddedLeft ('0', 2) + "." +
           juce::String (tenths % 10);
}

/*
 * Reads and writes audio with libsndfile through the framework's streams. Io adapts a stream to
 * libsndfile's virtual I/O callbacks, seen from an offset so raw audio can start partway into a
 * stream; each open function builds an Io and passes it to open, which calls sf_open_virtual and
 * keeps the Io in the SoundFile beside the handle, so the stream stays alive while the handle uses
 * it. openPipe instead has libsndfile read a descriptor directly. close or the destructor releases
 * the handle, and close reports what sf_close returned.
 */
#include "SoundFile.h"

#include <cstring>

/** libsndfile's virtual file: a stream of the framework's, seen from `offset` on. */
struct SoundFile::Io
{
    std::unique_ptr<juce::InputStream> input;
    std::unique_ptr<juce::OutputStream> output;
    juce::int64 offset = 0;

    // self is the Io handed to sf_open_virtual as its user data.
    static Io& of (void* self) { return *static_cast<Io*> (self); }

    static sf_count_t length (void* self)
    {
        auto& io = of (self);
        // Counted from the offset, so libsndfile sees a file beginning there.
        if (io.input != nullptr)
            return io.input->getTotalLength() - io.offset;
        return io.output->getPosition(); // outputs are written from the start, then patched
    }

    static sf_count_t seek (sf_count_t position, int whence, void* self)
    {
        auto& io = of (self);
        // Positions are turned into absolute ones within the view; tell and length already leave
        // the offset out, so with offset 44 a seek to 10 from the start moves the stream to 54.
        const juce::int64 base = whence == SEEK_CUR ? tell (self) : (whence == SEEK_END ? length (self) : 0);
        const auto target = base + position;
        // A position before the view's start is refused with -1.
        if (target < 0)
            return -1;
        const bool moved = io.input != nullptr ? io.input->setPosition (io.offset + target)
                                               : io.output->setPosition (target);
        return moved ? target : -1;
    }

    static sf_count_t read (void* destination, sf_count_t bytes, void* self)
    {
        auto& io = of (self);
        if (io.input == nullptr)
            return 0;
        sf_count_t total = 0;
        while (total < bytes)
        {
            // Capped at 1 << 30 bytes a call because the stream's read takes an int count.
            const auto chunk = static_cast<int> (std::min<sf_count_t> (bytes - total, 1 << 30));
            const int got = io.input->read (static_cast<char*> (destination) + total, chunk);
            // Stops at the end of the stream or on a failed read, returning the short count.
            if (got <= 0)
                break;
            total += got;
        }
        return total;
    }

    static sf_count_t write (const void* source, sf_count_t bytes, void* self)
    {
        auto& io = of (self);
        // All the bytes or none are reported written.
        return io.output != nullptr && io.output->write (source, static_cast<size_t> (bytes)) ? bytes : 0;
    }

    static sf_count_t tell (void* self)
    {
        auto& io = of (self);
        return io.input != nullptr ? io.input->getPosition() - io.offset : io.output->getPosition();
    }

    static SF_VIRTUAL_IO callbacks() { return { length, seek, read, write, tell }; }
};

SoundFile::SoundFile (std::unique_ptr<Io> i, SNDFILE* f, int fmt, int numChannels, int rate,
                      juce::int64 claimed)
    : io (std::move (i))
    , file (f)
    , format (fmt)
    , channels (numChannels)
    , sampleRate (rate)
    , claimedFrames (claimed)
{}

SoundFile::~SoundFile()
{
    // close sets file to null, so a closed file is not closed a second time here.
    if (file != nullptr)
        sf_close (file);
}

std::unique_ptr<SoundFile> SoundFile::open (std::unique_ptr<Io> io, int mode, int format, int channels,
                                            int sampleRate, juce::String& error)
{
    // For reading the zeros let libsndfile read the format from the header; for writing, and for
    // raw input, these three describe the data.
    SF_INFO info {};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    auto callbacks = Io::callbacks();
    SNDFILE* file = sf_open_virtual (&callbacks, mode, &info, io.get());
    if (file == nullptr)
    {
        // With a null handle sf_strerror reports why the last open failed.
        error = sf_strerror (nullptr);
        return {};
    }

    // A stream's header may not know its length; libsndfile then says the most it can count.
    const bool lengthKnown = info.frames >= 0 && info.frames < (SF_COUNT_MAX >> 8);
    return std::unique_ptr<SoundFile> (new SoundFile (std::move (io), file, info.format, info.channels,
                                                      info.samplerate, lengthKnown ? info.frames : -1));
}

std::unique_ptr<SoundFile> SoundFile::openToRead (std::unique_ptr<juce::InputStream> stream,
                                                  juce::String& error)
{
    auto io = std::make_unique<Io>();
    io->input = std::move (stream);
    // Format, channels and rate of 0 let libsndfile find them in the stream.
    return open (std::move (io), SFM_READ, 0, 0, 0, error);
}

std::unique_ptr<SoundFile> SoundFile::openRaw (std::unique_ptr<juce::InputStream> stream, juce::int64 offset,
                                               int format, int channels, int sampleRate, juce::String& error)
{
    auto io = std::make_unique<Io>();
    io->input = std::move (stream);
    io->offset = offset;
    // The stream must reach the offset before libsndfile reads from it.
    if (io->input == nullptr || ! io->input->setPosition (offset))
    {
        error = "cannot be read";
        return {};
    }
    // The container bits are replaced by RAW while the encoding and byte-order bits of format are
    // kept.
    return open (std::move (io), SFM_READ, SF_FORMAT_RAW | (format & ~SF_FORMAT_TYPEMASK), channels,
                 sampleRate, error);
}

std::unique_ptr<SoundFile> SoundFile::openPipe (int descriptor, juce::String& error)
{
    SF_INFO info {};
    // SF_TRUE makes sf_close close the descriptor too; the length is always unknown here.
    SNDFILE* file = sf_open_fd (descriptor, SFM_READ, &info, SF_TRUE);
    if (file == nullptr)
    {
        error = sf_strerror (nullptr);
        return {};
    }
    return std::unique_ptr<SoundFile> (
        new SoundFile (nullptr, file, info.format, info.channels, info.samplerate, -1));
}

std::unique_ptr<SoundFile> SoundFile::openToWrite (std::unique_ptr<juce::OutputStream> stream, int format,
                                                   int channels, int sampleRate, juce::String& error)
{
    auto io = std::make_unique<Io>();
    io->output = std::move (stream);
    auto written = open (std::move (io), SFM_WRITE, format, channels, sampleRate, error);
    if (written != nullptr)
    {
        // Out-of-range floats are clipped, never wrapped, in integer encodings; no
        // PEAK chunk, whose time stamp would make two runs' bytes differ.
        sf_command (written->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        sf_command (written->file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    }
    return written;
}

int SoundFile::read (float* interleaved, int frames)
{
    // Counts frames, each holding a sample per channel, interleaved.
    const auto got = sf_readf_float (file, interleaved, frames);
    // Zero frames with no error is the end of the data; -1 marks a failed read.
    if (got == 0 && sf_error (file) != SF_ERR_NO_ERROR)
        return -1;
    return static_cast<int> (got);
}

bool SoundFile::rewind() { return sf_seek (file, 0, SEEK_SET) == 0; }

bool SoundFile::write (const float* interleaved, int frames)
{
    // True only when every frame was written.
    return sf_writef_float (file, interleaved, frames) == frames;
}

bool SoundFile::write (const int* interleaved, int frames)
{
    return sf_writef_int (file, interleaved, frames) == frames;
}

SoundFile::Metadata SoundFile::readMetadata()
{
    Metadata metadata;

    uint32_t cueCount = 0;
    // The count is asked first so files without cues skip the larger query.
    if (sf_command (file, SFC_GET_CUE_COUNT, &cueCount, sizeof (cueCount)) == SF_TRUE && cueCount > 0)
    {
        SF_CUES_VAR (maxCues) cues {};
        if (sf_command (file, SFC_GET_CUE, &cues, sizeof (cues)) == SF_TRUE)
        {
            metadata.cuesInFile = cueCount;
            // At most maxCues are kept, while cuesInFile records how many the file had.
            const auto kept = std::min<uint32_t> ({ cues.cue_count, cueCount, (uint32_t) maxCues });
            metadata.cues.assign (cues.cue_points, cues.cue_points + kept);
        }
    }

    SF_INSTRUMENT instrument {};
    if (sf_command (file, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE)
    {
        // Held to 0..16, the size of the loops array in SF_INSTRUMENT.
        instrument.loop_count = juce::jlimit (0, 16, instrument.loop_count);
        metadata.instrument = instrument;
    }

    // Room for a coding history of up to 16384 bytes.
    SF_BROADCAST_INFO_VAR (16384) broadcast {};
    if (sf_command (file, SFC_GET_BROADCAST_INFO, &broadcast, sizeof (broadcast)) == SF_TRUE)
    {
        const auto* bytes = reinterpret_cast<const char*> (&broadcast);
        // Kept as raw bytes so writeMetadata can hand the same block back unchanged.
        metadata.broadcastInfo.assign (bytes, bytes + sizeof (broadcast));
    }

    // Every string kind libsndfile knows is tried; empty ones are left out.
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id)
        if (const char* text = sf_get_string (file, id); text != nullptr && *text != 0)
            metadata.strings.emplace_back (id, text);

    return metadata;
}

void SoundFile::writeMetadata (const Metadata& metadata)
{
    // Each command fails quietly where the format has no place for it.
    if (! metadata.cues.empty())
    {
        SF_CUES_VAR (maxCues) cues {};
        cues.cue_count = static_cast<uint32_t> (metadata.cues.size());
        std::copy (metadata.cues.begin(), metadata.cues.end(), cues.cue_points);
        sf_command (file, SFC_SET_CUE, &cues, sizeof (cues));
    }

    if (metadata.instrument)
    {
        auto instrument = *metadata.instrument;
        sf_command (file, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument));
    }

    if (! metadata.broadcastInfo.empty())
    {
        // Copied because sf_command takes a pointer it may write through.
        auto copy = metadata.broadcastInfo;
        sf_command (file, SFC_SET_BROADCAST_INFO, copy.data(), static_cast<int> (copy.size()));
    }

    for (const auto& [id, text] : metadata.strings)
        sf_set_string (file, id, text.c_str());
}

juce::String SoundFile::close()
{
    const int failed = sf_close (file);
    // Cleared so the destructor does not close the handle again.
    file = nullptr;
    // An empty string means the file was closed without error.
    return failed != 0 ? juce::String (sf_error_number (failed)) : juce::String();
}

juce::String SoundFile::describeError() const { return sf_strerror (file); }

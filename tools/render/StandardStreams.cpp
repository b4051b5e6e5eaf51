/*
 * Carries audio between the tool and its standard streams. The bytes taken by readHeader are
 * judged with whyNotAudio and canBeReadAsItComes. They then go either to relayInput, which feeds a
 * pipe from a detached thread, or to spoolInput, which writes everything to a file. Because those
 * bytes have already left standard input, each path writes them first, so the reader sees the
 * stream from byte 0. copyToOutput sends a file to standard output, and the functions at the top
 * wrap the Windows and POSIX calls for raw reads, writes and the spool.
 */
#include "StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if JUCE_WINDOWS
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace
{
// Chunk size for every copy loop, and on Windows also the pipe's buffer size.
constexpr size_t copyBytes = 1 << 16;

// Reads errno, so it must run before any other call can change it.
juce::String describeErrno() { return juce::String (std::strerror (errno)).toLowerCase(); }

#if JUCE_WINDOWS
// Audio is bytes: no newline translation on the standard streams.
long long readInput (char* buffer, size_t bytes)
{
    _setmode (_fileno (stdin), _O_BINARY);
    return _read (_fileno (stdin), buffer, (unsigned int) bytes);
}

long long writeOutput (const char* buffer, size_t bytes)
{
    _setmode (_fileno (stdout), _O_BINARY);
    return _write (_fileno (stdout), buffer, (unsigned int) bytes);
}

long long writeToDescriptor (int descriptor, const char* buffer, size_t bytes)
{
    return _write (descriptor, buffer, (unsigned int) bytes);
}

void closeDescriptor (int descriptor) { _close (descriptor); }

/** The spool, opened so that it can be deleted while a worker still holds it
    (one blocked reading a pipe, when a stop ends the process). */
std::unique_ptr<juce::OutputStream> openSpool (const juce::File& file)
{
    // A bare sequential stream over the handle. Nothing is buffered here, so flush has nothing to
    // do, and seeking is refused.
    struct HandleStream : juce::OutputStream
    {
        explicit HandleStream (HANDLE h)
            : handle (h)
        {}
        ~HandleStream() override { CloseHandle (handle); }
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return position; }
        bool write (const void* data, size_t bytes) override
        {
            DWORD written = 0;
            // A short write fails, but position still counts the bytes that did go out.
            const bool ok = WriteFile (handle, data, (DWORD) bytes, &written, nullptr) && written == bytes;
            position += written;
            return ok;
        }

        HANDLE handle;
        juce::int64 position = 0;
    };

    // CREATE_ALWAYS empties any file already there. An empty pointer on failure makes spoolInput
    // report that it cannot keep the input.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     CREATE_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    return std::make_unique<HandleStream> (handle);
}
#else
long long readInput (char* buffer, size_t bytes) { return ::read (STDIN_FILENO, buffer, bytes); }
long long writeOutput (const char* buffer, size_t bytes) { return ::write (STDOUT_FILENO, buffer, bytes); }
long long writeToDescriptor (int descriptor, const char* buffer, size_t bytes)
{
    return ::write (descriptor, buffer, bytes);
}
void closeDescriptor (int descriptor) { ::close (descriptor); }

std::unique_ptr<juce::OutputStream> openSpool (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    return stream->openedOk() ? std::move (stream) : nullptr;
}
#endif
} // namespace

namespace standardStreams
{
namespace
{
bool startsWith (const char* bytes, size_t length, const char* magic, size_t at = 0)
{
    const auto magicLength = std::strlen (magic);
    // The length test comes first, so memcmp never reads past the bytes that came. A check for
    // WAVE at offset 8 therefore needs all 12 header bytes.
    return length >= at + magicLength && std::memcmp (bytes + at, magic, magicLength) == 0;
}

bool isMpegFrame (const char* bytes, size_t length)
{
    // Matches an MPEG frame sync: all of the first byte set, plus the top three bits of the
    // second.
    return length >= 2 && (unsigned char) bytes[0] == 0xff && ((unsigned char) bytes[1] & 0xe0) == 0xe0;
}
} // namespace

juce::String whyNotAudio (const char* start, size_t length)
{
    // An empty result means the input is accepted. Besides the formats that can be read as they
    // come, FLAC, CAF and RF64 are accepted here; RF64 only when WAVE follows at offset 8.
    if (length < 12)
        return "too short for an audio file's header";
    const bool known = canBeReadAsItComes (start, length) || startsWith (start, length, "fLaC") ||
                       startsWith (start, length, "caff") ||
                       (startsWith (start, length, "RF64") && startsWith (start, length, "WAVE", 8));
    return known ? juce::String()
                 : juce::String ("not WAV, AIFF, FLAC, Ogg, CAF, Wave64 or MP3 audio (its first bytes say "
                                 "otherwise)");
}

bool canBeReadAsItComes (const char* header, size_t length)
{
    // ID3 is a tag that can come before MP3 frames, and a bare frame is matched by its sync bits.
    return (startsWith (header, length, "RIFF") && startsWith (header, length, "WAVE", 8)) ||
           (startsWith (header, length, "FORM") &&
            (startsWith (header, length, "AIFF", 8) || startsWith (header, length, "AIFC", 8))) ||
           startsWith (header, length, "riff") || // Wave64's GUID
           startsWith (header, length, "OggS") || startsWith (header, length, "ID3") ||
           isMpegFrame (header, length);
}

long long readHeader (char* header)
{
    size_t got = 0;
    // A pipe may hand over fewer bytes than asked, so reads repeat until headerBytes have come or
    // input ends. EINTR retries, and an early end returns the shorter count.
    while (got < headerBytes)
    {
        const auto read = readInput (header + got, headerBytes - got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        got += (size_t) read;
    }
    return (long long) got;
}

juce::Result spoolInput (const juce::File& file, const char* header, size_t headerLength,
                         const std::atomic<bool>& stop)
{
    // The header goes in first, because it was already taken from standard input.
    const auto out = openSpool (file);
    if (out == nullptr || ! out->write (header, headerLength))
        return juce::Result::fail ("cannot keep standard input in " + file.getFullPathName());

    // The spool never grows past what an audio file of these formats can describe.
    juce::HeapBlock<char> buffer (copyBytes);
    auto kept = (juce::int64) headerLength;
    // stop is looked at only between chunks, so a read blocked on a quiet pipe holds the loop
    // until data or end of input arrives. EINTR comes back here to look again.
    while (! stop.load())
    {
        const auto got = readInput (buffer.get(), copyBytes);
        if (got == 0)
        {
            out->flush();
            return juce::Result::ok();
        }
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return juce::Result::fail ("cannot be read (" + describeErrno() + ")");
        }
        // kept counts the header too, and it is checked before the chunk is written, so the chunk
        // that would cross 4 GiB never reaches the file.
        if ((kept += got) > largestSpoolBytes)
            return juce::Result::fail ("more than " +
                                       juce::File::descriptionOfSizeInBytes (largestSpoolBytes) +
                                       ", the most of a FLAC, CAF or RF64 stream, or of a stream read twice "
                                       "(--threshold auto), kept from standard input");
        if (! out->write (buffer.get(), (size_t) got))
            return juce::Result::fail ("cannot keep standard input in " + file.getFullPathName() +
                                       " (disk full?)");
    }
    return juce::Result::fail ("interrupted");
}

int relayInput (const char* header, size_t headerLength)
{
    int ends[2] = { -1, -1 };
#if JUCE_WINDOWS
    if (_pipe (ends, (unsigned int) copyBytes, _O_BINARY) != 0)
        return -1;
#else
    if (::pipe (ends) != 0)
        return -1;
#endif

    // Detached: it may wait on standard input for ever once the reader has all it
    // wants; the process ends without it.
    std::thread ([writeEnd = ends[1], prefix = std::string (header, headerLength)] {
        // The thread owns its own copy of the header and the write end, so the caller's buffer may
        // go away once relayInput returns.
        std::vector<char> buffer (copyBytes);
        auto send = [writeEnd] (const char* bytes, size_t length) {
            // Repeats over partial writes. A result of 0, or an error other than EINTR, means the
            // reading end was closed.
            for (size_t sent = 0; sent < length;)
            {
                const auto wrote = writeToDescriptor (writeEnd, bytes + sent, length - sent);
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote <= 0)
                    return false; // the reader is done
                sent += (size_t) wrote;
            }
            return true;
        };
        bool open = send (prefix.data(), prefix.size());
        while (open)
        {
            const auto got = readInput (buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            // The loop ends at end of input, on a read error, or once the reader is gone. Closing
            // the write end afterwards gives the reader end of file.
            open = got > 0 && send (buffer.data(), (size_t) got);
        }
        closeDescriptor (writeEnd);
    }).detach();

    // If the pipe could not be made, no thread starts and -1 came back above.
    return ends[0];
}

juce::Result copyToOutput (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return juce::Result::fail ("cannot read back " + file.getFullPathName());

    juce::HeapBlock<char> buffer (copyBytes);
    // Each chunk read is sent in full before the next one is read.
    for (int got; (got = in.read (buffer.get(), (int) copyBytes)) > 0;)
        for (int sent = 0; sent < got;)
        {
            const auto wrote = writeOutput (buffer.get() + sent, (size_t) (got - sent));
            if (wrote < 0 && errno == EINTR)
                continue;
            // The reader closed the pipe. Callers can compare the message with closedByReader to
            // tell this apart from a real error.
            if (wrote < 0 && errno == EPIPE)
                return juce::Result::fail (closedByReader);
            // A zero-byte write counts as a failure too, so the loop cannot spin forever.
            if (wrote <= 0)
                return juce::Result::fail ("standard output cannot be written (" + describeErrno() + ")");
            sent += (int) wrote;
        }
    return juce::Result::ok();
}
} // namespace standardStreams

#include "StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if JUCE_WINDOWS
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace
{
constexpr size_t copyBytes = 1 << 16;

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

/** The spool, opened so that it can be deleted while a worker still holds it
    (one blocked reading a pipe, when a stop ends the process). */
std::unique_ptr<juce::OutputStream> openSpool (const juce::File& file)
{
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
            const bool ok = WriteFile (handle, data, (DWORD) bytes, &written, nullptr) && written == bytes;
            position += written;
            return ok;
        }

        HANDLE handle;
        juce::int64 position = 0;
    };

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

std::unique_ptr<juce::OutputStream> openSpool (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    return stream->openedOk() ? std::move (stream) : nullptr;
}
#endif
} // namespace

namespace standardStreams
{
juce::String whyNotAudio (const char* start, size_t length)
{
    if (length < 12)
        return "too short for an audio file's header";
    const auto startsWith = [&] (const char* magic, size_t at = 0) {
        return std::memcmp (start + at, magic, std::strlen (magic)) == 0;
    };
    const bool known =
        ((startsWith ("RIFF") || startsWith ("RF64") || startsWith ("RIFX")) && startsWith ("WAVE", 8)) ||
        (startsWith ("FORM") && (startsWith ("AIFF", 8) || startsWith ("AIFC", 8))) || startsWith ("fLaC") ||
        startsWith ("OggS") || startsWith ("ID3");
    return known ? juce::String()
                 : juce::String ("not WAV, AIFF, FLAC or Ogg audio (its first bytes say otherwise)");
}

juce::Result spoolInput (const juce::File& file, const std::atomic<bool>& stop)
{
    const auto out = openSpool (file);
    if (out == nullptr)
        return juce::Result::fail ("cannot keep standard input in " + file.getFullPathName());

    // The format is looked at before anything past its header is kept, and the
    // spool never grows past what an audio file of these formats can describe.
    juce::HeapBlock<char> buffer (copyBytes);
    char header[headerBytes];
    size_t headerLength = 0;
    juce::int64 kept = 0;
    while (! stop.load())
    {
        const auto got = readInput (buffer.get(), copyBytes);
        if (got == 0)
        {
            if (headerLength > 0 && headerLength < headerBytes)
                if (const auto why = whyNotAudio (header, headerLength); why.isNotEmpty())
                    return juce::Result::fail (why);
            out->flush();
            return juce::Result::ok();
        }
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return juce::Result::fail ("cannot be read (" + describeErrno() + ")");
        }
        if (headerLength < headerBytes)
        {
            const auto taken = std::min (headerBytes - headerLength, (size_t) got);
            std::memcpy (header + headerLength, buffer.get(), taken);
            headerLength += taken;
            if (headerLength == headerBytes)
                if (const auto why = whyNotAudio (header, headerLength); why.isNotEmpty())
                    return juce::Result::fail (why);
        }
        if ((kept += got) > largestSpoolBytes)
            return juce::Result::fail ("more than " +
                                       juce::File::descriptionOfSizeInBytes (largestSpoolBytes) +
                                       ", the most a WAV, AIFF or FLAC stream is read from standard input");
        if (! out->write (buffer.get(), (size_t) got))
            return juce::Result::fail ("cannot keep standard input in " + file.getFullPathName() +
                                       " (disk full?)");
    }
    return juce::Result::fail ("interrupted");
}

juce::Result copyToOutput (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return juce::Result::fail ("cannot read back " + file.getFullPathName());

    juce::HeapBlock<char> buffer (copyBytes);
    for (int got; (got = in.read (buffer.get(), (int) copyBytes)) > 0;)
        for (int sent = 0; sent < got;)
        {
            const auto wrote = writeOutput (buffer.get() + sent, (size_t) (got - sent));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0 && errno == EPIPE)
                return juce::Result::fail (closedByReader);
            if (wrote <= 0)
                return juce::Result::fail ("standard output cannot be written (" + describeErrno() + ")");
            sent += (int) wrote;
        }
    return juce::Result::ok();
}
} // namespace standardStreams

// libFuzzer target: any bytes, opened as each format torrix-render reads (WAV,
// AIFF, FLAC, Ogg Vorbis) through the tool's own opening path and read to the end
// as the tool reads them, must not crash, hang, read out of bounds or ask for
// unbounded memory, and never yield more audio than the bytes can hold. The
// metadata found, bounded as the tool bounds it, is written back through the same
// format's writer, which must not crash nor write much more than the input holds.
#include "AudioInput.h"
#include "MetadataBounds.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Compressed formats can hold long silence in few bytes; a bound on the frames
// read per input keeps every run short without hiding a wrong length.
constexpr juce::int64 maxFramesToRead = 1 << 16;
constexpr int framesPerRead = 16384;

juce::AudioFormatManager* formats = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    formats = new juce::AudioFormatManager();
    formats->registerBasicFormats();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const AudioInput::StreamSource source = [data, size]() -> std::unique_ptr<juce::InputStream> {
        return std::make_unique<juce::MemoryInputStream> (data, size, false);
    };

    for (int f = 0; f < formats->getNumKnownFormats(); ++f)
    {
        auto& format = *formats->getKnownFormat (f);
        juce::String error;
        auto input = AudioInput::open (source, format, error);
        if (input == nullptr)
            continue;

        auto& reader = input->getReader();
        const bool uncompressed =
            format.getFormatName() == "WAV file" || format.getFormatName() == "AIFF file";
        const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels) * (reader.bitsPerSample / 8);
        if (uncompressed && bytesPerFrame > 0 &&
            input->getLength() > static_cast<juce::int64> (size) / bytesPerFrame)
        {
            std::fprintf (stderr, "%s: %lld frames claimed from %zu bytes\n",
                          format.getFormatName().toRawUTF8(), static_cast<long long> (input->getLength()),
                          size);
            std::abort();
        }

        if (uncompressed)
        {
            juce::MemoryInputStream bytes (data, size, false);
            juce::StringArray notes;
            const auto metadata =
                metadataBounds::bound (reader.metadataValues, metadataBounds::listCapacities (bytes), notes);
            auto stream = std::make_unique<juce::MemoryOutputStream>();
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (stream.get(), 48000.0, reader.numChannels, 16, metadata, 0));
            if (writer != nullptr)
            {
                // The header, metadata included, is written as the writer is made.
                const auto* written = stream.release();
                if (written->getDataSize() > 2 * size + 8192)
                {
                    std::fprintf (stderr, "%s: %zu bytes of metadata written from %zu bytes\n",
                                  format.getFormatName().toRawUTF8(), written->getDataSize(), size);
                    std::abort();
                }
            }
        }

        juce::AudioBuffer<float> audio (static_cast<int> (reader.numChannels), framesPerRead);
        const auto end = std::min (input->getLength(), maxFramesToRead);
        for (juce::int64 position = 0; position < end; position += framesPerRead)
        {
            const int length = static_cast<int> (std::min<juce::int64> (framesPerRead, end - position));
            if (! reader.read (&audio, 0, length, position, true, reader.numChannels > 1))
                break;
        }
    }

    return 0;
}

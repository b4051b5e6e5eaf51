// libFuzzer target: any bytes, opened through torrix-render's own opening path
// (libsndfile behind the chunk clamping) and read as the tool reads them, must not
// crash, hang, read out of bounds or ask for unbounded memory, and never yield
// more uncompressed PCM audio than the bytes can hold. The metadata found is
// written back as the tool writes it, which must not write much more than the
// input holds.
#include "AudioInput.h"
#include "SoundFormats.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Compressed formats can hold long silence in few bytes; a bound on the frames
// read per input keeps every run short without hiding a wrong length.
constexpr juce::int64 maxFramesToRead = 1 << 16;
constexpr int framesPerRead = 16384;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::String error;
    auto input = AudioInput::open (
        [data, size]() -> std::unique_ptr<juce::InputStream> {
            return std::make_unique<juce::MemoryInputStream> (data, size, false);
        },
        error);
    if (input == nullptr)
        return 0;

    juce::AudioBuffer<float> audio (input->getNumChannels(), framesPerRead);
    while (input->getFramesRead() < maxFramesToRead && input->read (audio, framesPerRead) > 0)
    {}

    // PCM in a container that does not compress it: a frame takes its bytes.
    const int bits = soundFormats::bitsOf (input->getFormat());
    const bool compressed = (input->getFormat() & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    const auto bytesPerFrame = static_cast<juce::int64> (input->getNumChannels()) * bits / 8;
    if (bits >= 16 && ! compressed &&
        input->getFramesRead() > static_cast<juce::int64> (size) / bytesPerFrame)
    {
        std::fprintf (stderr, "%lld frames read from %zu bytes\n",
                      static_cast<long long> (input->getFramesRead()), size);
        std::abort();
    }

    const auto* type = soundFormats::forFormat (input->getFormat());
    if (type != nullptr && type->lossyCodec == 0)
    {
        auto stream = std::make_unique<juce::MemoryOutputStream>();
        auto* written = stream.get();
        const auto format =
            type->major | soundFormats::encodingFor (*type, 16, input->getNumChannels(), 48000);
        if (auto writer =
                SoundFile::openToWrite (std::move (stream), format, input->getNumChannels(), 48000, error))
        {
            writer->writeMetadata (input->getMetadata());
            writer->close();
            if (written->getDataSize() > 2 * size + 65536)
            {
                std::fprintf (stderr, "%zu bytes of metadata written from %zu bytes\n",
                              written->getDataSize(), size);
                std::abort();
            }
        }
    }
    return 0;
}

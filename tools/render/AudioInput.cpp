/*
 * Opens audio for the render tool through `SoundFile`, checks that it is mono or stereo at a sane
 * rate, and keeps the length the header claims apart from the frames that actually decode. `open`
 * calls its stream factory at least twice: one stream goes through `ChunkClampingStream` into the
 * decoder, and a separate probe stream is read only for the header's claim. A third stream may be
 * opened to re-read raw frames when the header claims none. `read` turns interleaved samples into
 * planar channels using a scratch block that only grows, and `framesRead` counts up until
 * `rewind`, so `describeMismatch` is meaningful only after a full pass.
 */
#include "AudioInput.h"

#include "ChunkClampingStream.h"
#include "HeaderClaim.h"
#include "SoundFormats.h"

namespace
{
// Returns nullptr when the file cannot be opened, which `open` reports as "cannot be read".
std::unique_ptr<juce::InputStream> openStream (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);
    return stream->openedOk() ? std::move (stream) : nullptr;
}
} // namespace

AudioInput::AudioInput (std::unique_ptr<SoundFile> s, int f, juce::int64 claimed)
    : sound (std::move (s))
    , format (f)
    , claimedLength (claimed)
{}

// The negated rate test also rejects NaN, since any comparison with NaN is false. A 6-channel file
// gives "has 6 channels; …". `error` is only ever assigned here, never cleared.
std::unique_ptr<AudioInput> AudioInput::checked (std::unique_ptr<SoundFile> sound, int format,
                                                 juce::int64 claimedLength, SoundFile::Metadata metadata,
                                                 juce::String& error)
{
    if (sound->getNumChannels() < 1 || sound->getNumChannels() > 2)
        error = "has " + juce::String (sound->getNumChannels()) +
                " channels; TORRIX gates mono or stereo files only";
    else if (! (sound->getSampleRate() > 0 && sound->getSampleRate() <= 1000000))
        error = "has no valid sample rate";
    if (error.isNotEmpty())
        return {};
    std::unique_ptr<AudioInput> input (new AudioInput (std::move (sound), format, claimedLength));
    input->metadata = std::move (metadata);
    return input;
}

std::unique_ptr<AudioInput> AudioInput::openFile (const juce::File& file, juce::String& error)
{
    // The lambda holds its own copy of the file, so each call opens a new stream from the start,
    // as `open` requires.
    return open ([file] { return openStream (file); }, error);
}

std::unique_ptr<AudioInput> AudioInput::open (const StreamSource& source, juce::String& error)
{
    // The decoder consumes `stream`, while `probe` is read independently for the header. Both must
    // open or nothing is attempted.
    auto stream = source();
    auto probe = source();
    if (stream == nullptr || probe == nullptr)
    {
        error = "cannot be read";
        return {};
    }

    juce::String why;
    auto clamped = std::make_unique<ChunkClampingStream> (std::move (stream));
    // The notes are taken before `clamped` is moved into the decoder, because it is no longer
    // reachable afterwards.
    const auto clampNotes = clamped->getNotes();
    auto sound = SoundFile::openToRead (std::move (clamped), why);
    if (sound == nullptr)
    {
        // Trailing dots and spaces are trimmed from `why` so the reason nests cleanly inside the
        // parentheses.
        error = "unreadable or not a supported audio format (" + why.trimCharactersAtEnd (". ") + ")";
        return {};
    }

    const auto format = sound->getFormat();
    const auto claim = HeaderClaim::read (*probe);
    // The header's own frame count is preferred, and the decoder's figure is used only when the
    // probe found none (a negative count).
    const auto claimedLength = claim.frames >= 0 ? claim.frames : sound->getClaimedFrames();
    const auto metadata = sound->readMetadata();

    // A recorder that stopped before writing its sizes leaves a length of 0 and the frames after it.
    const bool framesFollow = claim.dataStart >= 0 && probe->getTotalLength() > claim.dataStart;
    // Raw re-reading happens only when the decoder sees 0 frames, the probe found a data start
    // with bytes after it, and the encoding has a known bit depth. AIFF samples are big-endian and
    // the rest little-endian. If `openRaw` fails, the decoded `sound` is kept.
    if (sound->getClaimedFrames() == 0 && framesFollow && soundFormats::bitsOf (format) > 0)
    {
        const bool aiff = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
        const auto encoding = (format & SF_FORMAT_SUBMASK) | (aiff ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);
        if (auto raw = SoundFile::openRaw (source(), claim.dataStart, encoding, sound->getNumChannels(),
                                           sound->getSampleRate(), why))
            sound = std::move (raw);
    }

    // The clamp's notes become the input's notes. For example, `cuesInFile` 500 with 64 kept cues
    // adds "claims 500 cue points; keeping the first 64".
    auto input = checked (std::move (sound), format, claimedLength, metadata, error);
    if (input != nullptr)
    {
        input->notes = clampNotes;
        if (metadata.cuesInFile > (juce::int64) metadata.cues.size())
            input->notes.add ("its metadata claims " + juce::String (metadata.cuesInFile) +
                              " cue points; keeping the first " + juce::String (metadata.cues.size()));
    }
    return input;
}

// A pipe can be read only once, so there is no probe and no raw fallback. The claimed length is
// -1, so `describeMismatch` stays empty.
std::unique_ptr<AudioInput> AudioInput::openPipe (int descriptor, juce::String& error)
{
    juce::String why;
    auto sound = SoundFile::openPipe (descriptor, why);
    if (sound == nullptr)
    {
        error = "unreadable or not a supported audio format (" + why.trimCharactersAtEnd (". ") + ")";
        return {};
    }
    const auto format = sound->getFormat();
    auto metadata = sound->readMetadata();
    return checked (std::move (sound), format, -1, std::move (metadata), error);
}

// The scratch block grows to the largest request and never shrinks. A result of 0 or -1 passes
// through without touching `audio` or `framesRead`. `audio` needs at least `numChannels` channels
// of `frames` samples.
int AudioInput::read (juce::AudioBuffer<float>& audio, int frames)
{
    const int numChannels = getNumChannels();
    if (interleavedFrames < frames)
    {
        interleaved.realloc ((size_t) frames * (size_t) numChannels);
        interleavedFrames = frames;
    }

    const int got = sound->read (interleaved.get(), frames);
    if (got <= 0)
        return got;

    for (int c = 0; c < numChannels; ++c)
    {
        float* destination = audio.getWritePointer (c);
        // Sample `i` of channel `c` sits at `i * numChannels + c`; in stereo, frame 3's right
        // sample is at index 7.
        const float* source = interleaved.get() + c;
        for (int i = 0; i < got; ++i)
            destination[i] = source[i * numChannels];
    }
    framesRead += got;
    return got;
}

bool AudioInput::rewind()
{
    // `framesRead` resets only when the sound actually rewound.
    if (! sound->rewind())
        return false;
    framesRead = 0;
    return true;
}

juce::String AudioInput::describeMismatch() const
{
    // Returns nothing when the claim is unknown (-1) or matches the frames that were read.
    if (claimedLength < 0 || claimedLength == framesRead)
        return {};

    const double rate = getSampleRate();
    return "header says " + formatDuration ((double) claimedLength / rate) + ", file holds " +
           formatDuration ((double) framesRead / rate);
}

juce::String AudioInput::describeFormat() const
{
    const auto* type = soundFormats::forFormat (format);
    return juce::String (type != nullptr ? type->title : "audio") + ", " + juce::String (getSampleRate()) +
           " Hz, " + juce::String (getNumChannels()) + " channel(s), " +
           soundFormats::describeEncoding (format);
}

// From an hour up, whole seconds are shown as h:mm:ss, so 14913.7 gives 4:08:33. Below that, the
// time is truncated to tenths as m:ss.t, so 125.47 gives 1254 tenths, "2:05.4".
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

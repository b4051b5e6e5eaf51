/*
 * Maps the tool's format names and extensions to libsndfile format codes and back, and chooses
 * sample encodings for outputs. Lookups search the fixed table in order. Every encoding helper
 * asks sf_format_check whether a container, encoding, channel count and rate can be written
 * together, and returns only combinations it accepts.
 */
#include "SoundFormats.h"

#include <sndfile.h>

namespace
{
using soundFormats::Type;

// Order matters, because forFormat returns the first matching row. Both Ogg rows share one
// container and differ only in their codec.
const Type types[] = {
    { "wav", "WAV", "wav wave bwf", SF_FORMAT_WAV, 0 },
    { "aiff", "AIFF", "aiff aif aifc", SF_FORMAT_AIFF, 0 },
    { "flac", "FLAC", "flac", SF_FORMAT_FLAC, 0 },
    { "ogg", "Ogg Vorbis", "ogg oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS },
    { "opus", "Opus", "opus", SF_FORMAT_OGG, SF_FORMAT_OPUS },
    { "caf", "CAF", "caf", SF_FORMAT_CAF, 0 },
    { "w64", "Wave64", "w64", SF_FORMAT_W64, 0 },
    { "rf64", "RF64", "rf64", SF_FORMAT_RF64, 0 },
    { "mp3", "MP3", "mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III },
};

// Every other SF_INFO field stays zero. A nonzero result means libsndfile would write these
// settings.
bool writable (int format, int channels, int sampleRate)
{
    SF_INFO info {};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return sf_format_check (&info) != 0;
}
} // namespace

namespace soundFormats
{
const Type* forName (const juce::String& nameOrExtension)
{
    // Leading dots are dropped and case is ignored, so ".WAV" and "bwf" both choose the WAV row.
    // The name is tried first, then each space-separated extension.
    const auto wanted = nameOrExtension.trimCharactersAtStart (".").toLowerCase();
    for (const auto& type : types)
        if (wanted == type.name || juce::StringArray::fromTokens (type.extensions, false).contains (wanted))
            return &type;
    return nullptr;
}

const Type* forFormat (int format)
{
    // Lossless rows match on the container alone, while lossy rows also need their codec. So Ogg
    // with Vorbis gives ogg, Ogg with Opus gives opus, and Ogg with any other codec ends at
    // nullptr.
    const int major = format & SF_FORMAT_TYPEMASK, encoding = format & SF_FORMAT_SUBMASK;
    for (const auto& type : types)
        if (type.major == major && (type.lossyCodec == 0 || type.lossyCodec == encoding))
            return &type;
    if (major == SF_FORMAT_MPEG) // layers I and II are read too, and written as MP3
        return forName ("mp3");
    if (major == SF_FORMAT_WAVEX)
        return forName ("wav");
    return nullptr;
}

juce::String listOfNames()
{
    juce::StringArray names;
    for (const auto& type : types)
        names.add (type.name);
    // Every name but the last is joined by commas, then comes "or" and the last one. The nine rows
    // give "wav, aiff, flac, ogg, opus, caf, w64, rf64 or mp3".
    return names.joinIntoString (", ", 0, names.size() - 1) + " or " + names[names.size() - 1];
}

int bitsOf (int encoding)
{
    switch (encoding & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        return 0;
    }
}

bool isFloat (int encoding)
{
    const int e = encoding & SF_FORMAT_SUBMASK;
    return e == SF_FORMAT_FLOAT || e == SF_FORMAT_DOUBLE;
}

juce::String describeEncoding (int encoding)
{
    switch (encoding & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_ULAW:
        return "mu-law";
    case SF_FORMAT_ALAW:
        return "A-law";
    case SF_FORMAT_VORBIS:
        return "Vorbis";
    case SF_FORMAT_OPUS:
        return "Opus";
    case SF_FORMAT_MPEG_LAYER_I:
        return "MPEG layer I";
    case SF_FORMAT_MPEG_LAYER_II:
        return "MPEG layer II";
    case SF_FORMAT_MPEG_LAYER_III:
        return "MPEG layer III";
    default:
        break;
    }
    // Any other encoding with no bit count, such as an ADPCM one, is called compressed.
    // SF_FORMAT_FLOAT gives 32 bits and float, so "32-bit float", and SF_FORMAT_PCM_24 gives
    // "24-bit".
    const int bits = bitsOf (encoding);
    if (bits == 0)
        return "compressed";
    return juce::String (bits) + "-bit" + (isFloat (encoding) ? " float" : "");
}

int encodingFor (const Type& type, int bits, int channels, int sampleRate)
{
    // A lossy type has one fixed codec and no depth to choose, so every depth gets 0.
    if (type.lossyCodec != 0)
        return 0;

    // Eight bits are signed in most containers and unsigned in the RIFF family.
    const int candidates[][2] = {
        { 8, SF_FORMAT_PCM_S8 },  { 8, SF_FORMAT_PCM_U8 }, { 16, SF_FORMAT_PCM_16 },
        { 24, SF_FORMAT_PCM_24 }, { 32, SF_FORMAT_FLOAT }, { 32, SF_FORMAT_PCM_32 }
    };
    // The first row the check accepts wins. For 8 bits, signed is tried before unsigned; for 32
    // bits, float is tried before 32-bit integer.
    for (const auto& candidate : candidates)
        if (candidate[0] == bits && writable (type.major | candidate[1], channels, sampleRate))
            return candidate[1];
    return 0;
}

juce::Array<int> depthsFor (const Type& type, int channels, int sampleRate)
{
    juce::Array<int> depths;
    for (const int bits : { 8, 16, 24, 32 })
        if (encodingFor (type, bits, channels, sampleRate) != 0)
            depths.add (bits);
    return depths;
}

int keepingEncoding (const Type& type, int inputEncoding, int channels, int sampleRate)
{
    // A lossy type writes its own codec whatever the input held. Other types try the input's
    // encoding in the new container; for example, a 24-bit WAV going to FLAC checks FLAC | PCM_24.
    const int encoding = type.lossyCodec != 0 ? type.lossyCodec : (inputEncoding & SF_FORMAT_SUBMASK);
    return writable (type.major | encoding, channels, sampleRate) ? (type.major | encoding) : 0;
}
} // namespace soundFormats

#pragma once

#include <juce_core/juce_core.h>

/** The audio file formats torrix-render reads and writes, as libsndfile names
    them: a --type name, the file extensions that choose it, and how each
    sample encoding it can hold is chosen for an output. */
namespace soundFormats
{
struct Type
{
    const char* name;       // the --type name: "wav"
    const char* title;      // for messages: "WAV"
    const char* extensions; // space-separated, the first written by default
    int major;              // libsndfile's SF_FORMAT_* container
    int lossyCodec;         // the one codec of a lossy type, else 0
};

/** The type an extension or a --type name chooses, or nullptr. */
const Type* forName (const juce::String& nameOrExtension);

/** The type of an opened file's libsndfile format, or nullptr. */
const Type* forFormat (int format);

/** "wav, aiff, flac, ..., or mp3", for messages. */
juce::String listOfNames();

/** Bits a sample of a libsndfile encoding holds: 16 for SF_FORMAT_PCM_16, 64 for
    doubles; mu-law and A-law count as 8. 0 for lossy codecs. */
int bitsOf (int encoding);
bool isFloat (int encoding);

/** "16-bit", "32-bit float", "mu-law", "Opus": an encoding as a person says it. */
juce::String describeEncoding (int encoding);

/** The depths --bits can choose for a type, with these channels and rate. */
juce::Array<int> depthsFor (const Type& type, int channels, int sampleRate);

/** The encoding for `bits` (8, 16, 24, or 32: float where the type has it) in
    `type`, or 0 when the type cannot hold it. */
int encodingFor (const Type& type, int bits, int channels, int sampleRate);

/** The full libsndfile format of an output of `type` that keeps the input's
    encoding when the type holds it; 0 when it does not. */
int keepingEncoding (const Type& type, int inputEncoding, int channels, int sampleRate);
} // namespace soundFormats

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string_view>

/** Reads a saved state (the framework's "VC2!" blob of XML) into a parameter
    tree that can safely replace the current one.

    The framework's XML reader crashes or never returns on some malformed input
    (malformed UTF-8, character references outside Unicode, processing
    instructions inside elements, unknown entities, very deep nesting), so a
    state's text is only read when it is well-formed XML of the plain kind the
    plug-in writes: an optional XML declaration, comments, one root element with
    quoted attributes, text, CDATA and the five standard entities or numeric
    character references. Stored values are then read as numbers here, and a
    parameter the state leaves out keeps its value.
*/
class SavedStateReader
{
public:
    /** The tree to hand to replaceState, or an invalid tree when the blob is to be
        ignored (bad framing, unsafe or malformed text, another root tag). */
    static juce::ValueTree read (const void* data, int sizeInBytes,
                                 const juce::AudioProcessorValueTreeState& parameters);

    /** The framing (magic number, length, text) holds and the text is plain XML. */
    static bool isReadableBlob (const void* data, int sizeInBytes);

    /** Well-formed XML of the plain kind described above, in valid UTF-8. */
    static bool isPlainXml (std::string_view text);

    /** The number a stored value starts with, read as the framework reads one
        ("-68.0", "12.34 ms" gives 12.34, text without a number gives 0), but with
        the exponent's digits capped so that no input can overflow the reading.
        "nan" and "inf" give NaN, which the caller refuses. */
    static double leadingNumberOf (const juce::String& storedText);

    static constexpr int maxDepth = 16;
    static constexpr int maxExponentDigits = 5;
};

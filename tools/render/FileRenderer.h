#pragma once

#include "dsp/GateEngine.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** Gates one audio file with its own GateEngine, the plug-in's audio path, fed in
    blocks of the chosen size at the file's sample rate (as a host running the
    plug-in at that block size), and writes the result in the input's format and
    bit depth. A failed file leaves no output behind. */
class FileRenderer
{
public:
    struct Result
    {
        bool ok = false;
        juce::String message; // the error, or the summary line
    };

    FileRenderer (const RenderOptions& options, const GateEngine::Settings& settings);

    /** progress is called with 0..1 as the file is processed (from this thread). */
    Result render (const juce::File& input, const std::function<void (double)>& progress) const;

private:
    Result renderTo (juce::AudioFormatReader& reader, juce::AudioFormat& format, const juce::File& input,
                     const juce::File& output, const std::function<void (double)>& progress) const;

    const RenderOptions& options;
    GateEngine::Settings settings;
};

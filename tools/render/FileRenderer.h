#pragma once

#include "AudioInput.h"
#include "dsp/GateEngine.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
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
        juce::String message;     // the error, or the summary line
        bool interrupted = false; // stopped on request; nothing left behind
        juce::String warning;     // the file was not what its header said

        static Result success (const juce::String& summary) { return { true, summary, false, {} }; }
        static Result failure (const juce::String& why) { return { false, why, false, {} }; }
        static Result interruption (const juce::String& what) { return { false, what, true, {} }; }
    };

    /** stop is checked between reads: once it is set, a file in progress is
        abandoned and its part file removed. */
    FileRenderer (const RenderOptions& options, const GateEngine::Settings& settings,
                  const std::atomic<bool>& stop);

    /** Opens a file with the format its name suggests, else any that reads it. */
    static std::unique_ptr<AudioInput> openAudio (const juce::File& file, juce::AudioFormatManager& formats,
                                                  juce::String& error);

    /** progress is called with 0..1 as the file is processed (from this thread). */
    Result render (const juce::File& input, const std::function<void (double)>& progress) const;

private:
    Result renderTo (AudioInput& audio, juce::AudioFormat& format, const juce::File& input,
                     const juce::File& output, const std::function<void (double)>& progress) const;

    const RenderOptions& options;
    GateEngine::Settings settings;
    const std::atomic<bool>& stopRequested;
};

#pragma once

#include "AudioInput.h"
#include "dsp/GateEngine.h"
#include "PartFile.h"
#include "RenderOptions.h"

#include "SoundFormats.h"

#include <atomic>
#include <functional>
#include <optional>

/** Gates one audio file with its own GateEngine, the plug-in's audio path, fed in
    blocks of the chosen size at the file's sample rate (as a host running the
    plug-in at that block size), and writes the result in the format the output's
    name or --type asks for, at the input's bit depth where that format has it.
    A failed file leaves no output behind. */
class FileRenderer
{
public:
    struct Result
    {
        bool ok = false;
        juce::String message;     // the error, or the summary line
        bool interrupted = false; // stopped on request; nothing left behind
        juce::StringArray notes;  // what was not as expected, and what was done about it
        bool isAnalysis = false;  // the message is --analyse's line for the file, for standard output

        static Result success (const juce::String& summary) { return { true, summary, false, {} }; }
        static Result failure (const juce::String& why) { return { false, why, false, {} }; }
        static Result interruption (const juce::String& what) { return { false, what, true, {} }; }
    };

    /** stop is checked between reads: once it is set, a file in progress is
        abandoned and its part file removed. */
    FileRenderer (const RenderOptions& options, const GateEngine::Settings& settings,
                  const std::atomic<bool>& stop);

    /** progress is called with 0..1 as the file is processed (from this thread). */
    Result render (const juce::File& input, const std::function<void (double)>& progress) const;

private:
    struct Destination
    {
        juce::File file; // standard output when it is RenderOptions::standardOutput()
        const soundFormats::Type* type = nullptr;
        int format = 0; // libsndfile's: container and encoding
    };

    /** The input: a file, or standard input passed on as it comes or kept in a spool. */
    struct Source
    {
        std::unique_ptr<AudioInput> audio;
        std::unique_ptr<PartFile> spool;
        juce::File file; // what is read: the input or the spool; none for a pipe
    };

    /** Where and how the output goes; a result with a message when it cannot. */
    Result chooseDestination (AudioInput& audio, const juce::File& input, const juce::File& source,
                              const juce::String& name, Destination& destination) const;

    /** Opens standard input; a result with a message when it cannot. */
    Result openStandardInput (const juce::String& name, Source& source) const;

    /** Runs the file through an engine for its window levels; a result with a
        message when it cannot. */
    Result analyse (AudioInput& audio, const juce::String& name,
                    NoiseFloorAnalysis::Suggestion& levels) const;

    /** "noise floor -60.2 dB, signal -18.3 dB, threshold -52.3 dB", or why there is none. */
    static juce::String describe (const NoiseFloorAnalysis::Suggestion& levels);

    Result renderTo (AudioInput& audio, const Destination& destination, const juce::File& input,
                     const GateEngine::Settings& fileSettings,
                     const std::optional<NoiseFloorAnalysis::Suggestion>& levels,
                     const std::function<void (double)>& progress) const;

    const RenderOptions& options;
    GateEngine::Settings settings;
    const std::atomic<bool>& stopRequested;
};

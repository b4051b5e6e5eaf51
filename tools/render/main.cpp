// torrix-render: gates audio files with the TORRIX processor, as a host would
// with the same settings and block size.
#include "FileRenderer.h"
#include "PluginProcessor.h"
#include "RenderOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace
{
// Set by the signal handler, read by the gating loops: all a handler may safely do.
std::atomic<bool> stopRequested { false };
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void requestStop (int signalNumber)
{
    stopSignal = signalNumber;
    stopRequested.store (true);
}

/** Ctrl-C, a kill or a closed terminal stop the batch cleanly: the files in
    progress are abandoned and their part files removed. */
void stopCleanlyOnSignals()
{
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction action
        {};
        action.sa_handler = requestStop;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }
}

const char* signalName (int signalNumber)
{
    return signalNumber == SIGINT ? "SIGINT" : (signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP");
}

void complain (const juce::String& message) { std::cerr << "torrix-render: " << message << std::endl; }

struct ParameterChoice
{
    const ParameterDefinition& definition;
    const char* option;
    std::optional<float> value;
};

/** Sets the parameters through the real parameter objects, so values are rounded
    and clamped exactly as a host's would be; says so when a value was clamped. */
bool applyParameters (TORRIXAudioProcessor& processor, const RenderOptions& options)
{
    if (options.stateFile != juce::File())
    {
        juce::MemoryBlock blob;
        if (! options.stateFile.loadFileAsData (blob))
        {
            complain (options.stateFile.getFullPathName() + ": cannot read the state file");
            return false;
        }

        // A blob the plug-in would not accept changes nothing there either; say so here.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (xml == nullptr || ! xml->hasTagName (processor.parameters.state.getType()))
        {
            complain (options.stateFile.getFullPathName() + ": not a TORRIX state file");
            return false;
        }
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    for (const auto& choice : { ParameterChoice { params::threshold, "--threshold", options.thresholdDb },
                                ParameterChoice { params::attack, "--attack", options.attackMs },
                                ParameterChoice { params::release, "--release", options.releaseMs } })
    {
        if (! choice.value)
            continue;

        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (
            processor.parameters.getParameter (choice.definition.id));
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (*choice.value));

        const auto& range = parameter->range;
        if (*choice.value < range.start || *choice.value > range.end)
            complain (juce::String (choice.option) + " " + juce::String (*choice.value) + " is outside " +
                      juce::String (range.start, 1) + ".." + juce::String (range.end, 1) +
                      choice.definition.unit + "; using " + parameter->getCurrentValueAsText());
    }

    return true;
}

/** A one-line progress bar on stderr, for a terminal. */
void showProgress (const juce::String& name, double fraction)
{
    constexpr int width = 30;
    const int filled = juce::roundToInt (fraction * width);
    std::cerr << "\r" << name << " [" << std::string ((size_t) filled, '#')
              << std::string ((size_t) (width - filled), '.') << "] " << juce::roundToInt (fraction * 100.0)
              << "%" << std::flush;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = RenderOptions::parse (arguments, error);

    if (error == "help")
    {
        std::cout << RenderOptions::usage() << "\n\n" << RenderOptions::help() << std::endl;
        return 0;
    }
    if (error == "version")
    {
        std::cout << "torrix-render " << TORRIX_VERSION << std::endl;
        return 0;
    }
    if (error.isNotEmpty())
    {
        complain (error);
        std::cerr << RenderOptions::usage() << std::endl;
        return 2;
    }

    // Fonts and images for the plots need JUCE's GUI side initialised.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    TORRIXAudioProcessor settings;
    if (! applyParameters (settings, options))
        return 2;

    juce::MemoryBlock stateBlob;
    settings.getStateInformation (stateBlob);

    // Every file is gated with the parameters' values exactly as the processor holds them.
    auto valueOf = [&] (const ParameterDefinition& p) {
        return settings.parameters.getRawParameterValue (p.id)->load();
    };
    const GateEngine::Settings gateSettings { valueOf (params::threshold), valueOf (params::attack),
                                              valueOf (params::release) };

    if (options.saveStateFile != juce::File() &&
        ! options.saveStateFile.replaceWithData (stateBlob.getData(), stateBlob.getSize()))
    {
        complain (options.saveStateFile.getFullPathName() + ": cannot write the state file");
        return 1;
    }

    stopCleanlyOnSignals();
    const FileRenderer renderer (options, gateSettings, stopRequested);
    const int jobs = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();
    const bool showBars = isatty (STDERR_FILENO) && (jobs == 1 || options.inputs.size() == 1);

    std::mutex outputLock;
    std::atomic<int> failures { 0 };
    juce::ThreadPool pool (std::max (1, std::min (jobs, options.inputs.size())));

    for (const auto& input : options.inputs)
    {
        pool.addJob ([&, input] {
            if (stopRequested.load())
                return;

            double lastShown = -1.0;
            auto progress = [&] (double fraction) {
                if (! showBars || fraction - lastShown < 0.01)
                    return;
                lastShown = fraction;
                const std::lock_guard<std::mutex> lock (outputLock);
                showProgress (input.getFileName(), fraction);
            };

            const auto result = renderer.render (input, progress);

            const std::lock_guard<std::mutex> lock (outputLock);
            if (showBars && lastShown >= 0.0)
                std::cerr << "\r" << std::string (70, ' ') << "\r";
            if (result.warning.isNotEmpty())
                complain (result.warning);
            if (result.ok)
                std::cerr << result.message << std::endl;
            else if (! result.interrupted)
            {
                complain (result.message);
                ++failures;
            }
        });
    }

    while (pool.getNumJobs() > 0)
        juce::Thread::sleep (5);

    if (stopRequested.load())
    {
        complain (juce::String ("interrupted by ") + signalName (stopSignal) +
                  "; finished outputs kept, unfinished ones removed");
        return 128 + stopSignal;
    }

    return failures > 0 ? 1 : 0;
}

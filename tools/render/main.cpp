// torrix-render: gates audio files with the TORRIX gate engine, as the plug-in
// would in a host with the same settings and block size.
#include "Console.h"
#include "FileChecks.h"
#include "FileRenderer.h"
#include "OutputFile.h"
#include "PartFile.h"
#include "plugin/Parameters.h"
#include "ProgressLine.h"
#include "RenderOptions.h"
#include "RenderSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// How long workers get to notice a stop between blocks before the process exits
// without them (one may be blocked reading a pipe).
constexpr int stopGraceMs = 400;

void complain (const juce::String& message) { std::cerr << "torrix-render: " << message << std::endl; }

struct ParameterChoice
{
    const ParameterDefinition& definition;
    const char* option;
    std::optional<float> value;
};

/** Reads a state file as the plug-in saves it: a regular file of a few hundred
    bytes, so anything else is refused before it is read. */
bool readStateFile (const juce::File& stateFile, juce::MemoryBlock& blob)
{
    constexpr juce::int64 largestStateBytes = 64 * 1024;
    if (const auto why = fileChecks::whyUnreadable (stateFile); why.isNotEmpty())
    {
        // Without the hint for audio inputs, which are streamed with "-".
        complain (stateFile.getFullPathName() + ": " + why.upToFirstOccurrenceOf (" (", false, false));
        return false;
    }
    if (stateFile.getSize() > largestStateBytes)
    {
        complain (stateFile.getFullPathName() + ": not a TORRIX state file (" +
                  juce::File::descriptionOfSizeInBytes (stateFile.getSize()) + "; a state is under " +
                  juce::File::descriptionOfSizeInBytes (largestStateBytes) + ")");
        return false;
    }

    juce::FileInputStream stream (stateFile);
    if (! stream.openedOk() || stream.readIntoMemoryBlock (blob, largestStateBytes + 1) > largestStateBytes)
    {
        complain (stateFile.getFullPathName() + ": cannot read the state file");
        return false;
    }
    return true;
}

/** Sets the parameters through the real parameter objects, so values are rounded
    and clamped exactly as a host's would be; says so when a value was clamped. */
bool applyParameters (RenderSettings& settings, const RenderOptions& options)
{
    if (options.stateFile != juce::File())
    {
        juce::MemoryBlock blob;
        if (! readStateFile (options.stateFile, blob))
            return false;

        // A blob the plug-in would not accept changes nothing there either; say so here.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (xml == nullptr || ! xml->hasTagName (settings.parameters.state.getType()))
        {
            complain (options.stateFile.getFullPathName() + ": not a TORRIX state file");
            return false;
        }
        settings.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    for (const auto& choice : { ParameterChoice { params::threshold, "--threshold", options.thresholdDb },
                                ParameterChoice { params::attack, "--attack", options.attackMs },
                                ParameterChoice { params::release, "--release", options.releaseMs } })
    {
        if (! choice.value)
            continue;

        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (
            settings.parameters.getParameter (choice.definition.id));
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (*choice.value));

        const auto& range = parameter->range;
        if (*choice.value < range.start || *choice.value > range.end)
            complain (juce::String (choice.option) + " " + juce::String (*choice.value) + " is outside " +
                      juce::String (range.start, 1) + ".." + juce::String (range.end, 1) +
                      choice.definition.unit + "; using " + parameter->getCurrentValueAsText());
    }

    return true;
}

int gateFiles (const juce::StringArray& arguments, const console::StandardStreams& closedStreams)
{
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
        if (arguments.isEmpty() && console::hasAWindowOfItsOwn())
            std::cerr << "\ntorrix-render works in a command prompt or PowerShell (there: "
                         ".\\torrix-render.exe --help), or drop audio files onto it."
                      << std::endl;
        return 2;
    }

    // A closed stream is not a pipe that happens to be empty: say so.
    if (closedStreams.output && options.outputFile == RenderOptions::standardOutput())
    {
        complain ("-o -: standard output is closed");
        return 2;
    }
    if (closedStreams.input && options.inputs.contains (RenderOptions::standardInput()))
    {
        complain ("-: standard input is closed");
        return 2;
    }

    // From here on a stop is orderly, also while the state file is read.
    console::stopOnSignals();

    // Fonts and images for the plots need JUCE's GUI side initialised.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    RenderSettings settings;
    if (! applyParameters (settings, options))
        return 2;

    juce::MemoryBlock stateBlob;
    settings.getStateInformation (stateBlob);

    // Every file is gated with the parameters' values exactly as the plug-in holds them.
    auto valueOf = [&] (const ParameterDefinition& p) {
        return settings.parameters.getRawParameterValue (p.id)->load();
    };
    const GateEngine::Settings gateSettings { valueOf (params::threshold), valueOf (params::attack),
                                              valueOf (params::release) };

    if (options.saveStateFile != juce::File())
        if (const auto saved = outputFile::write (options.saveStateFile, stateBlob, options.force);
            saved.failed())
        {
            complain (options.saveStateFile.getFullPathName() + ": " + saved.getErrorMessage());
            return 1;
        }

    const auto& stopRequested = console::stopRequested();
    const FileRenderer renderer (options, gateSettings, stopRequested);
    const int jobs = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();
    const bool quiet = options.verbosity == RenderOptions::Verbosity::quiet;

    juce::StringArray names;
    for (const auto& input : options.inputs)
        names.add (input == RenderOptions::standardInput() ? juce::String ("standard input")
                                                           : input.getFileName());
    ProgressLine progressLine (names, ! quiet && console::errorsGoToTerminal());

    if (options.verbosity == RenderOptions::Verbosity::verbose)
        progressLine.print ("torrix-render: threshold " +
                            (options.autoThreshold ? juce::String ("each file's own (auto)")
                                                   : juce::String (gateSettings.thresholdDb, 1) + " dB") +
                            ", attack " + juce::String (gateSettings.attackMs, 1) + " ms, release " +
                            juce::String (gateSettings.releaseMs, 1) + " ms, blocks of " +
                            juce::String (options.blockSize) + " samples");

    std::atomic<int> failures { 0 };
    juce::ThreadPool pool (std::max (1, std::min (jobs, options.inputs.size())));

    for (int index = 0; index < options.inputs.size(); ++index)
    {
        pool.addJob ([&, index] {
            if (stopRequested.load())
                return;

            const auto result = renderer.render (
                options.inputs[index], [&] (double fraction) { progressLine.update (index, fraction); });

            for (const auto& note : result.notes)
                progressLine.print ("torrix-render: " + note);
            if (result.isAnalysis)
            {
                progressLine.printResult (result.message);
                failures += result.ok ? 0 : 1;
            }
            else if (result.ok && ! quiet)
                progressLine.print (result.message);
            else if (! result.ok && ! result.interrupted)
            {
                progressLine.print ("torrix-render: " + result.message);
                ++failures;
            }
            progressLine.finish (index);
        });
    }

    while (pool.getNumJobs() > 0 && ! stopRequested.load())
        juce::Thread::sleep (5);

    if (stopRequested.load())
    {
        for (int waited = 0; waited < stopGraceMs && pool.getNumJobs() > 0; waited += 5)
            juce::Thread::sleep (5);

        // Workers still running are abandoned: their part files go, the process ends now.
        PartFile::removeAllUnpublished();
        progressLine.close();
        complain (juce::String ("interrupted by ") + console::stopSignalName() +
                  "; finished outputs kept, unfinished ones removed");
        console::exitNow (console::stopExitCode());
    }

    progressLine.close();
    if (console::outputWasClosedByReader())
        return 128 + 13; // SIGPIPE
    return failures > 0 ? 1 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto closedStreams = console::reopenClosedStandardStreams();
    const auto arguments = console::arguments (argc, argv);
    console::showUtf8Messages();
    const int exitCode = gateFiles (arguments, closedStreams);

    // Double-clicked, or files dropped onto it: the window would close unread.
    if (console::hasAWindowOfItsOwn())
        console::waitForAKey();
    return exitCode;
}

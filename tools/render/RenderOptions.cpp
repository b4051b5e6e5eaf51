#include "RenderOptions.h"

namespace
{
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Reads a whole number or a decimal, refusing anything with trailing text. */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        return std::nullopt;

    const auto value = trimmed.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
} // namespace

const char* RenderOptions::usage()
{
    return "usage: torrix-render [--threshold DB] [--attack MS] [--release MS] [--state FILE] [--save-state "
           "FILE]\n"
           "                     [--block N] [--plot FILE.png] [--jobs N] [--force] [-o OUT | --out-dir DIR] "
           "IN...";
}

const char* RenderOptions::help()
{
    return "Gates audio files with the TORRIX noise gate, as a host running the plug-in would.\n"
           "Reads WAV, AIFF, FLAC and Ogg Vorbis (mono or stereo) and writes the same format and\n"
           "bit depth; NAME.wav becomes NAME-gated.wav beside it unless -o or --out-dir says otherwise.\n"
           "\n"
           "Settings (rounded to 0.1 and held inside the range, as in a host):\n"
           "  --threshold DB      level below which the gate closes, in dB; -80 to -10, default -68\n"
           "                      (--threshold -50)\n"
           "  --attack MS         time the gain takes to rise as the gate opens, in milliseconds;\n"
           "                      0.1 to 50, default 26 (--attack 5)\n"
           "  --release MS        time the gain takes to fall as the gate closes, in milliseconds;\n"
           "                      5 to 500, default 200 (--release 80)\n"
           "  --state FILE        start from a state saved by the plug-in or by --save-state; the\n"
           "                      options above override it (--state vocals.torrix)\n"
           "  --save-state FILE   write the settings as a state file; needs no input\n"
           "                      (--save-state vocals.torrix)\n"
           "\n"
           "Processing and output:\n"
           "  --block N           samples per block fed to the gate, 1 to 65536; default 512, as a\n"
           "                      host with that buffer size (--block 64)\n"
           "  --plot FILE.png     draw the input, the output, their levels and the gain reduction;\n"
           "                      with several inputs each plot gets the input's name appended\n"
           "                      (--plot gate.png)\n"
           "  --jobs N            files gated at once, 1 to 256; default one per core (--jobs 2)\n"
           "  --force             replace outputs that already exist; default: keep them\n"
           "  -o OUT              the output file, for one input (-o clean.wav)\n"
           "  --out-dir DIR       the folder for the outputs, which must exist (--out-dir gated)\n"
           "  -h, --help          this help\n"
           "  --version           the version\n"
           "\n"
           "Exit status: 0 when every file was gated, 1 when any file failed, 2 for bad options.\n"
           "Example: torrix-render --threshold -55 --release 120 --out-dir gated takes/*.wav";
}

RenderOptions RenderOptions::parse (const juce::StringArray& arguments, juce::String& error)
{
    RenderOptions options;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        auto nextValue = [&]() -> std::optional<juce::String> {
            if (i + 1 >= arguments.size())
            {
                error = argument + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };

        auto numberFor = [&] (const juce::String& name) -> std::optional<double> {
            const auto value = nextValue();
            if (! value)
                return std::nullopt;
            const auto number = parseNumber (*value);
            if (! number)
                error = name + " takes a number, not \"" + *value + "\"";
            return number;
        };

        auto wholeNumberFor = [&] (const juce::String& name, int minimum, int maximum) -> std::optional<int> {
            const auto number = numberFor (name);
            if (! number)
                return std::nullopt;
            if (*number != std::floor (*number) || *number < minimum || *number > maximum)
            {
                error = name + " takes a whole number from " + juce::String (minimum) + " to " +
                        juce::String (maximum);
                return std::nullopt;
            }
            return static_cast<int> (*number);
        };

        if (argument == "--threshold" || argument == "--attack" || argument == "--release")
        {
            const auto number = numberFor (argument);
            if (! number)
                return {};
            auto& target = argument == "--threshold"
                               ? options.thresholdDb
                               : (argument == "--attack" ? options.attackMs : options.releaseMs);
            target = static_cast<float> (*number);
        }
        else if (argument == "--block")
        {
            const auto number = wholeNumberFor (argument, 1, 1 << 16);
            if (! number)
                return {};
            options.blockSize = *number;
        }
        else if (argument == "--jobs")
        {
            const auto number = wholeNumberFor (argument, 1, 256);
            if (! number)
                return {};
            options.jobs = *number;
        }
        else if (argument == "--state" || argument == "--save-state" || argument == "--plot" ||
                 argument == "-o" || argument == "--out-dir")
        {
            const auto value = nextValue();
            if (! value)
                return {};
            const auto file = fileFromArgument (*value);
            if (argument == "--state")
                options.stateFile = file;
            else if (argument == "--save-state")
                options.saveStateFile = file;
            else if (argument == "--plot")
                options.plotFile = file;
            else if (argument == "-o")
                options.outputFile = file;
            else
                options.outputDirectory = file;
        }
        else if (argument == "--force")
        {
            options.force = true;
        }
        else if (argument == "-h" || argument == "--help")
        {
            error = "help";
            return {};
        }
        else if (argument == "--version")
        {
            error = "version";
            return {};
        }
        else if (argument.startsWith ("-") && argument != "-")
        {
            error = "unknown option " + argument;
            return {};
        }
        else
        {
            options.inputs.add (fileFromArgument (argument));
        }
    }

    if (options.inputs.isEmpty() && options.saveStateFile == juce::File())
        error = "no input files";
    else if (options.outputFile != juce::File() && options.outputDirectory != juce::File())
        error = "-o and --out-dir cannot be used together";
    else if (options.outputFile != juce::File() && options.inputs.size() > 1)
        error = "-o names one output; use --out-dir for several inputs";
    else if (options.outputDirectory != juce::File() && ! options.outputDirectory.isDirectory())
        error = "--out-dir " + options.outputDirectory.getFullPathName() + " is not a folder";
    else
        error = options.clashingOutputs();

    return options;
}

juce::String RenderOptions::clashingOutputs() const
{
    // One input given twice, or the same name in two folders with --out-dir, would
    // write one output (or plot) over the other.
    for (int later = 1; later < inputs.size(); ++later)
        for (int earlier = 0; earlier < later; ++earlier)
        {
            const auto both = inputs[earlier].getFullPathName() + " and " + inputs[later].getFullPathName();

            if (outputFor (inputs[earlier]) == outputFor (inputs[later]))
                return both + " would both write " + outputFor (inputs[later]).getFullPathName();

            if (plotFor (inputs[earlier]) != juce::File() &&
                plotFor (inputs[earlier]) == plotFor (inputs[later]))
                return both + " would both draw " + plotFor (inputs[later]).getFullPathName();
        }

    return {};
}

juce::File RenderOptions::outputFor (const juce::File& input) const
{
    if (outputFile != juce::File())
        return outputFile;

    const auto name = input.getFileNameWithoutExtension() + "-gated" + input.getFileExtension();

    if (outputDirectory != juce::File())
        return outputDirectory.getChildFile (name);

    return input.getSiblingFile (name);
}

juce::File RenderOptions::plotFor (const juce::File& input) const
{
    if (plotFile == juce::File() || inputs.size() <= 1)
        return plotFile;

    return plotFile.getSiblingFile (plotFile.getFileNameWithoutExtension() + "-" +
                                    input.getFileNameWithoutExtension() + plotFile.getFileExtension());
}

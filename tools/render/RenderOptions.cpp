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

    return options;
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

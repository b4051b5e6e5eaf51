/*
 * Turns the command-line words into a RenderOptions value and decides where each input's gated
 * audio and plot go. parse first splits bundled short flags, then walks the arguments once,
 * filling fields and returning at the first bad option with the reason in error; after the walk it
 * checks how the options combine and last calls clashingOutputs, which relies on outputFor and
 * plotFor naming the files that will be written. Errors travel through the out-parameter, and
 * "help" and "version" come back that way too, as words the caller must tell apart from real
 * reasons.
 */
#include "RenderOptions.h"

#include "FileChecks.h"
#include "SoundFormats.h"

namespace
{
juce::File fileFromArgument (const juce::String& path)
{
    // A relative path is taken from the working directory at the time of parsing; an absolute path
    // is kept as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Reads a number as people write one ("-50", "2.5", ".5", "1e3"), refusing
    anything else: "--", "-", "." and "e" are not numbers. */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The text is checked by walking a pointer over it; the digits lambda moves p past a run of
    // ASCII digits and returns how many it passed.
    auto p = trimmed.getCharPointer();
    auto digits = [&p] {
        int count = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            ++count;
        return count;
    };

    // One optional sign, so "--5" fails at the digit count below.
    if (*p == '+' || *p == '-')
        ++p;
    // Digits before and after the point both count, so ".5" and "5." pass while "." alone has none
    // and fails.
    int mantissaDigits = digits();
    if (*p == '.')
    {
        ++p;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    // An exponent needs at least one digit after its optional sign: "-2.5e1" passes and gives -25,
    // while "1e" and "1e+" are refused.
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (digits() == 0)
            return std::nullopt;
    }
    // Anything left over, as in "12ms" or "1.2.3", refuses the whole text.
    if (! p.isEmpty())
        return std::nullopt;

    // The walk only checks the shape; the conversion itself is left to getDoubleValue.
    const auto value = trimmed.getDoubleValue();
    // A shape that passes can still overflow, as "1e999" does to infinity, and is refused here.
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

// Options that take no value, so "--force=yes" is refused with "takes no value" instead of being
// read as --force.
bool isFlag (const juce::String& option)
{
    for (const auto* flag : { "--force", "-q", "--quiet", "-v", "--verbose", "--analyse", "--analyze",
                              "--dry-run", "-h", "--help", "--version" })
        if (option == flag)
            return true;
    return false;
}

// The names offered by suggestionFor; an option missing here is still parsed but never suggested.
const char* const knownOptions[] = { "--threshold", "--attack",  "--release", "--state", "--save-state",
                                     "--analyse",   "--dry-run", "--block",   "--plot",  "--jobs",
                                     "--force",     "--type",    "--bits",    "--quiet", "--verbose",
                                     "--out-dir",   "--help",    "--version" };

/** Edits (insert, delete, change, swap two neighbours) from one word to another. */
int editDistance (const juce::String& a, const juce::String& b)
{
    // d[i][j] is the distance from the first i characters of a to the first j of b, so the answer
    // sits in the last cell.
    const int n = a.length(), m = b.length();
    std::vector<std::vector<int>> d ((size_t) n + 1, std::vector<int> ((size_t) m + 1));
    // Turning a prefix into the empty word, or the reverse, costs one edit per character.
    for (int i = 0; i <= n; ++i)
        d[(size_t) i][0] = i;
    for (int j = 0; j <= m; ++j)
        d[0][(size_t) j] = j;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j)
        {
            auto& here = d[(size_t) i][(size_t) j];
            // Cheapest of deleting from a, inserting from b, or keeping or changing the current
            // character.
            here = std::min ({ d[(size_t) i - 1][(size_t) j] + 1, d[(size_t) i][(size_t) j - 1] + 1,
                               d[(size_t) i - 1][(size_t) j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1) });
            // Two neighbours swapped count as one edit, so "--threshlod" is 1 from "--threshold",
            // not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                here = std::min (here, d[(size_t) i - 2][(size_t) j - 2] + 1);
        }
    return d[(size_t) n][(size_t) m];
}

/** " (did you mean --threshold?)" for a near miss, else nothing. */
juce::String suggestionFor (const juce::String& option)
{
    const char* best = nullptr;
    // Only a strictly smaller distance replaces the best, so of two names equally near the one
    // earlier in knownOptions is kept; "--relase" is 1 from "--release" and is suggested.
    int bestDistance = 3; // at most two edits away
    for (const auto* known : knownOptions)
        if (const int distance = editDistance (option, known); distance < bestDistance)
        {
            best = known;
            bestDistance = distance;
        }
    // An empty string for no near miss lets the caller append the result to its message
    // unconditionally.
    return best != nullptr ? juce::String (" (did you mean ") + best + "?)" : juce::String();
}
} // namespace

const char* RenderOptions::usage()
{
    return "usage: torrix-render [--threshold DB|auto] [--attack MS|auto] [--release MS] [--state FILE]\n"
           "                     [--save-state FILE] [--block N] [--plot FILE.png] [--jobs N] [--force]\n"
           "                     [--type TYPE] [--bits N] [-q|-v] [-o OUT | --out-dir DIR] [--] IN...\n"
           "       torrix-render --analyse IN...";
}

// parse stores the numbers given here unclamped; the ranges and rounding described are left to the
// plug-in's parameters.
const char* RenderOptions::help()
{
    return "Gates audio files with the TORRIX noise gate, as a host running the plug-in would.\n"
           "Reads WAV (PCM, float, mu-law, A-law), AIFF, FLAC, Ogg Vorbis, Opus, CAF, Wave64, RF64\n"
           "and MP3 (mono or stereo) and writes the same format and encoding; NAME.wav becomes\n"
           "NAME-gated.wav beside it unless -o or --out-dir says otherwise.\n"
           "A single - reads standard input (the format is taken from the stream) or, after -o,\n"
           "writes standard output: sox in.flac -t wav - | torrix-render -o - - | sox -t wav - out.flac\n"
           "Standard input is read as it comes, except FLAC, CAF and RF64, with --threshold auto or\n"
           "--attack auto (read twice) and on Windows, where it is kept in $TMPDIR first (up to\n"
           "4 GiB, refused at once when the first bytes are not audio). Standard output is kept whole\n"
           "in $TMPDIR while a file is gated (disk, not memory, as large as the output).\n"
           "\n"
           "Settings (rounded to 0.1 and held inside the range, as in a host):\n"
           "  --threshold DB      level below which the gate closes, in dB; -80 to -10, default -68\n"
           "                      (--threshold -50); auto: each file's own, over its noise floor's\n"
           "                      swings and under its quietest sounds (--threshold auto; the rule\n"
           "                      is in the README); a file with no clear noise floor, or digital\n"
           "                      silence between its sounds, is not gated\n"
           "  --attack MS         time the gain takes to rise as the gate opens, in milliseconds;\n"
           "                      0.1 to 50, default 26 (--attack 5); auto: 1 ms for a file of\n"
           "                      short hits (drums), which a slower attack would cut, else the\n"
           "                      attack given or saved (--attack auto)\n"
           "  --release MS        time the gain takes to fall as the gate closes, in milliseconds;\n"
           "                      5 to 500, default 200 (--release 80)\n"
           "  --state FILE        start from a state saved by the plug-in or by --save-state; the\n"
           "                      options above override it (--state vocals.torrix)\n"
           "  --save-state FILE   write the settings as a state file; needs no input\n"
           "                      (--save-state vocals.torrix)\n"
           "  --analyse           print each file's noise floor, signal level and the threshold\n"
           "                      --threshold auto would take, a line a file on standard output,\n"
           "                      and write nothing (also --dry-run)\n"
           "\n"
           "Processing and output:\n"
           "  --block N           samples per block fed to the gate, 1 to 65536; default 512, as a\n"
           "                      host with that buffer size (--block 64)\n"
           "  --plot FILE.png     draw the input, the output, their levels and the gain reduction;\n"
           "                      with several inputs each plot gets the input's name appended\n"
           "                      (--plot gate.png)\n"
           "  --jobs N            files gated at once, 1 to 256; default one per core (--jobs 2)\n"
           "  --force             replace outputs, plots and saved states that already exist\n"
           "                      (regular files only, never an input); default: keep them\n"
           "  -o OUT              the output file, for one input; - for standard output\n"
           "                      (-o clean.wav); a symbolic link is written through to its file\n"
           "  --out-dir DIR       the folder for the outputs, which must exist (--out-dir gated)\n"
           "  --type TYPE         the output format: wav, aiff, flac, ogg, opus, caf, w64, rf64 or\n"
           "                      mp3; default: from the output's name, else the input's format\n"
           "                      (--type flac)\n"
           "  --bits N            the output's bit depth: 8, 16, 24 or 32 (float where the format has\n"
           "                      it) as the format allows; default: the input's encoding, or the\n"
           "                      nearest depth the format can write (--bits 24)\n"
           "  -q, --quiet         print only errors and warnings\n"
           "  -v, --verbose       also print the settings and each file's formats\n"
           "  -h, --help          this help\n"
           "  --version           the version\n"
           "  --                  the arguments after it are inputs, even if they start with -\n"
           "Options take their value as --option VALUE or --option=VALUE. Messages go to standard\n"
           "error, never to standard output.\n"
           "\n"
           "Exit status: 0 when every file was gated, 1 when any file failed, 2 for bad options;\n"
           "130, 143 or 129 when stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP (finished outputs\n"
           "are kept, unfinished ones removed).\n"
           "Example: torrix-render --threshold -55 --release 120 --out-dir gated takes/*.wav";
}

// Standard input and output are named by their device paths, and parse and clashingOutputs
// recognise "-" by comparing against these files.
juce::File RenderOptions::standardInput() { return juce::File ("/dev/stdin"); }
juce::File RenderOptions::standardOutput() { return juce::File ("/dev/stdout"); }

juce::String RenderOptions::typeForExtension (const juce::String& extension)
{
    // Returns the format's own name, so any extension or name that soundFormats accepts comes back
    // in one spelling, or empty when it is unknown.
    const auto* type = soundFormats::forName (extension);
    return type != nullptr ? juce::String (type->name) : juce::String();
}

juce::String RenderOptions::extensionForType (const juce::String& type)
{
    const auto* found = soundFormats::forName (type);
    // The first of the format's whitespace-separated extensions, with a leading dot to match what
    // getFileExtension returns, so outputFor can use either.
    return found != nullptr ? "." + juce::StringArray::fromTokens (found->extensions, false)[0]
                            : juce::String();
}

RenderOptions RenderOptions::parse (const juce::StringArray& commandLine, juce::String& error)
{
    RenderOptions options;
    bool optionsEnded = false;
    juce::StringArray given; // options that name one file each, to refuse a second one

    // Short flags together, as Unix tools take them: -qv is -q -v.
    juce::StringArray arguments;
    for (const auto& argument : commandLine)
    {
        // Split only when every character after the single dash is q, v or h and there are at
        // least two of them: "-qv" becomes "-q" "-v", while "-o", "-" and "-qx" stay whole, the
        // last to be reported unknown later.
        if (! optionsEnded && argument.length() > 2 && argument[0] == '-' && argument[1] != '-' &&
            argument.substring (1).containsOnly ("qvh"))
            for (int c = 1; c < argument.length(); ++c)
                arguments.add (juce::String ("-") + argument[c]);
        else
            arguments.add (argument);
        // Set after the check, so "--" itself is copied and everything after it is left unsplit.
        optionsEnded = optionsEnded || argument == "--";
    }
    // The main loop finds "--" again for itself, so the flag starts over.
    optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];

        // --option=value is --option value.
        std::optional<juce::String> attachedValue;
        // Only long options are split, and at the first '=', so "--plot=a=b.png" gives the value
        // "a=b.png"; after "--" an '=' is part of an input's name.
        if (! optionsEnded && argument.startsWith ("--") && argument.containsChar ('='))
        {
            attachedValue = argument.fromFirstOccurrenceOf ("=", false, false);
            argument = argument.upToFirstOccurrenceOf ("=", false, false);
            if (isFlag (argument))
            {
                error = argument + " takes no value";
                return {};
            }
        }

        // An attached value wins; otherwise the next argument is taken whatever it looks like, so
        // "--threshold -50" reads -50, and advancing i makes the loop skip it.
        auto nextValue = [&]() -> std::optional<juce::String> {
            if (attachedValue)
                return attachedValue;
            if (i + 1 >= arguments.size())
            {
                error = argument + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };

        // When the value is missing nextValue has already set error, so only a bad number sets it
        // here.
        auto numberFor = [&] (const juce::String& name) -> std::optional<double> {
            const auto value = nextValue();
            if (! value)
                return std::nullopt;
            const auto number = parseNumber (*value);
            if (! number)
                error = name + " takes a number, not \"" + *value + "\"";
            return number;
        };

        // Whole numbers go through the same parser, so "--jobs 1e2" gives 100 while "2.5" is
        // refused; both ends of the range are allowed.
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

        // After "--" every word is an input, and "-" there is a file named "-" in the working
        // directory rather than standard input.
        if (optionsEnded || argument == "-" || ! argument.startsWith ("-"))
        {
            options.inputs.add (argument == "-" && ! optionsEnded ? standardInput()
                                                                  : fileFromArgument (argument));
        }
        else if (argument == "--")
        {
            optionsEnded = true;
        }
        else if (argument == "--threshold" &&
                 (attachedValue ? *attachedValue == "auto"
                                : i + 1 < arguments.size() && arguments[i + 1] == "auto"))
        {
            // "auto" is recognised before any number is parsed; nextValue here only consumes the
            // word.
            nextValue();
            options.autoThreshold = true;
            // A threshold given earlier is dropped, so of "--threshold -50 --threshold auto" the
            // last wins.
            options.thresholdDb.reset();
        }
        else if (argument == "--attack" &&
                 (attachedValue ? *attachedValue == "auto"
                                : i + 1 < arguments.size() && arguments[i + 1] == "auto"))
        {
            nextValue();
            // attackMs is kept, unlike the threshold, since an automatic attack falls back to the
            // attack given.
            options.autoAttack = true;
        }
        else if (argument == "--analyse" || argument == "--analyze" || argument == "--dry-run")
        {
            options.analyseOnly = true;
        }
        else if (argument == "--threshold" || argument == "--attack" || argument == "--release")
        {
            // A number after "auto" turns the automatic choice off again, so the last of the two
            // given wins.
            if (argument == "--threshold")
                options.autoThreshold = false;
            if (argument == "--attack")
                options.autoAttack = false;
            const auto number = numberFor (argument);
            if (! number)
                return {};
            auto& target = argument == "--threshold"
                               ? options.thresholdDb
                               : (argument == "--attack" ? options.attackMs : options.releaseMs);
            // Stored as given, for example -50.37; rounding and holding inside the range happen
            // later.
            target = static_cast<float> (*number);
        }
        else if (argument == "--block")
        {
            // 1 << 16 is 65536, the largest block allowed.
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
        else if (argument == "--bits")
        {
            const auto number = wholeNumberFor (argument, 8, 32);
            if (! number)
                return {};
            // The range check lets 12 or 20 through, and this step leaves only 8, 16, 24 and 32.
            if (*number % 8 != 0)
            {
                error = "--bits takes 8, 16, 24 or 32";
                return {};
            }
            options.bits = *number;
        }
        else if (argument == "--type")
        {
            const auto value = nextValue();
            if (! value)
                return {};
            // Looked up like an extension, and an unknown name leaves type empty, which is how the
            // failure is seen.
            options.type = typeForExtension (*value);
            if (options.type.isEmpty())
            {
                error = "--type takes " + soundFormats::listOfNames() + ", not \"" + *value + "\"";
                return {};
            }
        }
        else if (argument == "--state" || argument == "--save-state" || argument == "--plot" ||
                 argument == "-o" || argument == "--out-dir")
        {
            const auto value = nextValue();
            if (! value)
                return {};
            // These options name a file each and may appear once; the numeric ones above may
            // repeat, the last one winning.
            if (given.contains (argument))
            {
                error = argument + " is given twice";
                return {};
            }
            given.add (argument);
            const auto file = fileFromArgument (*value);
            if (argument == "--state")
                options.stateFile = file;
            else if (argument == "--save-state")
                options.saveStateFile = file;
            else if (argument == "--plot")
                options.plotFile = file;
            else if (argument == "-o")
                options.outputFile = *value == "-" ? standardOutput() : file;
            else
                options.outputDirectory = file;
        }
        else if (argument == "--force")
        {
            options.force = true;
        }
        else if (argument == "-q" || argument == "--quiet")
        {
            // The last of -q and -v given wins.
            options.verbosity = Verbosity::quiet;
        }
        else if (argument == "-v" || argument == "--verbose")
        {
            options.verbosity = Verbosity::verbose;
        }
        else if (argument == "-h" || argument == "--help")
        {
            // Help and version stop the parse as an error would; the caller compares error with
            // these words to tell them from a real failure.
            error = "help";
            return {};
        }
        else if (argument == "--version")
        {
            error = "version";
            return {};
        }
        else
        {
            error = "unknown option " + argument + suggestionFor (argument);
            return {};
        }
    }

    // File comparison by path, so an input of "-" is found by its device path.
    const bool readsStandardInput = options.inputs.contains (standardInput());
    // The format implied by -o's name, or empty when there is no -o or it is standard output.
    const auto outputType = options.outputFile == juce::File() || options.outputFile == standardOutput()
                                ? juce::String()
                                : typeForExtension (options.outputFile.getFileExtension());

    // Only the first failing check is reported; with --save-state alone no input is needed.
    if (options.inputs.isEmpty() && options.saveStateFile == juce::File())
        error = "no input files";
    else if (options.analyseOnly && options.inputs.isEmpty())
        error = "--analyse needs input files";
    else if (options.autoThreshold && options.saveStateFile != juce::File())
        error = "--save-state keeps one threshold, not each file's own: give --threshold DB with it";
    else if (options.autoAttack && options.saveStateFile != juce::File())
        error = "--save-state keeps one attack, not each file's own: give --attack MS with it";
    else if (options.outputFile != juce::File() && options.outputDirectory != juce::File())
        error = "-o and --out-dir cannot be used together";
    else if (options.outputFile != juce::File() && options.inputs.size() > 1)
        error = "-o names one output; use --out-dir for several inputs";
    else if (options.analyseOnly && options.plotFile != juce::File())
        error = "--analyse writes nothing: --plot draws the gated audio, so leave it out";
    else if (readsStandardInput && options.outputFile == juce::File() && ! options.analyseOnly)
        error = "standard input (-) needs -o: a file, or - for standard output";
    else if (options.outputDirectory != juce::File() && ! options.outputDirectory.isDirectory())
        error = "--out-dir " + options.outputDirectory.getFullPathName() + " is not a folder";
    else if (options.outputFile != juce::File() && options.outputFile != standardOutput() &&
             outputType.isEmpty() && options.type.isEmpty())
        error = "-o " + options.outputFile.getFileName() +
                ": cannot tell the format from its name; name it ." +
                soundFormats::listOfNames().replace (", ", ", .").replace (" or ", " or .") +
                ", or choose one with --type";
    else if (outputType.isNotEmpty() && options.type.isNotEmpty() && outputType != options.type)
        error = "-o " + options.outputFile.getFileName() + " names a " + outputType + " file but --type is " +
                options.type;
    else
        error = options.clashingOutputs();

    // Returned even on failure; the caller must look at error before using the options.
    return options;
}

juce::String RenderOptions::clashingOutputs() const
{
    // One input given twice, or the same name in two folders with --out-dir, would
    // write one output (or plot) over the other.
    for (int later = 1; later < inputs.size(); ++later)
        for (int earlier = 0; earlier < later; ++earlier)
        {
            // Each pair of inputs is compared once, earlier against later.
            const auto both = inputs[earlier].getFullPathName() + " and " + inputs[later].getFullPathName();

            // For example a/take.wav and b/take.wav with --out-dir gated would both write
            // gated/take-gated.wav.
            if (outputFor (inputs[earlier]) == outputFor (inputs[later]))
                return both + " would both write " + outputFor (inputs[later]).getFullPathName();

            // plotFor gives an invalid file when no plot was asked for, and two of those must not
            // count as a clash.
            if (plotFor (inputs[earlier]) != juce::File() &&
                plotFor (inputs[earlier]) == plotFor (inputs[later]))
                return both + " would both draw " + plotFor (inputs[later]).getFullPathName();
        }

    // No file written may be one that is read, or another one written: the audio,
    // the plots and the saved state each have their own.
    // (A file's own audio output named as itself is refused with that file alone.)
    struct Written
    {
        juce::File file;
        const char* what;
        juce::File from;
    };
    // Every file the run would write, with what it is for the message and, for gated audio, the
    // input it comes from.
    std::vector<Written> written;
    for (const auto& input : inputs)
    {
        // Standard output is no file on disk to compare.
        if (const auto output = outputFor (input); output != standardOutput())
            written.push_back ({ output, "the gated audio", input });
        if (const auto plot = plotFor (input); plot != juce::File())
            written.push_back ({ plot, "the plot", {} });
    }
    if (saveStateFile != juce::File())
        written.push_back ({ saveStateFile, "the saved state", {} });

    for (size_t i = 0; i < written.size(); ++i)
    {
        // Standard input has no file on disk, and isSameFile compares the files themselves, so two
        // different paths to one file are caught.
        for (const auto& input : inputs)
            if (input != standardInput() && input != written[i].from &&
                fileChecks::isSameFile (written[i].file, input))
                return written[i].file.getFullPathName() + ": " + written[i].what +
                       " would replace the input " + input.getFullPathName();

        // Only writes of different kinds are compared here; two outputs or two plots with the same
        // path were already reported by the first loop.
        for (size_t j = 0; j < i; ++j)
            if (std::string (written[i].what) != written[j].what &&
                fileChecks::isSameFile (written[i].file, written[j].file))
                return written[i].file.getFullPathName() + ": " + written[i].what + " and " +
                       written[j].what + " would be written to the same file";
    }

    return {};
}

juce::File RenderOptions::outputFor (const juce::File& input) const
{
    // -o names the output for every input; parse has refused it with more than one.
    if (outputFile != juce::File())
        return outputFile;

    // With --type the extension follows it: take.aiff with --type flac becomes take-gated.flac.
    const auto extension = type.isNotEmpty() ? extensionForType (type) : input.getFileExtension();
    const auto name = input.getFileNameWithoutExtension() + "-gated" + extension;

    if (outputDirectory != juce::File())
        return outputDirectory.getChildFile (name);

    return input.getSiblingFile (name);
}

juce::File RenderOptions::plotFor (const juce::File& input) const
{
    // With one input the plot goes exactly where --plot said.
    if (plotFile == juce::File() || inputs.size() <= 1)
        return plotFile;

    // With several, gate.png and the input take1.wav give gate-take1.png beside gate.png.
    return plotFile.getSiblingFile (plotFile.getFileNameWithoutExtension() + "-" +
                                    input.getFileNameWithoutExtension() + plotFile.getFileExtension());
}

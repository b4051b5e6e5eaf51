#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What the command line asked torrix-render to do. */
struct RenderOptions
{
    enum class Verbosity
    {
        quiet,   // errors and warnings only
        normal,  // a line per file
        verbose, // also the settings and each file's formats
    };

    std::optional<float> thresholdDb;
    bool autoThreshold = false; // --threshold auto: each file's own, from its noise floor
    bool autoAttack = false;    // --attack auto: fast for percussive files, else the attack given
    bool analyseOnly = false;   // --analyse: print each file's levels, write nothing
    std::optional<float> attackMs;
    std::optional<float> releaseMs;
    juce::File stateFile;
    juce::File saveStateFile;
    int blockSize = 512;
    juce::File plotFile;
    int jobs = 0; // 0: one per core
    bool force = false;
    juce::File outputFile;
    juce::File outputDirectory;
    juce::String type; // "wav", "aiff", "flac", "ogg"; empty: from the output's name or the input
    int bits = 0;      // 0: the input's bit depth, or the nearest the output format can write
    Verbosity verbosity = Verbosity::normal;
    juce::Array<juce::File> inputs;

    /** Parses the arguments (without the program name); on failure returns the
        one-line reason in `error` and leaves the options unusable. */
    static RenderOptions parse (const juce::StringArray& arguments, juce::String& error);

    /** Where the gated version of an input goes: -o, the output folder, or
        "NAME-gated.EXT" beside the input (EXT from --type when given). */
    juce::File outputFor (const juce::File& input) const;

    /** Where the plot of an input goes, or an invalid file when none was asked for.
        With several inputs each plot gets the input's name appended. */
    juce::File plotFor (const juce::File& input) const;

    /** Why two inputs cannot be gated in one batch (they would write the same
        output or plot), or an empty string. */
    juce::String clashingOutputs() const;

    /** "-" on the command line: standard input as an input, standard output as -o. */
    static juce::File standardInput();
    static juce::File standardOutput();

    /** The --type names and the file extensions that choose each. */
    static juce::String typeForExtension (const juce::String& extension);
    static juce::String extensionForType (const juce::String& type);

    static const char* usage();
    static const char* help();
};

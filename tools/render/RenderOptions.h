#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What the command line asked torrix-render to do. */
struct RenderOptions
{
    std::optional<float> thresholdDb;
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
    juce::Array<juce::File> inputs;

    /** Parses the arguments (without the program name); on failure returns the
        one-line reason in `error` and leaves the options unusable. */
    static RenderOptions parse (const juce::StringArray& arguments, juce::String& error);

    /** Where the gated version of an input goes: -o, the output folder, or
        "NAME-gated.EXT" beside the input. */
    juce::File outputFor (const juce::File& input) const;

    /** Where the plot of an input goes, or an invalid file when none was asked for.
        With several inputs each plot gets the input's name appended. */
    juce::File plotFor (const juce::File& input) const;

    /** Why two inputs cannot be gated in one batch (they would write the same
        output or plot), or an empty string. */
    juce::String clashingOutputs() const;

    static const char* usage();
    static const char* help();
};

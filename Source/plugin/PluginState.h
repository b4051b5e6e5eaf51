#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's parameter tree and its saved state, apart from the processor's
    audio and window: the processor keeps its parameters this way, and tools read
    and write state files the same way without the rest of the plug-in. */
class PluginState
{
public:
    /** The type of the parameter tree, and the root tag of a saved state. */
    static constexpr const char* treeType = "TorrixParameters";

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The state as hosts store it: the tree's XML in the framework's binary wrapping. */
    static void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

    /** Replaces the tree's state with a saved one; false, changing nothing, when the
        saved state is not one to read (see SavedStateReader). */
    static bool restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);
};

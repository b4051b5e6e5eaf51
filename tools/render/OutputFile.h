#pragma once

#include <juce_core/juce_core.h>

/** Small files the tool writes beside the audio (plots, saved states), by the
    audio outputs' rule: only a regular file or a new name; replaced only when
    asked; written to a part file, every write checked, and published whole. */
namespace outputFile
{
/** Writes `bytes` to `target`; a failure says why, and leaves nothing behind. */
juce::Result write (juce::File target, const juce::MemoryBlock& bytes, bool replace);
} // namespace outputFile

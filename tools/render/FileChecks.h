#pragma once

#include <juce_core/juce_core.h>

/** What kind of file a path names, checked before anything opens it: opening a
    FIFO blocks, and renaming over a device or a link replaces the node itself. */
namespace fileChecks
{
/** Why an input cannot be read ("no such file", "cannot be read: ..."), or empty. */
juce::String whyUnreadable (const juce::File& input);

/** Makes `output` the file that will really be written: a symbolic link is
    followed to its target. Returns why it cannot be written, or empty: only a
    regular file or a new name in an existing folder can be. */
juce::String resolveOutput (juce::File& output);

/** The same file, through links and other names for it. */
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace fileChecks

/*
 * Writes a small output to a locked part file beside the target and moves it into place only after
 * every step of the write has succeeded.
 */
#include "OutputFile.h"

#include "FileChecks.h"
#include "PartFile.h"

namespace outputFile
{
juce::Result write (juce::File target, const juce::MemoryBlock& bytes, bool replace)
{
    if (const auto why = fileChecks::resolveOutput (target); why.isNotEmpty())
        return juce::Result::fail (why);
    if (target.existsAsFile() && ! replace)
        return juce::Result::fail ("already exists (use --force to replace it)");

    juce::String error;
    const auto part = PartFile::create (target, error);
    if (part == nullptr)
        return juce::Result::fail (error);

    {
        // The inner scope closes the stream before publishing. An early return here leaves the
        // part unpublished, so its destructor removes it.
        juce::FileOutputStream stream (part->getFile());
        if (! stream.openedOk())
            return juce::Result::fail ("cannot be written (" + stream.getStatus().getErrorMessage() + ")");
        if (! stream.write (bytes.getData(), bytes.getSize()))
            return juce::Result::fail ("cannot be written (write error; disk full?)");
        stream.flush();
        if (stream.getStatus().failed())
            return juce::Result::fail ("cannot be written (" + stream.getStatus().getErrorMessage() + ")");
    }

    return part->publish (target, replace);
}
} // namespace outputFile

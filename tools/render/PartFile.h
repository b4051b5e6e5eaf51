#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The hidden file an output is written to until it is complete:
    ".NAME.torrix-part-XXXXXXXX" (eight hex digits) beside it.

    The part file is locked for as long as its writer lives, so a later run can
    tell the part files that a killed run left behind (unlocked) from those of a
    run still writing (locked), and remove only the former. A part file that is
    never published is removed when this object goes, or by
    removeAllUnpublished() when the process must exit at once.
*/
class PartFile
{
public:
    /** Creates and locks a new part file for `output`; nullptr and a reason on failure. */
    static std::unique_ptr<PartFile> create (const juce::File& output, juce::String& error);

    ~PartFile();

    const juce::File& getFile() const noexcept { return file; }

    /** Makes the part file the output. Without `replace` an output that appeared
        meanwhile is never replaced (the rename is atomic); with it, only a regular
        file is. On failure the part file stays, to be removed with this object. */
    juce::Result publish (const juce::File& output, bool replace);

    /** Removes the part files of `output` that no live process holds and returns
        their names. Nothing else in the folder is touched. */
    static juce::StringArray removeStale (const juce::File& output);

    /** Removes every part file of this process not yet published; for a process
        that exits on a signal while workers may still be writing. */
    static void removeAllUnpublished();

private:
    PartFile (juce::File file, int lockDescriptor);

    juce::File file;
    int lockDescriptor = -1;
    bool published = false;

    JUCE_DECLARE_NON_COPYABLE (PartFile)
};

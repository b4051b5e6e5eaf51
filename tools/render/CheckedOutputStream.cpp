/*
 * Passes each write, seek and flush to a file stream and keeps, in a record shared with the
 * caller, the first failure message and the furthest byte written. whyIncomplete can then judge
 * the file after the stream is gone.
 */
#include "CheckedOutputStream.h"

#include <algorithm>

CheckedOutputStream::CheckedOutputStream (const juce::File& file)
    : stream (file)
{}

CheckedOutputStream::~CheckedOutputStream() { flush(); }

bool CheckedOutputStream::check (bool succeeded)
{
    // A call can report success while the stream's status already holds an error, so both are
    // tested.
    succeeded = succeeded && stream.getStatus().wasOk();
    if (! succeeded && record->failure.isEmpty())
    {
        const auto why = stream.getStatus().getErrorMessage();
        // A status with no message still leaves a non-empty failure, which is what whyIncomplete
        // tests.
        record->failure = why.isNotEmpty() ? why : juce::String ("write error");
    }
    return succeeded;
}

void CheckedOutputStream::flush()
{
    stream.flush();
    check (true);
}

bool CheckedOutputStream::setPosition (juce::int64 position) { return check (stream.setPosition (position)); }

juce::int64 CheckedOutputStream::getPosition() { return stream.getPosition(); }

bool CheckedOutputStream::write (const void* data, size_t numBytes)
{
    const auto end = stream.getPosition() + static_cast<juce::int64> (numBytes);
    // The maximum, so that a seek back to rewrite a header cannot shrink the expected length.
    record->length = std::max (record->length, end);
    return check (stream.write (data, numBytes));
}

juce::String CheckedOutputStream::whyIncomplete (const Record& written, const juce::File& file)
{
    if (written.failure.isNotEmpty())
        return written.failure;
    if (const auto onDisk = file.getSize(); onDisk < written.length)
        return "only " + juce::String (onDisk) + " of " + juce::String (written.length) +
               " bytes reached the disk (disk full?)";
    return {};
}

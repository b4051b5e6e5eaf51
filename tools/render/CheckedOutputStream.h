#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A file stream that remembers the first write, seek or flush that failed, the
    last flush as it closes included. The framework's audio writers own their
    stream and report nothing of what goes wrong in it (a full disk at the last
    block), so the caller keeps the record and reads it once the writer is gone. */
class CheckedOutputStream final : public juce::OutputStream
{
public:
    explicit CheckedOutputStream (const juce::File& file);
    ~CheckedOutputStream() override;

    bool openedOk() const { return stream.openedOk(); }
    juce::Result getStatus() const { return stream.getStatus(); }

    /** What became of the writing; shared, so it outlives the stream. */
    struct Record
    {
        juce::String failure;   // what failed first, or empty
        juce::int64 length = 0; // the bytes the file should hold
    };
    std::shared_ptr<const Record> getRecord() const { return record; }

    /** Why the closed file is not what was written (a failure, or fewer bytes on
        the disk than were written: a full disk can take part of the last flush
        without an error), or empty. */
    static juce::String whyIncomplete (const Record& record, const juce::File& file);

    void flush() override;
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool check (bool succeeded);

    juce::FileOutputStream stream;
    std::shared_ptr<Record> record = std::make_shared<Record>();
};

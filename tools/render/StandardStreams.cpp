#include "StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr size_t copyBytes = 1 << 16;

juce::String describeErrno() { return juce::String (std::strerror (errno)).toLowerCase(); }
} // namespace

namespace standardStreams
{
juce::Result spoolInput (const juce::File& file, const std::atomic<bool>& stop)
{
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return juce::Result::fail ("cannot keep standard input in " + file.getFullPathName());

    juce::HeapBlock<char> buffer (copyBytes);
    while (! stop.load())
    {
        const auto got = ::read (STDIN_FILENO, buffer.get(), copyBytes);
        if (got == 0)
        {
            out.flush();
            return out.getStatus();
        }
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return juce::Result::fail ("cannot be read (" + describeErrno() + ")");
        }
        if (! out.write (buffer.get(), (size_t) got))
            return juce::Result::fail ("cannot keep standard input in " + file.getFullPathName() +
                                       " (disk full?)");
    }
    return juce::Result::fail ("interrupted");
}

juce::Result copyToOutput (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return juce::Result::fail ("cannot read back " + file.getFullPathName());

    juce::HeapBlock<char> buffer (copyBytes);
    for (int got; (got = in.read (buffer.get(), (int) copyBytes)) > 0;)
        for (int sent = 0; sent < got;)
        {
            const auto wrote = ::write (STDOUT_FILENO, buffer.get() + sent, (size_t) (got - sent));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return juce::Result::fail ("standard output cannot be written (" + describeErrno() + ")");
            sent += (int) wrote;
        }
    return juce::Result::ok();
}
} // namespace standardStreams

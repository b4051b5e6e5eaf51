/*
 * Classifies paths before anything opens them. whyUnreadable and resolveOutput each return a
 * reason or an empty string, and resolveOutput may replace the output with a link's target, which
 * isSameFile then compares with the input. On Windows the checks rest on juce::File and the
 * reserved device names. Elsewhere they use stat, lstat, realpath and access, with kindOf naming
 * the node for messages.
 */
#include "FileChecks.h"

#if JUCE_WINDOWS
namespace
{
/** CON, NUL, COM1 and the like name devices in every folder. */
bool namesADevice (const juce::File& file)
{
    // Device names match with any extension and in any case: "nul.wav" gives "NUL".
    const auto name = file.getFileNameWithoutExtension().toUpperCase();
    for (const auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (name == device)
            return true;
    // COM and LPT count only with a single digit after them: "COM1" matches, "COM10" and "COMX" do
    // not.
    return (name.startsWith ("COM") || name.startsWith ("LPT")) && name.length() == 4 &&
           juce::CharacterFunctions::isDigit (name[3]);
}
} // namespace

namespace fileChecks
{
juce::String whyUnreadable (const juce::File& input)
{
    if (namesADevice (input))
        return "cannot be read: it is a device, not a regular file (pipe a stream to standard input with -)";
    if (input.isDirectory())
        return "is a directory";
    if (! input.existsAsFile())
        return "no such file";
    if (! input.hasReadAccess())
        return "cannot be read (permission denied)";
    return {};
}

juce::String resolveOutput (juce::File& output)
{
    if (namesADevice (output))
        return "is a device; only regular files are written (use -o - for standard output)";
    if (output.isSymbolicLink())
    {
        const auto target = output.getLinkedTarget();
        if (target.isDirectory())
            return "is a symbolic link to a directory; only regular files are written";
        // From here on the output is the target, so what gets replaced later is the file and not
        // the link.
        output = target;
    }
    if (output.isDirectory())
        return "is a directory";
    return {};
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Both sides are resolved, so a link and the file it points to compare equal.
    return a.getLinkedTarget() == b.getLinkedTarget();
}
} // namespace fileChecks
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a directory";
    if (S_ISFIFO (mode))
        return "a FIFO";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a regular file";
}
} // namespace

namespace fileChecks
{
juce::String whyUnreadable (const juce::File& input)
{
    const auto path = input.getFullPathName();
    struct stat status
    {};
    // Any stat failure other than a missing entry, such as a folder that cannot be searched, is
    // reported with the system's message, lower-cased to match the other messages.
    if (::stat (path.toRawUTF8(), &status) != 0)
        return errno == ENOENT
                   ? juce::String ("no such file")
                   : "cannot be read (" + juce::String (std::strerror (errno)).toLowerCase() + ")";

    if (S_ISDIR (status.st_mode))
        return "is a directory";

    // Only regular files pass: opening a FIFO would block, and a device or socket gives no file to
    // decode.
    if (! S_ISREG (status.st_mode))
        return juce::String ("cannot be read: it is ") + kindOf (status.st_mode) +
               ", not a regular file (pipe a stream to standard input with -)";

    if (::access (path.toRawUTF8(), R_OK) != 0)
        return "cannot be read (permission denied)";

    return {};
}

juce::String resolveOutput (juce::File& output)
{
    const auto path = output.getFullPathName();
    struct stat status
    {};
    if (::lstat (path.toRawUTF8(), &status) != 0)
        return {}; // a new file; its folder is checked when the part file is made

    // lstat saw the link itself; realpath resolves every link in the chain to an absolute path.
    if (S_ISLNK (status.st_mode))
    {
        char target[PATH_MAX] = {};
        if (::realpath (path.toRawUTF8(), target) == nullptr)
        {
            // /dev/stdout and /dev/fd/1 lead to a pipe that has no name.
            if (::stat (path.toRawUTF8(), &status) == 0 &&
                (S_ISFIFO (status.st_mode) || S_ISSOCK (status.st_mode)))
                return "leads to a pipe; use -o - for standard output";
            return "is a symbolic link to nothing that exists; not written";
        }
        // For example, a link to a terminal device such as /dev/pts/0 is refused with the hint to
        // use -o -.
        if (::stat (target, &status) != 0 || ! S_ISREG (status.st_mode))
            return juce::String ("is a symbolic link to ") + kindOf (status.st_mode) +
                   "; only regular files are written" +
                   (S_ISCHR (status.st_mode) || S_ISFIFO (status.st_mode) ? " (use -o - for standard output)"
                                                                          : "");
        output = juce::File (juce::String::fromUTF8 (target));
        return {};
    }

    if (! S_ISREG (status.st_mode))
        return juce::String ("is ") + kindOf (status.st_mode) + "; only regular files are written" +
               (S_ISCHR (status.st_mode) ? " (use -o - for standard output)" : "");

    return {};
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    }, second {};
    // If either path cannot be stat'ed, for example an output not yet created, the plain path
    // comparison decides.
    if (::stat (a.getFullPathName().toRawUTF8(), &first) != 0 ||
        ::stat (b.getFullPathName().toRawUTF8(), &second) != 0)
        return a == b;
    // Device and inode together identify one file, whatever path or link names it.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
} // namespace fileChecks
#endif

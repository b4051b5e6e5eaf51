#include "PartFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::mutex registryLock;
std::set<std::string>& unpublishedParts()
{
    static std::set<std::string> paths;
    return paths;
}

juce::String partPrefixFor (const juce::File& output) { return "." + output.getFileName() + ".part-"; }

juce::String describeErrno (int error) { return juce::String (std::strerror (error)).toLowerCase(); }

/** rename() that fails with EEXIST instead of replacing: renameat2 where the file
    system has it, else a hard link (also atomic) and the part's name removed. */
int renameWithoutReplacing (const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    if (::link (from, to) != 0)
        return errno;
    ::unlink (from);
    return 0;
}
} // namespace

PartFile::PartFile (juce::File f, int descriptor)
    : file (std::move (f))
    , lockDescriptor (descriptor)
{
    const std::lock_guard<std::mutex> lock (registryLock);
    unpublishedParts().insert (file.getFullPathName().toStdString());
}

PartFile::~PartFile()
{
    {
        const std::lock_guard<std::mutex> lock (registryLock);
        unpublishedParts().erase (file.getFullPathName().toStdString());
    }
    if (! published)
        ::unlink (file.getFullPathName().toRawUTF8());
    ::close (lockDescriptor);
}

std::unique_ptr<PartFile> PartFile::create (const juce::File& output, juce::String& error)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto candidate = output.getSiblingFile (
            partPrefixFor (output) +
            juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8));
        const int descriptor =
            ::open (candidate.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;
            error = "cannot be written (" + describeErrno (errno) + ")";
            return {};
        }

        ::flock (descriptor, LOCK_EX | LOCK_NB);
        return std::unique_ptr<PartFile> (new PartFile (candidate, descriptor));
    }

    error = "cannot be written (no free part-file name)";
    return {};
}

juce::Result PartFile::publish (const juce::File& output, bool replace)
{
    const auto from = file.getFullPathName().toStdString();
    const auto to = output.getFullPathName().toStdString();

    if (replace)
    {
        struct stat existing
        {};
        if (::lstat (to.c_str(), &existing) == 0 && ! S_ISREG (existing.st_mode))
            return juce::Result::fail ("is no longer a regular file; not replaced");
        if (::rename (from.c_str(), to.c_str()) != 0)
            return juce::Result::fail ("cannot be written (" + describeErrno (errno) + ")");
    }
    else if (const int failure = renameWithoutReplacing (from.c_str(), to.c_str()); failure != 0)
    {
        return juce::Result::fail (failure == EEXIST
                                       ? juce::String ("appeared while gating (another run?); kept it, use "
                                                       "--force to replace it")
                                       : "cannot be written (" + describeErrno (failure) + ")");
    }

    published = true;
    const std::lock_guard<std::mutex> lock (registryLock);
    unpublishedParts().erase (from);
    return juce::Result::ok();
}

juce::StringArray PartFile::removeStale (const juce::File& output)
{
    juce::StringArray removed;
    const auto folder = output.getParentDirectory();
    const auto prefix = partPrefixFor (output);

    for (const auto& entry : juce::RangedDirectoryIterator (
             folder, false, prefix + "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
    {
        const auto path = entry.getFile().getFullPathName();
        const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;

        struct stat status
        {};
        // A live writer holds its lock; a part file nobody holds was left by a run that died.
        if (::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode) &&
            ::flock (descriptor, LOCK_EX | LOCK_NB) == 0 && ::unlink (path.toRawUTF8()) == 0)
            removed.add (entry.getFile().getFileName());

        ::close (descriptor);
    }

    return removed;
}

void PartFile::removeAllUnpublished()
{
    const std::lock_guard<std::mutex> lock (registryLock);
    for (const auto& path : unpublishedParts())
        ::unlink (path.c_str());
    unpublishedParts().clear();
}

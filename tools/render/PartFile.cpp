/*
 * Creates, locks, publishes and clears away the hidden part files that outputs are written to.
 * create picks a random unused name, creates the file exclusively and keeps it locked. publish
 * renames it onto the output and, unless asked to replace, refuses an output that appeared
 * meanwhile. The destructor removes an unpublished part before unlocking it. A registry of
 * unpublished paths, guarded by registryLock, lets removeAllUnpublished clear them all at once,
 * and removeStale deletes only part files no one holds.
 */
#include "PartFile.h"

#include <mutex>
#include <set>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
std::mutex registryLock;
// Paths of this process's part files not yet published; touched only under registryLock.
std::set<juce::String>& unpublishedParts()
{
    static std::set<juce::String> paths;
    return paths;
}

// A marker no one names a file of their own with, and eight hex digits after it.
juce::String partPrefixFor (const juce::File& output) { return "." + output.getFileName() + ".torrix-part-"; }
constexpr int partSuffixLength = 8;

// The folder search pattern also matches longer names, so the suffix must be exactly eight
// lowercase hex digits, as in .take.wav.torrix-part-0000a1b2.
bool isPartFileName (const juce::String& name, const juce::File& output)
{
    const auto prefix = partPrefixFor (output);
    const auto suffix = name.fromFirstOccurrenceOf (prefix, false, false);
    return name.startsWith (prefix) && suffix.length() == partSuffixLength &&
           suffix.containsOnly ("0123456789abcdef");
}

// The few file-system steps that differ between platforms. A live part file is
// told from an abandoned one by a lock on POSIX systems; on Windows a file another
// process has open cannot be deleted, which tells the same.
enum class Created
{
    yes,
    nameTaken,
    failed
};

#if JUCE_WINDOWS
juce::String describe (DWORD error)
{
    wchar_t* text = nullptr;
    FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                        FORMAT_MESSAGE_IGNORE_INSERTS,
                    nullptr, error, 0, reinterpret_cast<LPWSTR> (&text), 0, nullptr);
    // The system text is trimmed, stripped of trailing full stops and lower-cased to fit the
    // tool's messages; without it, the number is given.
    const auto result = text != nullptr ? juce::String (text).trim().trimCharactersAtEnd (".").toLowerCase()
                                        : "error " + juce::String ((int) error);
    LocalFree (text);
    return result;
}

Created createAndLock (const juce::File& file, int& lock, juce::String& error)
{
    lock = -1;
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE,
                                     FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        const auto failure = GetLastError();
        // CREATE_NEW fails on an existing name, and create then tries another random name.
        if (failure == ERROR_FILE_EXISTS)
            return Created::nameTaken;
        error = describe (failure);
        return Created::failed;
    }
    CloseHandle (handle); // the writer's own handle, which does not share deletion, is the lock
    return Created::yes;
}

void unlock (int) {}

bool removeFile (const juce::File& file)
{
    return DeleteFileW (file.getFullPathName().toWideCharPointer()) != 0;
}

bool removeIfAbandoned (const juce::File& file) { return removeFile (file); }

juce::String moveInto (const juce::File& from, const juce::File& to, bool replace, bool& existed)
{
    existed = false;
    if (MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(),
                     replace ? MOVEFILE_REPLACE_EXISTING : 0))
        return {};
    const auto failure = GetLastError();
    // Without replace the move fails on an existing target, and publish reports that case apart
    // from other failures.
    existed = failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS;
    return describe (failure);
}
#else
juce::String describeErrno (int error) { return juce::String (std::strerror (error)).toLowerCase(); }

Created createAndLock (const juce::File& file, int& lock, juce::String& error)
{
    // O_EXCL reports a taken name as EEXIST; the descriptor stays open to hold the flock until
    // unlock closes it.
    lock = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (lock < 0)
    {
        if (errno == EEXIST)
            return Created::nameTaken;
        error = describeErrno (errno);
        return Created::failed;
    }
    ::flock (lock, LOCK_EX | LOCK_NB);
    return Created::yes;
}

void unlock (int lock) { ::close (lock); }

bool removeFile (const juce::File& file) { return ::unlink (file.getFullPathName().toRawUTF8()) == 0; }

bool removeIfAbandoned (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO from blocking the open.
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;

    struct stat status
    {};
    // flock fails while any other descriptor, even one in this process, holds the lock, so a part
    // still being written is left alone; the close releases the lock taken here.
    const bool removed = ::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode) &&
                         ::flock (descriptor, LOCK_EX | LOCK_NB) == 0 && ::unlink (path.toRawUTF8()) == 0;
    ::close (descriptor);
    return removed;
}

/** rename() that fails with EEXIST instead of replacing: renameat2 where the file
    system has it, else a hard link (also atomic) and the part's name removed. */
int renameWithoutReplacing (const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the file system or kernel lacks renameat2, so the hard link is tried
    // instead.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // link fails with EEXIST when the target exists, and errno itself, not -1, is returned.
    if (::link (from, to) != 0)
        return errno;
    ::unlink (from);
    return 0;
}

juce::String moveInto (const juce::File& from, const juce::File& to, bool replace, bool& existed)
{
    const auto source = from.getFullPathName().toStdString();
    const auto target = to.getFullPathName().toStdString();
    existed = false;

    if (replace)
    {
        struct stat status
        {};
        // An existing target that is a directory, link or other non-regular file is refused; a
        // missing target is simply renamed onto.
        if (::lstat (target.c_str(), &status) == 0 && ! S_ISREG (status.st_mode))
            return "is no longer a regular file; not replaced";
        return ::rename (source.c_str(), target.c_str()) == 0 ? juce::String() : describeErrno (errno);
    }

    const int failure = renameWithoutReplacing (source.c_str(), target.c_str());
    existed = failure == EEXIST;
    return failure == 0 ? juce::String() : describeErrno (failure);
}
#endif
} // namespace

PartFile::PartFile (juce::File f, int descriptor)
    : file (std::move (f))
    , lockDescriptor (descriptor)
{
    const std::lock_guard<std::mutex> lock (registryLock);
    unpublishedParts().insert (file.getFullPathName());
}

PartFile::~PartFile()
{
    {
        const std::lock_guard<std::mutex> lock (registryLock);
        unpublishedParts().erase (file.getFullPathName());
    }
    // The file is removed before the unlock, so until it is gone another run's removeStale sees it
    // as held.
    if (! published)
        removeFile (file);
    unlock (lockDescriptor);
}

std::unique_ptr<PartFile> PartFile::create (const juce::File& output, juce::String& error)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // A random int in hex, zero-padded to eight digits: 0x1a2b becomes 00001a2b.
        const auto candidate = output.getSiblingFile (
            partPrefixFor (output) + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                         .paddedLeft ('0', partSuffixLength));
        int lock = -1;
        juce::String why;
        switch (createAndLock (candidate, lock, why))
        {
        case Created::yes:
            return std::unique_ptr<PartFile> (new PartFile (candidate, lock));
        case Created::nameTaken:
            // A name already taken costs one of the 16 attempts.
            continue;
        case Created::failed:
            error = "cannot be written (" + why + ")";
            return {};
        }
    }

    error = "cannot be written (no free part-file name)";
    return {};
}

juce::Result PartFile::publish (const juce::File& output, bool replace)
{
    bool existed = false;
    if (const auto failure = moveInto (file, output, replace, existed); failure.isNotEmpty())
        return juce::Result::fail (
            existed ? juce::String ("appeared while gating (another run?); kept it, use "
                                    "--force to replace it")
                    : (failure.startsWith ("is ") ? failure : "cannot be written (" + failure + ")"));

    // Marked published so the destructor does not remove it, and taken out of the registry so
    // removeAllUnpublished leaves it too.
    published = true;
    const std::lock_guard<std::mutex> lock (registryLock);
    unpublishedParts().erase (file.getFullPathName());
    return juce::Result::ok();
}

juce::StringArray PartFile::removeStale (const juce::File& output)
{
    juce::StringArray removed;
    // Only files directly in the output's folder whose names start with its part prefix are looked
    // at, and links are not followed.
    for (const auto& entry :
         juce::RangedDirectoryIterator (output.getParentDirectory(), false, partPrefixFor (output) + "*",
                                        juce::File::findFiles, juce::File::FollowSymlinks::no))
        if (isPartFileName (entry.getFile().getFileName(), output) && removeIfAbandoned (entry.getFile()))
            removed.add (entry.getFile().getFileName());

    return removed;
}

void PartFile::removeAllUnpublished()
{
    const std::lock_guard<std::mutex> lock (registryLock);
    for (const auto& path : unpublishedParts())
        removeFile (juce::File (path));
    // Clearing the set means a second call removes nothing.
    unpublishedParts().clear();
}

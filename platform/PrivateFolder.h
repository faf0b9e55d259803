// PrivateFolder.h - one user's own files, reached without following links, locked, replaced in one step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::platform {

// Why an operation on a private folder failed, the same on every system; the caller words it.
enum class FileFailure : std::uint8_t {
    None,
    Missing,        // the folder or the file does not exist
    Link,           // a symbolic link or a junction at the name, never followed
    NotRegular,     // a folder, a pipe or a device at the name
    TooLarge,       // larger than the reader accepts
    Busy,           // another process held the lock for the whole wait
    ForeignFolder,  // the folder belongs to another user
    OpenFolder,     // others may create and remove files in the folder
    ForeignLock,    // the lock file belongs to another user, who could hold up every change
    BadLock,        // something at the lock file's name that is not a regular file of this user
    ForeignFile,    // the file belongs to another user, and only its owner may replace it
    NoSpace,        // the disk is full
    NoQuota,        // the user's disk quota is used up
    NoPermission,   // the system refused access
    ReadOnlyDisk,   // the folder is on a read-only disk
    DiskError,      // the disk failed
    FileTooBig,     // the file would be larger than the system allows
    Other,
};

struct FileError {
    FileFailure failure = FileFailure::None;
    int code = 0;                // the system's own number: errno, or GetLastError() on Windows
    std::string systemText;      // the system's own words for it: UTF-8 on Windows, the locale's encoding elsewhere
    std::filesystem::path path;  // the folder or file it concerns, when not the one asked about
};

// The failure an errno value stands for (Other when it is none of the named ones).
FileFailure FailureOfErrno(int errorNumber);

// This process, as the system numbers it.
std::int64_t CurrentProcessId();

// The name a temporary copy of fileName made by process pid starts with ("velmora.sav.tmp-<pid>-");
// six random letters and digits follow it.
std::filesystem::path TempPrefix(const std::filesystem::path& fileName, std::int64_t pid);

// A folder opened once, so that reading, locking, writing and renaming all act on the same folder
// even when the path that led to it changes meanwhile (on Windows the open folder cannot be renamed
// or removed). Names given to the members are plain file names inside the folder.
//
// Files are opened without following a link or junction at their name, and only regular files are
// read. New files are readable and writable by their owner alone: mode 0600 on Linux, on Windows a
// protected access list that names only the current user (nothing inherited from the folder).
// A file is replaced by a complete new one under a temporary name, moved over the old name in one
// step: a link at that name is replaced, never written through.
//
// The lock is a kernel lock that ends with the process holding it, however the process ends, and
// that only the owner can take: on Linux the folder itself when no one else may open it, else a
// lock file beside the file that only its owner may open; on Windows a byte-range lock on such a
// lock file.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Creates folder and every folder above it that is missing, each private to this user from the
    // moment it exists. Folders that exist already are left as they are.
    static bool Create(const std::filesystem::path& folder, FileError* error);

    // Opens folder (Missing when it does not exist). A folder that another user owns (the
    // administrator aside), or in which others may replace this user's files, is refused.
    bool Open(const std::filesystem::path& folder, FileError* error);
    bool IsOpen() const;

    // Takes the lock that orders changes to fileName, waiting up to waitMs (0 or more) while another
    // process holds it; pause(ms), when given, passes each moment of waiting (so a caller on a UI
    // thread can let events run), else the thread sleeps. Held until this object is destroyed.
    bool Lock(const std::filesystem::path& fileName, int waitMs, const std::function<void(int)>& pause,
              FileError* error);

    // The whole file, at most maxSize bytes (TooLarge beyond). A missing file reads as empty with
    // *exists false. *readOnly (when given) tells a file that this user may not write.
    bool Read(const std::filesystem::path& fileName, std::int64_t maxSize, std::string& bytes, bool* exists,
              bool* readOnly, FileError* error);

    // Whether fileName belongs to another user in a folder where only a file's owner may replace it.
    bool IsOthersFileThatOnlyTheyMayReplace(const std::filesystem::path& fileName) const;

    // Replaces fileName with a new private file that holds bytes, whoever made the file it replaces.
    // Call it under the lock.
    bool Replace(const std::filesystem::path& fileName, std::string_view bytes, FileError* error);

    // Removes the temporary copies of fileName that replacements killed midway left behind: names
    // made by TempPrefix, regular files of this user, whose process is gone or which are older than
    // maxAgeSeconds. Call it under the lock. Answers how many were removed.
    int RemoveLeftovers(const std::filesystem::path& fileName, int maxAgeSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

namespace detail {

// Whether entry names a temporary copy of fileName (its prefix, a process number and six more
// characters); *pid tells the process that made it.
template <typename Text>
bool IsTempName(const Text& entry, const Text& fileName, std::int64_t* pid) {
    using Char = typename Text::value_type;
    const Text head = fileName + Text{Char('.'), Char('t'), Char('m'), Char('p'), Char('-')};
    if (entry.size() <= head.size() || entry.compare(0, head.size(), head) != 0) return false;
    const Text rest = entry.substr(head.size());
    const auto dash = rest.find(Char('-'));
    if (dash == Text::npos || dash == 0 || rest.size() - dash - 1 != 6 || dash > 18) return false;
    std::int64_t n = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < Char('0') || rest[i] > Char('9')) return false;
        n = n * 10 + (rest[i] - Char('0'));
    }
    *pid = n;
    return n > 0;
}

}  // namespace detail

}  // namespace velmora::platform

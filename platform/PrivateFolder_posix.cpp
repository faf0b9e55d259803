// PrivateFolder_posix.cpp - a private folder on Linux: O_NOFOLLOW opens, flock or record locks, rename.
#include "PrivateFolder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

constexpr int LockPollMs = 10;
constexpr mode_t PrivateFolderMode = 0700;
constexpr mode_t PrivateFileMode = 0600;

bool Fail(FileError* error, FileFailure failure, int code = 0, std::filesystem::path path = {}) {
    if (error) {
        error->failure = failure;
        error->code = code;
        error->systemText = code != 0 ? std::strerror(code) : std::string();
        error->path = std::move(path);
    }
    return false;
}

bool FailErrno(FileError* error, int code, std::filesystem::path path = {}) {
    return Fail(error, FailureOfErrno(code), code, std::move(path));
}

// One try at the lock: 0 when taken, EWOULDBLOCK while another process holds it, else the error.
int TryFlock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
    }
}

int TryRecordLock(int fd) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_SETLK, &range) == 0) return 0;
        if (errno != EINTR) return (errno == EAGAIN || errno == EACCES) ? EWOULDBLOCK : errno;
    }
}

// Whether anyone but the owner may open the folder: when no one can, its own lock is private.
bool IsPrivateFolder(const struct stat& folder) { return folder.st_uid == ::geteuid() && (folder.st_mode & 077) == 0; }

// Opens (creating it when missing) the lock file: only a regular file of this user, never through
// a link, and one that others could open is made private. Answers the descriptor, or -1.
int OpenPrivateLockFile(int dirFd, const std::string& lockName, FileError* error) {
    const int fd = ::openat(dirFd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                            PrivateFileMode);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        if ((st.st_mode & 077) != 0) ::fchmod(fd, PrivateFileMode);
        return fd;
    }
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if ((fd >= 0 && S_ISREG(st.st_mode) && st.st_uid != ::geteuid()) || (fd < 0 && e == EACCES))
        Fail(error, FileFailure::ForeignLock, 0, lockName);
    else Fail(error, FileFailure::BadLock, 0, lockName);
    return -1;
}

bool ProcessIsGone(std::int64_t pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

struct PrivateFolder::Impl {
    int dirFd = -1;
    int lockFd = -1;  // the lock file, where the folder itself is not locked

    ~Impl() {
        if (lockFd >= 0) ::close(lockFd);
        if (dirFd >= 0) ::close(dirFd);  // also ends the folder's lock
    }
};

std::int64_t CurrentProcessId() { return ::getpid(); }

PrivateFolder::PrivateFolder() : d(std::make_unique<Impl>()) {}
PrivateFolder::~PrivateFolder() = default;

bool PrivateFolder::Create(const std::filesystem::path& folder, FileError* error) {
    // Each missing folder from the top down, private from the moment it exists.
    std::filesystem::path at;
    for (const auto& part : folder) {
        at /= part;
        if (part == "/" || part.empty()) continue;
        if (::mkdir(at.c_str(), PrivateFolderMode) != 0 && errno != EEXIST) return FailErrno(error, errno, at);
    }
    return true;
}

bool PrivateFolder::Open(const std::filesystem::path& folder, FileError* error) {
    d->dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->dirFd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) return Fail(error, FileFailure::Missing, e);
        return FailErrno(error, e);
    }
    struct stat st {};
    if (::fstat(d->dirFd, &st) != 0) return FailErrno(error, errno);
    // Refused: a folder of another user (the administrator aside), or one where others may create
    // and remove files without the sticky bit, which keeps each user's files to their owner (the
    // group counts as others unless it is this user's own).
    FileFailure problem = FileFailure::None;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        problem = FileFailure::ForeignFolder;
    } else {
        const bool othersWrite =
            (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid());
        if (othersWrite && (st.st_mode & S_ISVTX) == 0) problem = FileFailure::OpenFolder;
    }
    if (problem != FileFailure::None) {
        ::close(d->dirFd);
        d->dirFd = -1;
        return Fail(error, problem);
    }
    return true;
}

bool PrivateFolder::IsOpen() const { return d->dirFd >= 0; }

bool PrivateFolder::Lock(const std::filesystem::path& fileName, int waitMs, const std::function<void(int)>& pause,
                         FileError* error) {
    struct stat folder {};
    if (::fstat(d->dirFd, &folder) != 0) return FailErrno(error, errno);
    int fd = d->dirFd;
    int (*tryLock)(int) = TryFlock;
    // In a folder others may open, a lock file only this user can open; also where the file
    // system cannot lock a folder (some network file systems), locked by record there.
    auto useLockFile = [&](int (*how)(int)) {
        d->lockFd = OpenPrivateLockFile(d->dirFd, fileName.native() + ".lock", error);
        if (d->lockFd < 0) return false;
        fd = d->lockFd;
        tryLock = how;
        return true;
    };
    if (!IsPrivateFolder(folder) && !useLockFile(TryFlock)) return false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int e = tryLock(fd);
        if (e == 0) return true;
        if (e != EWOULDBLOCK && tryLock == TryFlock) {
            if (d->lockFd >= 0) {
                tryLock = TryRecordLock;
            } else if (!useLockFile(TryRecordLock)) {
                return false;
            }
            continue;
        }
        if (e != EWOULDBLOCK) return Fail(error, FileFailure::Other, e);
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(waitMs))
            return Fail(error, FileFailure::Busy);
        if (pause) pause(LockPollMs);
        else std::this_thread::sleep_for(std::chrono::milliseconds(LockPollMs));
    }
}

int PrivateFolder::RemoveLeftovers(const std::filesystem::path& fileName, int maxAgeSeconds) {
    const int listFd = ::dup(d->dirFd);
    if (listFd < 0) return 0;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return 0;
    }
    ::rewinddir(dir);
    const time_t now = std::time(nullptr);
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::int64_t pid = 0;
        if (!detail::IsTempName(std::string(entry->d_name), fileName.native(), &pid)) continue;
        struct stat st {};
        if (::fstatat(d->dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const bool old = now - st.st_mtime > maxAgeSeconds;
        if ((old || ProcessIsGone(pid)) && ::unlinkat(d->dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool PrivateFolder::Read(const std::filesystem::path& fileName, std::int64_t maxSize, std::string& bytes, bool* exists,
                         bool* readOnly, FileError* error) {
    bytes.clear();
    if (exists) *exists = false;
    if (readOnly) *readOnly = false;
    if (d->dirFd < 0) return true;  // the folder is missing, and so is the file

    // O_NONBLOCK: opening a pipe that no one writes to returns at once, and the check below
    // refuses it.
    const int fd = ::openat(d->dirFd, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) return true;
        if (e == ELOOP || e == EMLINK) return Fail(error, FileFailure::Link, e);
        if (e == ENXIO || e == ENODEV) return Fail(error, FileFailure::NotRegular, e);
        return FailErrno(error, e);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (exists) *exists = true;

    struct stat st {};
    if (::fstat(fd, &st) != 0) return FailErrno(error, errno);
    if (!S_ISREG(st.st_mode)) return Fail(error, FileFailure::NotRegular);
    if (st.st_size > maxSize) return Fail(error, FileFailure::TooLarge);

    // The file may grow while it is read: never more than the limit is taken in.
    bytes.resize(std::size_t(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (std::int64_t(bytes.size()) > maxSize) {
                bytes.clear();
                return Fail(error, FileFailure::TooLarge);
            }
            bytes.resize(std::size_t(std::min<std::int64_t>(std::int64_t(bytes.size()) * 2, maxSize + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            bytes.clear();
            return FailErrno(error, e);
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    bytes.resize(got);

    if (readOnly) {
        // A file without write permission stays as it is, even for a user (such as an
        // administrator) who could replace it.
        *readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                    (::faccessat(d->dirFd, fileName.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES);
    }
    return true;
}

bool PrivateFolder::IsOthersFileThatOnlyTheyMayReplace(const std::filesystem::path& fileName) const {
    // In a folder with the sticky bit only the owner of a file (or of the folder, or the
    // administrator) may replace it.
    struct stat folder {
    }, file{};
    return d->dirFd >= 0 && ::geteuid() != 0 && ::fstat(d->dirFd, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           ::fstatat(d->dirFd, fileName.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && file.st_uid != ::geteuid() &&
           folder.st_uid != ::geteuid();
}

bool PrivateFolder::Replace(const std::filesystem::path& fileName, std::string_view bytes, FileError* error) {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    const std::string prefix = TempPrefix(fileName, CurrentProcessId()).native();
    std::string tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempName = prefix;
        for (int i = 0; i < 6; ++i) tempName += Letters[std::uniform_int_distribution<int>(0, 61)(random)];
        // O_EXCL with O_CREAT never opens something that is already there, link or not.
        fd = ::openat(d->dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      PrivateFileMode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return FailErrno(error, errno);

    auto failed = [&](int e) {
        if (fd >= 0) ::close(fd);
        ::unlinkat(d->dirFd, tempName.c_str(), 0);
        return FailErrno(error, e);
    };

    // Private whatever the umask says; the mode of the file being replaced is not taken over.
    ::fchmod(fd, PrivateFileMode);

    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        if (n == 0) return failed(EIO);
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0 && errno != EINVAL) return failed(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR) return failed(errno);
    // The rename replaces whatever has the name, a symbolic link included, instead of following it.
    if (::renameat(d->dirFd, tempName.c_str(), d->dirFd, fileName.c_str()) != 0) {
        const int e = errno;
        ::unlinkat(d->dirFd, tempName.c_str(), 0);
        if ((e == EPERM || e == EACCES) && IsOthersFileThatOnlyTheyMayReplace(fileName))
            return Fail(error, FileFailure::ForeignFile, e);
        return FailErrno(error, e);
    }
    ::fsync(d->dirFd);
    return true;
}

}  // namespace velmora::platform

// PrivateFolder_win32.cpp - a private folder on Windows: owner-only access lists, LockFileEx, MoveFileExW.
#include "PrivateFolder.h"

#include <chrono>
#include <random>
#include <thread>
#include <vector>

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <aclapi.h>

namespace velmora::platform {

namespace {

// The quota error of NTFS, which older headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;

constexpr int LockPollMs = 10;
// How long a replace waits for a program that briefly holds the old file without sharing
// its deletion (a virus scanner, an indexer).
constexpr int ReplaceRetryMs = 1000;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string SystemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return Utf8(text);
}

FileFailure FailureOfCode(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return FileFailure::Missing;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FileFailure::NoSpace;
    case DiskQuotaExceeded: return FileFailure::NoQuota;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return FileFailure::NoPermission;
    case ERROR_WRITE_PROTECT: return FileFailure::ReadOnlyDisk;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return FileFailure::DiskError;
    case ERROR_FILE_TOO_LARGE: return FileFailure::FileTooBig;
    default: return FileFailure::Other;
    }
}

bool Fail(FileError* error, FileFailure failure, DWORD code = 0, std::filesystem::path path = {}) {
    if (error) {
        error->failure = failure;
        error->code = int(code);
        error->systemText = code != 0 ? SystemText(code) : std::string();
        error->path = std::move(path);
    }
    return false;
}

bool FailCode(FileError* error, DWORD code, std::filesystem::path path = {}) {
    return Fail(error, FailureOfCode(code), code, std::move(path));
}

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    void Close() {
        if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    bool Valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

// The user this process runs as.
const std::vector<BYTE>& UserSid() {
    static const std::vector<BYTE> sid = [] {
        std::vector<BYTE> result;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return result;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
            const DWORD length = GetLengthSid(user);
            result.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + length);
        }
        CloseHandle(token);
        return result;
    }();
    return sid;
}

bool IsUser(PSID sid) {
    const auto& user = UserSid();
    return sid && !user.empty() && EqualSid(sid, PSID(const_cast<BYTE*>(user.data())));
}

// The owners besides the user whose folders are trusted: the administrators and the system, as
// root is on Linux.
bool IsAdministration(PSID sid) {
    return sid && (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid));
}

// Groups that take in other users of the machine.
bool IsBroadGroup(PSID sid) {
    for (WELL_KNOWN_SID_TYPE type : {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid, WinInteractiveSid,
                                     WinBuiltinGuestsSid, WinAnonymousSid, WinNetworkSid})
        if (IsWellKnownSid(sid, type)) return true;
    return false;
}

// A security descriptor whose access list is protected (nothing inherited from the folder) and
// grants everything to this user alone; for folders the grant passes on to what they hold.
class OwnerOnly {
public:
    explicit OwnerOnly(bool forFolder) {
        const auto& user = UserSid();
        if (user.empty()) return;
        const DWORD aclSize = DWORD(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + user.size());
        m_acl.resize(aclSize);
        PACL acl = Acl();
        const DWORD inherit = forFolder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0;
        if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
            !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, PSID(const_cast<BYTE*>(user.data()))) ||
            !InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            return;
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
        m_ready = true;
    }
    // Null when this user could not be named: the creation then fails rather than making a file
    // that others may read.
    SECURITY_ATTRIBUTES* Attributes() { return m_ready ? &m_attributes : nullptr; }
    PACL Acl() { return reinterpret_cast<PACL>(m_acl.data()); }
    bool Ready() const { return m_ready; }

private:
    std::vector<BYTE> m_acl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_ready = false;
};

bool AttributesOf(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) { return GetFileInformationByHandle(file, info) != 0; }

PSID OwnerOf(HANDLE object, PSECURITY_DESCRIPTOR* descriptor) {
    PSID owner = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        descriptor) != ERROR_SUCCESS)
        return nullptr;
    return owner;
}

bool ProcessIsGone(std::int64_t pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

}  // namespace

struct PrivateFolder::Impl {
    std::filesystem::path folder;
    Handle folderHandle;  // opened without sharing deletion: the folder cannot be renamed meanwhile
    Handle lockFile;
};

std::int64_t CurrentProcessId() { return GetCurrentProcessId(); }

PrivateFolder::PrivateFolder() : d(std::make_unique<Impl>()) {}
PrivateFolder::~PrivateFolder() = default;

bool PrivateFolder::Create(const std::filesystem::path& folder, FileError* error) {
    OwnerOnly security(true);
    if (!security.Ready()) return Fail(error, FileFailure::Other, GetLastError(), folder);
    // Each missing folder from the top down, private from the moment it exists.
    std::filesystem::path at = folder.root_path();
    for (const auto& part : folder.relative_path()) {
        if (part.empty()) continue;
        at /= part;
        if (!CreateDirectoryW(at.c_str(), security.Attributes())) {
            const DWORD e = GetLastError();
            if (e != ERROR_ALREADY_EXISTS && e != ERROR_ACCESS_DENIED) return FailCode(error, e, at);
            // A level that exists but cannot be entered fails below, where the next one is made.
            if (e == ERROR_ACCESS_DENIED && GetFileAttributesW(at.c_str()) == INVALID_FILE_ATTRIBUTES)
                return FailCode(error, e, at);
        }
    }
    return true;
}

bool PrivateFolder::Open(const std::filesystem::path& folder, FileError* error) {
    d->folder = folder;
    HANDLE h = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_DIRECTORY)
            return Fail(error, FileFailure::Missing, e);
        return FailCode(error, e);
    }
    Handle opened(h);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!AttributesOf(h, &info)) return FailCode(error, GetLastError());
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(error, FileFailure::Missing, ERROR_DIRECTORY);

    // Refused: a folder of another user (the administrators aside), or one whose access list lets
    // others remove files in it or change the list itself.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return FailCode(error, GetLastError());
    FileFailure problem = FileFailure::None;
    if (!IsUser(owner) && !IsAdministration(owner)) {
        problem = FileFailure::ForeignFolder;
    } else if (!dacl) {
        problem = FileFailure::OpenFolder;  // no access list at all: everyone may do everything
    } else {
        constexpr ACCESS_MASK takeOver = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
        for (DWORD i = 0; i < dacl->AceCount && problem == FileFailure::None; ++i) {
            void* ace = nullptr;
            if (!GetAce(dacl, i, &ace)) continue;
            const auto* header = static_cast<ACE_HEADER*>(ace);
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
            const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            if ((allowed->Mask & takeOver) && IsBroadGroup(PSID(const_cast<DWORD*>(&allowed->SidStart))))
                problem = FileFailure::OpenFolder;
        }
    }
    LocalFree(descriptor);
    if (problem != FileFailure::None) return Fail(error, problem);
    d->folderHandle.h = opened.h;
    opened.h = INVALID_HANDLE_VALUE;
    return true;
}

bool PrivateFolder::IsOpen() const { return d->folderHandle.Valid(); }

bool PrivateFolder::Lock(const std::filesystem::path& fileName, int waitMs, const std::function<void(int)>& pause,
                         FileError* error) {
    std::filesystem::path lockName = fileName;
    lockName += ".lock";
    const std::filesystem::path lockPath = d->folder / lockName;
    OwnerOnly security(false);
    if (!security.Ready()) return Fail(error, FileFailure::Other, GetLastError());
    HANDLE h = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, security.Attributes(), OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return Fail(error, e == ERROR_ACCESS_DENIED ? FileFailure::ForeignLock : FileFailure::BadLock, e, lockName);
    }
    d->lockFile.h = h;
    // Only a regular file of this user, never a link, a folder or a device; one that others
    // could open is made private.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!AttributesOf(h, &info) || GetFileType(h) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        d->lockFile.Close();
        return Fail(error, FileFailure::BadLock, 0, lockName);
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool mine = IsUser(OwnerOf(h, &descriptor));
    LocalFree(descriptor);
    if (!mine) {
        d->lockFile.Close();
        return Fail(error, FileFailure::ForeignLock, 0, lockName);
    }
    SetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                    nullptr, security.Acl(), nullptr);

    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        OVERLAPPED range{};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) return true;
        const DWORD e = GetLastError();
        if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING) {
            d->lockFile.Close();
            return Fail(error, FileFailure::Other, e);
        }
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(waitMs)) {
            d->lockFile.Close();
            return Fail(error, FileFailure::Busy);
        }
        if (pause) pause(LockPollMs);
        else std::this_thread::sleep_for(std::chrono::milliseconds(LockPollMs));
    }
}

int PrivateFolder::RemoveLeftovers(const std::filesystem::path& fileName, int maxAgeSeconds) {
    if (!IsOpen()) return 0;
    std::filesystem::path pattern = d->folder / fileName;
    pattern += L".tmp-*";
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    const ULONGLONG now = ticks(nowTime);
    int removed = 0;
    do {
        std::int64_t pid = 0;
        if (!detail::IsTempName(std::wstring(entry.cFileName), fileName.native(), &pid)) continue;
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::filesystem::path path = d->folder / entry.cFileName;
        Handle file(CreateFileW(path.c_str(), READ_CONTROL | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file.Valid()) continue;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const bool mine = IsUser(OwnerOf(file.h, &descriptor));
        LocalFree(descriptor);
        if (!mine) continue;
        const bool old = now > ticks(entry.ftLastWriteTime) &&
                         now - ticks(entry.ftLastWriteTime) > ULONGLONG(maxAgeSeconds) * 10'000'000ULL;
        if (!old && !ProcessIsGone(pid)) continue;
        // Removed through the handle that was checked, not by a name that could have changed.
        FILE_DISPOSITION_INFO dispose{TRUE};
        if (SetFileInformationByHandle(file.h, FileDispositionInfo, &dispose, sizeof dispose)) ++removed;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return removed;
}

bool PrivateFolder::Read(const std::filesystem::path& fileName, std::int64_t maxSize, std::string& bytes, bool* exists,
                         bool* readOnly, FileError* error) {
    bytes.clear();
    if (exists) *exists = false;
    if (readOnly) *readOnly = false;
    if (!IsOpen()) return true;  // the folder is missing, and so is the file

    // The link or junction itself is opened, never what it leads to; a folder opens too, so that
    // it is named as such below.
    const std::filesystem::path path = d->folder / fileName;
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid()) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return true;
        return FailCode(error, e);
    }
    if (exists) *exists = true;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!AttributesOf(file.h, &info)) return FailCode(error, GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Fail(error, FileFailure::Link);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file.h) != FILE_TYPE_DISK)
        return Fail(error, FileFailure::NotRegular);
    const std::int64_t size = (std::int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxSize) return Fail(error, FileFailure::TooLarge);

    // The file may grow while it is read: never more than the limit is taken in.
    bytes.resize(std::size_t(size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (std::int64_t(bytes.size()) > maxSize) {
                bytes.clear();
                return Fail(error, FileFailure::TooLarge);
            }
            bytes.resize(std::size_t(std::min<std::int64_t>(std::int64_t(bytes.size()) * 2, maxSize + 1)));
        }
        DWORD n = 0;
        if (!ReadFile(file.h, bytes.data() + got, DWORD(bytes.size() - got), &n, nullptr)) {
            const DWORD e = GetLastError();
            bytes.clear();
            return FailCode(error, e);
        }
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    if (readOnly) *readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

bool PrivateFolder::IsOthersFileThatOnlyTheyMayReplace(const std::filesystem::path&) const {
    // The owner of a folder may remove any file in it: the replace goes through, or names its error.
    return false;
}

bool PrivateFolder::Replace(const std::filesystem::path& fileName, std::string_view bytes, FileError* error) {
    static constexpr wchar_t Letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    OwnerOnly security(false);
    if (!security.Ready()) return Fail(error, FileFailure::Other, GetLastError());
    const std::wstring prefix = (d->folder / TempPrefix(fileName, CurrentProcessId())).native();
    std::wstring tempPath;
    Handle file;
    DWORD e = 0;
    for (int attempt = 0; attempt < 16 && !file.Valid(); ++attempt) {
        tempPath = prefix;
        for (int i = 0; i < 6; ++i) tempPath += Letters[std::uniform_int_distribution<int>(0, 61)(random)];
        // CREATE_NEW never opens something that is already there, link or not; the new file gets an
        // access list of its own, not the folder's.
        file.h = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        e = file.Valid() ? 0 : GetLastError();
        if (!file.Valid() && e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) break;
    }
    if (!file.Valid()) return FailCode(error, e);

    auto failed = [&](DWORD code) {
        file.Close();
        DeleteFileW(tempPath.c_str());
        return FailCode(error, code);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(file.h, bytes.data() + done, chunk, &n, nullptr)) return failed(GetLastError());
        if (n == 0) return failed(ERROR_WRITE_FAULT);
        done += n;
    }
    if (!FlushFileBuffers(file.h)) return failed(GetLastError());
    file.Close();

    // The move replaces whatever has the name, a link included, instead of following it, and is
    // on the disk when it returns. (ReplaceFileW would carry the old file's access list over.)
    const std::filesystem::path target = d->folder / fileName;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (MoveFileExW(tempPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        e = GetLastError();
        const bool held = e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
        if (!held || std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ReplaceRetryMs)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(LockPollMs));
    }
    DeleteFileW(tempPath.c_str());
    return FailCode(error, e);
}

}  // namespace velmora::platform

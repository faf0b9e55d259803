// PrivateFolderTest.cpp - a private folder: owner-only files, a lock that makes a second writer wait, no links.
#include "PrivateFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#ifdef _WIN32
// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <aclapi.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;
using velmora::platform::FileError;
using velmora::platform::FileFailure;
using velmora::platform::PrivateFolder;

namespace {

// A fresh folder under the system's temporary folder, removed with what it holds.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        std::random_device random;
        path = fs::temp_directory_path() / ("velmora-private-" + std::to_string(random()) + std::to_string(random()));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteContents(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Whether only the owner may reach path: mode 0600 or 0700 on Linux; on Windows an access list
// that grants nothing to anyone but the current user (and the system and the administrators,
// which wine adds of its own).
::testing::AssertionResult OwnerOnly(const fs::path& path) {
#ifdef _WIN32
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return ::testing::AssertionFailure() << "no access list for " << path;
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    alignas(8) char user[256];
    DWORD size = sizeof user;
    GetTokenInformation(token, TokenUser, user, size, &size);
    CloseHandle(token);
    bool userGranted = false;
    int others = 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const PSID sid = PSID(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart);
        if (EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user)->User.Sid)) userGranted = true;
        else if (!IsWellKnownSid(sid, WinLocalSystemSid) && !IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) ++others;
    }
    const bool everyone = dacl == nullptr;
    LocalFree(descriptor);
    if (userGranted && others == 0 && !everyone) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": granted to " << others << " others"
                                         << (everyone ? " (no list: everyone)" : "");
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ::testing::AssertionFailure() << "no " << path;
    if ((st.st_mode & 077) == 0 && st.st_uid == ::geteuid()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " has mode " << std::oct << (st.st_mode & 07777);
#endif
}

// Makes a symbolic link at link to target; false where the system or its settings allow none.
bool MakeLink(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
    // Wine's CreateSymbolicLinkW answers success without making anything: only a name that shows
    // as a reparse point afterwards is a link.
    CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    std::error_code failed;
    fs::create_symlink(target, link, failed);
    return !failed && fs::is_symlink(fs::symlink_status(link));
#endif
}

}  // namespace

// Missing folders are made, each private; a file written there is private whatever the
// process's defaults, is read back whole, and a second write replaces it leaving nothing beside.
TEST(PrivateFolderTest, CreatesWritesAndReplacesPrivately) {
    ScratchFolder scratch;
    const fs::path folder = scratch.path / "Orbelin" / "Velmora";
    FileError error;
    {
        PrivateFolder missing;
        EXPECT_FALSE(missing.Open(folder, &error));
        EXPECT_EQ(error.failure, FileFailure::Missing);
    }
    ASSERT_TRUE(PrivateFolder::Create(folder, &error)) << error.systemText;
    EXPECT_TRUE(OwnerOnly(scratch.path / "Orbelin"));
    EXPECT_TRUE(OwnerOnly(folder));

    PrivateFolder at;
    ASSERT_TRUE(at.Open(folder, &error)) << error.systemText;
    std::string bytes = "left over";
    bool exists = true, readOnly = true;
    ASSERT_TRUE(at.Read("velmora.sav", 1024, bytes, &exists, &readOnly, &error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(exists);

    ASSERT_TRUE(at.Lock("velmora.sav", 0, {}, &error)) << error.systemText;
    const std::string first("[Jogo]\r\nNome=Um\r\n\0binário", 26);
    ASSERT_TRUE(at.Replace("velmora.sav", first, &error)) << error.systemText;
    EXPECT_TRUE(OwnerOnly(folder / "velmora.sav"));
    ASSERT_TRUE(at.Read("velmora.sav", 1024, bytes, &exists, &readOnly, &error)) << error.systemText;
    EXPECT_EQ(bytes, first);
    EXPECT_TRUE(exists);
    EXPECT_FALSE(readOnly);

    ASSERT_TRUE(at.Replace("velmora.sav", "[Jogo]\r\nNome=Dois\r\n", &error)) << error.systemText;
    EXPECT_EQ(Contents(folder / "velmora.sav"), "[Jogo]\r\nNome=Dois\r\n");
    EXPECT_TRUE(OwnerOnly(folder / "velmora.sav"));

    // Beside the file only its lock file, if the lock needs one.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "velmora.sav" || name == "velmora.sav.lock") << name;
    }

    EXPECT_FALSE(at.Read("velmora.sav", 10, bytes, nullptr, nullptr, &error));
    EXPECT_EQ(error.failure, FileFailure::TooLarge);
    EXPECT_TRUE(bytes.empty());
}

// While one writer holds the lock, a second one waits the time it was given and then gives up;
// once the first is done, the second takes it at once.
TEST(PrivateFolderTest, SecondLockWaitsThenFails) {
    ScratchFolder scratch;
    FileError error;
    ASSERT_TRUE(PrivateFolder::Create(scratch.path, &error)) << error.systemText;
    auto holder = std::make_unique<PrivateFolder>();
    ASSERT_TRUE(holder->Open(scratch.path, &error));
    ASSERT_TRUE(holder->Lock("velmora.sav", 0, {}, &error)) << error.systemText;

    PrivateFolder second;
    ASSERT_TRUE(second.Open(scratch.path, &error));
    int pauses = 0, waited = 0;
    const auto pause = [&](int ms) {
        ++pauses;
        waited += ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    EXPECT_FALSE(second.Lock("velmora.sav", 150, pause, &error));
    EXPECT_EQ(error.failure, FileFailure::Busy);
    EXPECT_GT(pauses, 1);
    EXPECT_GT(waited, 0);

    holder.reset();
    PrivateFolder third;
    ASSERT_TRUE(third.Open(scratch.path, &error));
    pauses = 0;
    EXPECT_TRUE(third.Lock("velmora.sav", 5000, pause, &error)) << error.systemText;
    EXPECT_EQ(pauses, 0);
}

// A link at the file's name is neither read through nor written through: reading refuses it, and
// a replace puts a file in the link's place, leaving what it pointed at as it was.
TEST(PrivateFolderTest, LinkAtTheNameIsRefusedAndReplaced) {
    ScratchFolder scratch;
    FileError error;
    ASSERT_TRUE(PrivateFolder::Create(scratch.path, &error)) << error.systemText;
    const fs::path elsewhere = scratch.path / "alheio.txt";
    WriteContents(elsewhere, "não é seu");
    if (!MakeLink(elsewhere, scratch.path / "velmora.sav"))
        GTEST_SKIP() << "no symbolic link can be made here (wine makes none, and shows a Unix link as a plain file)";

    {
        PrivateFolder at;
        ASSERT_TRUE(at.Open(scratch.path, &error));
        std::string bytes;
        EXPECT_FALSE(at.Read("velmora.sav", 1024, bytes, nullptr, nullptr, &error));
        EXPECT_EQ(error.failure, FileFailure::Link);
        EXPECT_TRUE(bytes.empty());

        ASSERT_TRUE(at.Lock("velmora.sav", 0, {}, &error)) << error.systemText;
        ASSERT_TRUE(at.Replace("velmora.sav", "novo", &error)) << error.systemText;
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(scratch.path / "velmora.sav")));
        EXPECT_EQ(Contents(scratch.path / "velmora.sav"), "novo");
        EXPECT_EQ(Contents(elsewhere), "não é seu");
    }

    // Nor is a link at the lock file's name taken for the lock (Linux locks a folder that only
    // its owner may open itself, and uses a lock file only in one that others may open).
    fs::permissions(scratch.path,
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    ASSERT_TRUE(MakeLink(elsewhere, scratch.path / "velmora.sav.lock"));
    PrivateFolder other;
    ASSERT_TRUE(other.Open(scratch.path, &error));
    EXPECT_FALSE(other.Lock("velmora.sav", 0, {}, &error));
    EXPECT_EQ(error.failure, FileFailure::BadLock);
    EXPECT_EQ(Contents(elsewhere), "não é seu");
}

// Temporary copies that a replace killed midway left behind go once their process is gone; a
// copy of a running process, another name and a folder with the pattern's name stay.
TEST(PrivateFolderTest, LeftoversOfEndedWritersAreRemoved) {
    ScratchFolder scratch;
    FileError error;
    ASSERT_TRUE(PrivateFolder::Create(scratch.path, &error)) << error.systemText;
    const fs::path name = "velmora.sav";
    const auto temp = [&](std::int64_t pid, const char* rest) {
        fs::path p = velmora::platform::TempPrefix(name, pid);
        p += rest;
        return scratch.path / p;
    };
    const std::int64_t gone = 2'000'000'000;  // above any process number the system hands out
    const fs::path dead = temp(gone, "aB3dE9");
    const fs::path running = temp(velmora::platform::CurrentProcessId(), "Zz0123");
    const fs::path notOurs = temp(gone, "abc");  // not six characters: not a name a replace makes
    const fs::path folderNamedLikeOne = temp(gone, "Folder");
    WriteContents(dead, "meio");
    WriteContents(running, "em curso");
    WriteContents(notOurs, "outro");
    fs::create_directory(folderNamedLikeOne);

    PrivateFolder at;
    ASSERT_TRUE(at.Open(scratch.path, &error));
    ASSERT_TRUE(at.Lock(name, 0, {}, &error)) << error.systemText;
    EXPECT_EQ(at.RemoveLeftovers(name, 120), 1);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_TRUE(fs::is_directory(folderNamedLikeOne));
}

namespace {

// Lets every user of the machine create and remove files in folder (keepOwnFiles: only their own,
// as the sticky bit does on Linux; Windows has no such middle ground and is not asked for it).
// False where the system does not keep such a grant.
bool OpenToEveryone(const fs::path& folder, bool keepOwnFiles) {
#ifdef _WIN32
    if (keepOwnFiles) return false;
    alignas(8) BYTE world[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof world;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, world, &size)) return false;
    EXPLICIT_ACCESSW grant{};
    grant.grfAccessPermissions = FILE_ALL_ACCESS;
    grant.grfAccessMode = GRANT_ACCESS;
    grant.grfInheritance = NO_INHERITANCE;
    grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    grant.Trustee.ptstrName = reinterpret_cast<LPWSTR>(world);
    PACL acl = nullptr;
    if (SetEntriesInAclW(1, &grant, nullptr, &acl) != ERROR_SUCCESS) return false;
    const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
    return set == ERROR_SUCCESS && !OwnerOnly(folder);
#else
    fs::permissions(folder, fs::perms::all | (keepOwnFiles ? fs::perms::sticky_bit : fs::perms::none));
    return true;
#endif
}

}  // namespace

// A folder where others may remove this user's files is refused before anything is read or
// written there; one where they may remove only their own is not.
TEST(PrivateFolderTest, FolderOthersMayChangeIsRefused) {
    ScratchFolder scratch;
    FileError error;
    ASSERT_TRUE(PrivateFolder::Create(scratch.path, &error)) << error.systemText;
    if (!OpenToEveryone(scratch.path, false)) GTEST_SKIP() << "this system keeps no access list given to a folder";
    PrivateFolder open;
    EXPECT_FALSE(open.Open(scratch.path, &error));
    EXPECT_EQ(error.failure, FileFailure::OpenFolder);
    EXPECT_FALSE(open.IsOpen());

    if (OpenToEveryone(scratch.path, true)) {
        PrivateFolder sticky;
        EXPECT_TRUE(sticky.Open(scratch.path, &error)) << error.systemText;
    }
}

namespace {

constexpr const char* HolderVariable = "VELMORA_TEST_HOLD_LOCK_IN";

#ifdef _WIN32
using Holder = HANDLE;
#else
using Holder = pid_t;
#endif

// Starts a process that takes the lock of folder and then waits to be killed; answers once it
// holds the lock (its marker file exists), or a null holder when it never does.
Holder StartLockHolder(const fs::path& folder) {
    const fs::path marker = folder / "holding";
#ifdef _WIN32
    // This test program again, told by the environment to be the holder.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SetEnvironmentVariableW(L"VELMORA_TEST_HOLD_LOCK_IN", folder.c_str());
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=PrivateFolderTest.LockEndsWithItsProcess";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"VELMORA_TEST_HOLD_LOCK_IN", nullptr);
    if (!started) return nullptr;
    CloseHandle(process.hThread);
    Holder holder = process.hProcess;
#else
    const pid_t holder = fork();
    if (holder == 0) {
        PrivateFolder at;
        FileError error;
        if (at.Open(folder, &error) && at.Lock("velmora.sav", 0, {}, &error)) {
            std::ofstream(marker) << "sim";
            for (;;) pause();
        }
        _exit(1);
    }
#endif
    for (int i = 0; i < 3000 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(marker) ? holder : Holder{};
}

void Kill(Holder holder) {
#ifdef _WIN32
    TerminateProcess(holder, 9);
    WaitForSingleObject(holder, INFINITE);
    CloseHandle(holder);
#else
    ::kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
#endif
}

}  // namespace

// The lock ends with the process that holds it, however that process ends: a writer killed while
// holding it blocks no one after it.
TEST(PrivateFolderTest, LockEndsWithItsProcess) {
#ifdef _WIN32
    if (const char* folder = std::getenv(HolderVariable)) {
        // The holder started below: takes the lock, says so, and waits to be killed.
        PrivateFolder at;
        FileError error;
        if (!at.Open(folder, &error) || !at.Lock("velmora.sav", 0, {}, &error)) std::exit(1);
        std::ofstream(fs::path(folder) / "holding") << "sim";
        Sleep(60'000);
        std::exit(1);
    }
#endif
    ScratchFolder scratch;
    FileError error;
    ASSERT_TRUE(PrivateFolder::Create(scratch.path, &error)) << error.systemText;
    const Holder holder = StartLockHolder(scratch.path);
    ASSERT_TRUE(holder) << "the holding process never took the lock";
    {
        PrivateFolder second;
        ASSERT_TRUE(second.Open(scratch.path, &error));
        EXPECT_FALSE(second.Lock("velmora.sav", 0, {}, &error));
        EXPECT_EQ(error.failure, FileFailure::Busy);
    }
    Kill(holder);
    PrivateFolder after;
    ASSERT_TRUE(after.Open(scratch.path, &error));
    EXPECT_TRUE(after.Lock("velmora.sav", 5000, {}, &error)) << error.systemText;
}

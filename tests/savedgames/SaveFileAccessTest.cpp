// SaveFileAccessTest.cpp - the saved-games file in a folder other users could reach: links,
// pipes, devices and huge files refused, a dead writer's lock and temporary copies harmless,
// a full disk named as such.
#include "SaveFileAccess.h"
#include "SavedGames.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

using namespace velmora;

namespace {

const QString Position = QString("rnbqkbnrpppppppp") + QString(32, ' ') + "PPPPPPPPRNBQKBNR";
const SavedGame Game{"FTFT2" + Position, "Ana", "CPU"};

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray Local(const QString& path) { return QFile::encodeName(path); }

// A process id that no running process has: a child that has ended and been reaped.
pid_t DeadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return stat(Local(path), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A second local user for the tests that need one: made once with useradd when missing. Only
// the administrator can make one and act as it; elsewhere the tests that need it skip.
struct OtherUser {
    uid_t uid;
    gid_t gid;
};

std::optional<OtherUser> SecondUser() {
    if (geteuid() != 0) return std::nullopt;
    const char* const name = "velmora-test-other";
    if (!getpwnam(name) &&
        std::system("useradd --system --no-create-home --shell /usr/sbin/nologin velmora-test-other "
                    ">/dev/null 2>&1") != 0)
        return std::nullopt;
    const passwd* pw = getpwnam(name);
    if (!pw) return std::nullopt;
    return OtherUser{pw->pw_uid, pw->pw_gid};
}

// Runs body in a child process that has become the other user; answers what body wrote to the
// pipe it is given (up to its end), the child being left running when keepRunning is set
// (*child tells its id).
std::string AsOtherUser(const OtherUser& user, const std::function<void(int out)>& body, pid_t* child = nullptr,
                        bool keepRunning = false) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(3);
        body(pipeFds[1]);
        close(pipeFds[1]);
        if (keepRunning)
            for (;;) pause();
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(pipeFds[0]);
    if (child) *child = pid;
    if (!keepRunning) waitpid(pid, nullptr, 0);
    return text;
}

// Another local user can neither read the saved games nor hold the lock that orders changes,
// also in a folder that an older version made open to all (0755): the folder is made 0700, the
// file 0600 whatever the mode of the file it replaces, and the lock is one only the owner can
// open.
TEST(SaveFileAccessTest, AnotherUserCanNeitherReadNorBlockTheSaves) {
    QTemporaryDir base;
    ASSERT_EQ(chmod(Local(base.path()), 0755), 0);  // others may pass through, as in a home folder
    const QString fresh = base.filePath("novo/jogos/velmora.sav");
    QString error;
    ASSERT_TRUE(SavedGamesStore(fresh).Save(0, "Um", Game, &error)) << error.toStdString();
    EXPECT_EQ(ModeOf(base.filePath("novo")), 0700u);
    EXPECT_EQ(ModeOf(base.filePath("novo/jogos")), 0700u);
    EXPECT_EQ(ModeOf(fresh), 0600u);

    const QString open = base.filePath("antigo/velmora.sav");
    ASSERT_TRUE(QDir().mkpath(base.filePath("antigo")));
    ASSERT_EQ(chmod(Local(base.filePath("antigo")), 0755), 0);
    WriteBytes(open, "[save]\r\nGame0=Velho\r\n");
    ASSERT_EQ(chmod(Local(open), 0644), 0);
    SavedGamesStore store(open);
    ASSERT_TRUE(store.Save(1, "Dois", Game, &error)) << error.toStdString();
    EXPECT_EQ(ModeOf(open), 0600u);
    EXPECT_EQ(ModeOf(open + ".lock"), 0600u);

    const std::optional<OtherUser> other = SecondUser();
    if (!other) GTEST_SKIP() << "a second local user needs the administrator";
    // The other user tries everything it could use against the saves, keeps what it got, and
    // reports: F folder locked, L lock file opened, R file read, N new folder opened.
    const QByteArray openFolder = Local(base.filePath("antigo")), lockFile = Local(open + ".lock"),
                     openFile = Local(open), freshFolder = Local(base.filePath("novo/jogos"));
    pid_t holder = 0;
    const std::string got = AsOtherUser(
        *other,
        [&](int out) {
            std::string report;
            const int folderFd = ::open(openFolder.constData(), O_RDONLY | O_DIRECTORY);
            if (folderFd >= 0 && flock(folderFd, LOCK_EX | LOCK_NB) == 0) report += 'F';
            const int lockFd = ::open(lockFile.constData(), O_RDONLY);
            if (lockFd >= 0) report += 'L';
            if (lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) == 0) report += 'l';
            if (::open(openFile.constData(), O_RDONLY) >= 0) report += 'R';
            if (::open(freshFolder.constData(), O_RDONLY | O_DIRECTORY) >= 0) report += 'N';
            report += '.';
            (void)!write(out, report.data(), report.size());
        },
        &holder, true);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(got.find_first_of("LlRN"), std::string::npos) << got;

    store.SetLockWaitMs(200);
    EXPECT_TRUE(store.Save(2, "Tres", Game, &error)) << "other user got " << got << ": " << error.toStdString();
    EXPECT_TRUE(SavedGamesStore(fresh).Save(2, "Tres", Game, &error)) << error.toStdString();
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

// A folder that others control is refused with a sentence that names the cause: another user's
// folder, or one that others may write without the sticky bit. A shared folder with the sticky
// bit is accepted; there a file that another user made cannot be replaced, and the message says so.
TEST(SaveFileAccessTest, FoldersOthersControlAreRefused) {
    const std::optional<OtherUser> other = SecondUser();
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwns;    // the other user owns the folder
        bool otherGroup;   // the folder's group is the other user's
        const char* says;  // empty: accepted
    };
    const Case cases[] = {
        {"open to all", 0777, false, false, "pode ser alterada por outros"},
        {"another group may write", 0770, false, true, "pode ser alterada por outros"},
        {"another user's", 0755, true, false, "pertence a outro usu"},
        {"another user's, open to all", 01777, true, false, "pertence a outro usu"},
        {"shared with the sticky bit", 01777, false, false, ""},
        {"own group may write", 0770, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.otherOwns || c.otherGroup) && !other) continue;
        QTemporaryDir dir;
        const QString path = dir.filePath("velmora.sav");
        ASSERT_EQ(chmod(Local(dir.path()), c.mode), 0);
        if (c.otherOwns || c.otherGroup) {
            ASSERT_EQ(chown(Local(dir.path()), c.otherOwns ? other->uid : uid_t(-1), c.otherGroup ? other->gid : gid_t(-1)),
                      0);
        }
        SavedGamesStore store(path);
        QString error;
        QStringList names;
        const bool saved = store.Save(0, "Um", Game, &error);
        if (!*c.says) {
            EXPECT_TRUE(saved) << error.toStdString();
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(store.SlotNames(names, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }

    if (!other) GTEST_SKIP() << "a second local user needs the administrator";
    // In a shared sticky folder the other user finds this user's file at the name, readable or
    // even writable by all: it may not replace it, and is told why. The rename itself is refused
    // for the same reason, and said so, when the file arrives after the check.
    for (mode_t mode : {0644, 0666}) {
        SCOPED_TRACE(mode);
        QTemporaryDir shared;
        ASSERT_EQ(chmod(Local(shared.path()), 01777), 0);
        const QString path = shared.filePath("velmora.sav");
        const QByteArray mine = "[save]\r\nGame0=Meu\r\n";
        WriteBytes(path, mine);
        ASSERT_EQ(chmod(Local(path), mode), 0);
        const std::string said = AsOtherUser(*other, [&](int out) {
            QString error;
            std::string text = SavedGamesStore(path).Save(0, "Outro", Game, &error) ? "saved" : error.toStdString();
            SaveFolder folder;
            bool exists = false;
            QByteArray bytes;
            if (folder.Open(path, &error) && folder.Lock(0, &error) && folder.Read(bytes, &exists, nullptr, &error) &&
                !folder.Replace("[save]\r\n", &error))
                text += "\n" + error.toStdString();
            (void)!write(out, text.data(), text.size());
        });
        for (std::size_t at = 0, n = 0; n < 2; ++n, ++at) {
            at = said.find("pertence a outro usu", at);
            ASSERT_NE(at, std::string::npos) << said;
        }
        EXPECT_NE(said.find("substitu"), std::string::npos) << said;
        EXPECT_EQ(ReadBytes(path), mine);
        EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                  QStringList({"velmora.sav", "velmora.sav.lock"}));
    }
}

// Whatever another user could put at the file's name: each is refused with a sentence, the save
// writes nothing anywhere, and what was planted stays as it was.
TEST(SaveFileAccessTest, LinksPipesDevicesAndHugeFilesAreRefused) {
    QTemporaryDir dir, victimDir;
    const QString path = dir.filePath("velmora.sav");
    const QString victim = victimDir.filePath("bashrc");
    const QByteArray victimBytes = "alias ls='ls --color'\n";
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* says;
    } cases[] = {
        {"link to another file", [&] { ASSERT_EQ(symlink(Local(victim), Local(path)), 0); }, "link simbólico"},
        {"link to an endless device", [&] { ASSERT_EQ(symlink("/dev/zero", Local(path)), 0); }, "link simbólico"},
        {"dangling link", [&] { ASSERT_EQ(symlink(Local(victim + ".novo"), Local(path)), 0); }, "link simbólico"},
        {"pipe without a writer", [&] { ASSERT_EQ(mkfifo(Local(path), 0666), 0); }, "não é um arquivo comum"},
        {"huge file",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(MaxSavedGamesFileSize + 1));  // sparse: takes no room on disk
         },
         "16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(victim, victimBytes);
        c.plant();
        struct stat before {};
        ASSERT_EQ(lstat(Local(path), &before), 0);

        SavedGamesStore store(path);
        QStringList names;
        QString error;
        EXPECT_FALSE(store.SlotNames(names, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_EQ(names.size(), SlotCount);
        SavedGame game;
        error.clear();
        EXPECT_FALSE(store.Game("Partida", game, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        error.clear();
        EXPECT_FALSE(store.Save(0, "Partida", Game, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();

        struct stat after {};
        ASSERT_EQ(lstat(Local(path), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(ReadBytes(victim), victimBytes);
        EXPECT_FALSE(QFile::exists(victim + ".novo"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{"velmora.sav"});
        ASSERT_EQ(unlink(Local(path)), 0);
    }
}

// A link planted at the name between the read and the write is replaced, not written through.
TEST(SaveFileAccessTest, WriteReplacesALinkInsteadOfFollowingIt) {
    QTemporaryDir dir, victimDir;
    const QString path = dir.filePath("velmora.sav");
    const QString victim = victimDir.filePath("bashrc");
    WriteBytes(victim, "original\n");

    SaveFolder folder;
    QString error;
    ASSERT_TRUE(folder.Open(path, &error)) << error.toStdString();
    ASSERT_TRUE(folder.Lock(0, &error)) << error.toStdString();
    QByteArray bytes;
    bool exists = true;
    ASSERT_TRUE(folder.Read(bytes, &exists, nullptr, &error)) << error.toStdString();
    EXPECT_FALSE(exists);
    ASSERT_EQ(symlink(Local(victim), Local(path)), 0);
    ASSERT_TRUE(folder.Replace("[save]\r\nGame0=Um\r\n", &error)) << error.toStdString();

    EXPECT_EQ(ReadBytes(victim), "original\n");
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ReadBytes(path), "[save]\r\nGame0=Um\r\n");
}

// The lock belongs to the process: while another one holds it a save waits and then says so;
// once that process is killed, the next save goes through at once. Files that older versions or
// other users leave at "velmora.sav.lock" play no part.
TEST(SaveFileAccessTest, LockOfAKilledProcessDoesNotBlock) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velmora.sav");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const QByteArray folder = Local(dir.path());
    const pid_t holder = fork();
    if (holder == 0) {
        // Only system calls here: the lock, a word to the parent, then wait to be killed.
        const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY);
        const char ok = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        for (;;) pause();
    }
    ASSERT_GT(holder, 0);
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y');

    SavedGamesStore store(path);
    store.SetLockWaitMs(50);
    QString error;
    EXPECT_FALSE(store.Save(0, "Um", Game, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("outra cópia"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));

    kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    store.SetLockWaitMs(0);
    EXPECT_TRUE(store.Save(0, "Um", Game, &error)) << error.toStdString();

    for (bool asFolder : {false, true}) {
        SCOPED_TRACE(asFolder ? "folder at the lock name" : "file at the lock name");
        const QString lockPath = path + ".lock";
        QFile::remove(lockPath);
        QDir().rmdir(lockPath);
        if (asFolder) ASSERT_TRUE(QDir().mkdir(lockPath));
        else WriteBytes(lockPath, "12345\nvelmora\nhost\n");
        EXPECT_TRUE(store.Save(1, "Dois", Game, &error)) << error.toStdString();
    }
}

// Temporary copies that a save killed midway left behind go at the next change; anything that
// is not clearly such a copy of ours stays.
TEST(SaveFileAccessTest, LeftoverTemporaryCopiesAreRemoved) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velmora.sav");
    const QString ownPrefix = SaveFolder::TempPrefix("velmora.sav", getpid());
    const struct {
        QString name;
        bool removed;
        bool old = false;  // last written long ago
        bool link = false;
    } cases[] = {
        {SaveFolder::TempPrefix("velmora.sav", DeadPid()) + "aB3xY9", true},
        {ownPrefix + "old123", true, true},
        {ownPrefix + "new123", false},  // a save of a live process may still need it
        {SaveFolder::TempPrefix("velmora.sav", DeadPid()) + "linked", false, true, true},
        {"velmora.sav.bak", false, true},
        {"velmora.sav.tmp-1-abc", false, true},
        {"outro.sav.tmp-1-abcdef", false, true},
    };
    for (const auto& c : cases) {
        const QByteArray file = Local(dir.filePath(c.name));
        if (c.link) {
            ASSERT_EQ(symlink("velmora.sav", file.constData()), 0);
        } else {
            WriteBytes(dir.filePath(c.name), "[save]\r\nGame0=met");
            if (c.old) {
                const timeval longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
                ASSERT_EQ(utimes(file.constData(), longAgo), 0);
            }
        }
    }
    SavedGamesStore store(path);
    QString error;
    ASSERT_TRUE(store.Save(0, "Um", Game, &error)) << error.toStdString();
    for (const auto& c : cases) {
        struct stat st {};
        EXPECT_EQ(lstat(Local(dir.filePath(c.name)), &st) != 0, c.removed) << c.name.toStdString();
    }
}

// The sentence for each error of a failed write says what went wrong; a full disk is never
// taken for a missing permission.
TEST(SaveFileAccessTest, WriteErrorsAreNamed) {
    const QString path = "/pasta/velmora.sav";
    const struct {
        int error;
        const char* says;
    } cases[] = {
        {ENOSPC, "Disco cheio"},
        {EDQUOT, "Cota de disco esgotada"},
        {EACCES, "Sem permissão para gravar na pasta \"/pasta\""},
        {EPERM, "Sem permissão"},
        {EROFS, "somente leitura"},
        {EFBIG, "Não foi possível gravar"},
        {EIO, "Erro do disco"},
        {ENAMETOOLONG, "Não foi possível gravar o arquivo de jogos salvos \"/pasta/velmora.sav\": "},
    };
    for (const auto& c : cases) {
        const QString text = WriteFailureText(c.error, path);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        if (c.error == ENOSPC || c.error == EDQUOT) {
            EXPECT_FALSE(text.contains("Sem permiss")) << text.toStdString();
        }
    }
}

// A real full disk: a small memory file system, filled up. Needs the right to mount one.
TEST(SaveFileAccessTest, FullDiskSaysTheDiskIsFull) {
    QTemporaryDir dir;
    const QByteArray mountPoint = Local(dir.path());
    if (mount("velmora-test", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};

    const QString path = dir.filePath("velmora.sav");
    SavedGamesStore store(path);
    QString error;
    ASSERT_TRUE(store.Save(0, "Antigo", Game, &error)) << error.toStdString();
    const QByteArray before = ReadBytes(path);
    {
        QFile filler(dir.filePath("enchimento"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
    }
    EXPECT_FALSE(store.Save(1, "Novo", Game, &error));
    EXPECT_TRUE(error.startsWith("Disco cheio")) << error.toStdString();
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"enchimento", "velmora.sav"}));
}

}  // namespace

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
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <functional>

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

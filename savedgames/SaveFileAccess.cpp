// SaveFileAccess.cpp - reading, locking and replacing the saved-games file without trusting what
// sits at its name.
#include "SaveFileAccess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <QLockFile>
#include <QSaveFile>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#endif

namespace velmora {

namespace {

constexpr int LockPollMs = 10;

QString Quoted(const QString& path) { return u'"' + QDir::toNativeSeparators(path) + u'"'; }

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

QString SystemText(int errorNumber) { return QString::fromLocal8Bit(std::strerror(errorNumber)); }

QString ReadFailure(const QString& path, const QString& why) {
    return QStringLiteral("Não foi possível ler o arquivo de jogos salvos %1: %2.").arg(Quoted(path), why);
}

QString NotRegularText() {
    return QStringLiteral("ele não é um arquivo comum (é uma pasta, um pipe ou um dispositivo)");
}
QString LinkText() { return QStringLiteral("ele é um link simbólico, que por segurança não é seguido"); }
QString TooBigText() {
    return QStringLiteral("ele tem mais de %1 MiB, tamanho que nenhum arquivo de jogos salvos tem")
        .arg(MaxSavedGamesFileSize / (1024 * 1024));
}
QString BusyText() {
    return QStringLiteral(
        "O arquivo de jogos salvos está sendo usado por outra cópia do programa. "
        "Tente de novo em instantes.");
}

QString ForeignFolderText(const QString& folder) {
    return QStringLiteral(
               "A pasta de jogos salvos %1 pertence a outro usuário, que poderia trocar ou apagar os "
               "seus jogos. Use uma pasta sua (a variável VELMORA_SAVED_GAMES_DIR escolhe a pasta).")
        .arg(Quoted(folder));
}
QString OpenFolderText(const QString& folder) {
    return QStringLiteral(
               "A pasta de jogos salvos %1 pode ser alterada por outros usuários (ela não tem o bit "
               "\"sticky\", que protege os arquivos de cada dono), e eles poderiam trocar ou apagar os "
               "seus jogos. Use uma pasta só sua (a variável VELMORA_SAVED_GAMES_DIR escolhe a pasta).")
        .arg(Quoted(folder));
}
QString ForeignFileText(const QString& path) {
    return QStringLiteral(
               "O arquivo de jogos salvos %1 pertence a outro usuário, e a pasta só deixa o dono de um "
               "arquivo substituí-lo. Use uma pasta só sua (a variável VELMORA_SAVED_GAMES_DIR "
               "escolhe a pasta).")
        .arg(Quoted(path));
}
QString ForeignLockText(const QString& lockPath) {
    return QStringLiteral(
               "O arquivo de trava %1 pertence a outro usuário, que assim poderia impedir as gravações. "
               "Use uma pasta só sua (a variável VELMORA_SAVED_GAMES_DIR escolhe a pasta).")
        .arg(Quoted(lockPath));
}

}  // namespace

QString WriteFailureText(int errorNumber, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    switch (errorNumber) {
#ifdef ENOSPC
    case ENOSPC:
        return QStringLiteral(
                   "Disco cheio: não há espaço para gravar o arquivo de jogos salvos %1. "
                   "Libere espaço no disco e tente de novo.")
            .arg(Quoted(path));
#endif
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral(
                   "Cota de disco esgotada: não há espaço para gravar o arquivo de jogos salvos %1. "
                   "Libere espaço e tente de novo.")
            .arg(Quoted(path));
#endif
    case EACCES:
    case EPERM: return QStringLiteral("Sem permissão para gravar na pasta %1.").arg(Quoted(folder));
#ifdef EROFS
    case EROFS: return QStringLiteral("A pasta %1 está num disco somente leitura.").arg(Quoted(folder));
#endif
    case EIO: return QStringLiteral("Erro do disco ao gravar o arquivo de jogos salvos %1.").arg(Quoted(path));
    case EFBIG:
        return QStringLiteral(
                   "Não foi possível gravar o arquivo de jogos salvos %1: o arquivo ficaria "
                   "maior do que o sistema permite.")
            .arg(Quoted(path));
    default:
        return QStringLiteral("Não foi possível gravar o arquivo de jogos salvos %1: %2.")
            .arg(Quoted(path), SystemText(errorNumber));
    }
}

QString SaveFolder::TempPrefix(const QString& fileName, long long pid) {
    return fileName + QStringLiteral(".tmp-") + QString::number(pid) + u'-';
}

#ifndef _WIN32

struct SaveFolder::Impl {
    QString path;     // the file's path as given, for messages
    QByteArray name;  // the file's name inside the folder
    int dirFd = -1;
    int lockFd = -1;  // the lock file, where the folder itself is not locked

    QString FolderPath() const { return QFileInfo(path).absolutePath(); }

    ~Impl() {
        if (lockFd >= 0) ::close(lockFd);
        if (dirFd >= 0) ::close(dirFd);  // also ends the folder's lock
    }
};

namespace {

constexpr mode_t PrivateFolderMode = 0700;
constexpr mode_t PrivateFileMode = 0600;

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
bool IsPrivateFolder(const struct stat& folder) {
    return folder.st_uid == ::geteuid() && (folder.st_mode & 077) == 0;
}

// Why a folder cannot hold this user's saved games, or empty when it can: it belongs to another
// user (the administrator aside), or others may create and remove files in it without the
// sticky bit (the group counts as others unless it is this user's own).
QString UntrustedFolderProblem(const struct stat& folder, const QString& folderPath) {
    if (folder.st_uid != ::geteuid() && folder.st_uid != 0) return ForeignFolderText(folderPath);
    const bool othersWrite = (folder.st_mode & S_IWOTH) != 0 ||
                             ((folder.st_mode & S_IWGRP) != 0 && folder.st_gid != ::getegid());
    if (othersWrite && (folder.st_mode & S_ISVTX) == 0) return OpenFolderText(folderPath);
    return QString();
}

// Opens (creating it when missing) the lock file beside the saved-games file: only a regular
// file of this user, never through a link, and one that others could open is made private.
// Answers the descriptor, or -1 with *problem set.
int OpenPrivateLockFile(int dirFd, const QByteArray& lockName, const QString& lockPath, QString* problem) {
    const int fd = ::openat(dirFd, lockName.constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, PrivateFileMode);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        if ((st.st_mode & 077) != 0) ::fchmod(fd, PrivateFileMode);
        return fd;
    }
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (fd >= 0 && S_ISREG(st.st_mode) && st.st_uid != ::geteuid()) *problem = ForeignLockText(lockPath);
    else if (fd < 0 && e == EACCES) *problem = ForeignLockText(lockPath);
    else
        *problem = QStringLiteral("O arquivo de jogos salvos não pôde ser travado para gravar: %1 não é um "
                                  "arquivo comum que possa ser aberto. Apague-o e tente de novo.")
                       .arg(Quoted(lockPath));
    return -1;
}

// Whether the file at name belongs to another user in a folder with the sticky bit, where only
// its owner (or the administrator) may replace it.
bool IsForeignFileInStickyFolder(int dirFd, const QByteArray& name) {
    struct stat folder {}, file {};
    return ::geteuid() != 0 && ::fstat(dirFd, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           ::fstatat(dirFd, name.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0 && file.st_uid != ::geteuid() &&
           folder.st_uid != ::geteuid();
}

// The sentence for a rename onto the file's name that failed with errorNumber, naming the
// file's owner when that is the cause.
QString RenameFailureText(int dirFd, const QByteArray& name, int errorNumber, const QString& path) {
    if ((errorNumber == EPERM || errorNumber == EACCES) && IsForeignFileInStickyFolder(dirFd, name))
        return ForeignFileText(path);
    return WriteFailureText(errorNumber, path);
}

bool IsTempOf(const QString& entry, const QString& fileName, long long* pid) {
    const QString head = fileName + QStringLiteral(".tmp-");
    if (!entry.startsWith(head)) return false;
    const QStringView rest = QStringView(entry).mid(head.size());
    const qsizetype dash = rest.indexOf(u'-');
    if (dash <= 0 || rest.size() - dash - 1 != 6) return false;
    bool ok = false;
    *pid = rest.left(dash).toLongLong(&ok);
    return ok && *pid > 0;
}

bool ProcessIsGone(long long pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

SaveFolder::SaveFolder() : d(std::make_unique<Impl>()) {}
SaveFolder::~SaveFolder() = default;

bool SaveFolder::CreateFolder(const QString& filePath, QString* error) {
    const QString folder = QFileInfo(filePath).absolutePath();
    // Each missing folder from the top down, private from the moment it exists.
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    QString at;
    for (const QString& part : parts) {
        at += u'/' + part;
        if (::mkdir(QFile::encodeName(at).constData(), PrivateFolderMode) != 0 && errno != EEXIST)
            return Fail(error, QStringLiteral("A pasta %1 não pôde ser criada: %2.").arg(Quoted(at), SystemText(errno)));
    }
    return true;
}

bool SaveFolder::Open(const QString& filePath, QString* error, bool* missing) {
    if (missing) *missing = false;
    const QFileInfo info(filePath);
    d->path = filePath;
    d->name = QFile::encodeName(info.fileName());
    const QString folder = info.absolutePath();
    d->dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->dirFd < 0) {
        const int e = errno;
        if ((e == ENOENT || e == ENOTDIR) && missing) {
            *missing = true;
            return true;
        }
        return Fail(error, QStringLiteral("A pasta %1 não pôde ser aberta: %2.").arg(Quoted(folder), SystemText(e)));
    }
    struct stat st {};
    if (::fstat(d->dirFd, &st) != 0) return Fail(error, SystemText(errno));
    const QString problem = UntrustedFolderProblem(st, folder);
    if (!problem.isEmpty()) {
        ::close(d->dirFd);
        d->dirFd = -1;
        return Fail(error, problem);
    }
    return true;
}

bool SaveFolder::Lock(int waitMs, QString* error, const std::function<void(int)>& pause) {
    struct stat folder {};
    if (::fstat(d->dirFd, &folder) != 0) return Fail(error, SystemText(errno));
    int fd = d->dirFd;
    int (*tryLock)(int) = TryFlock;
    // In a folder others may open, a lock file only this user can open; also where the file
    // system cannot lock a folder (some network file systems), locked by record there.
    auto useLockFile = [&](int (*how)(int)) {
        const QByteArray lockName = d->name + ".lock";
        const QString lockPath = d->FolderPath() + u'/' + QFile::decodeName(lockName);
        QString problem;
        d->lockFd = OpenPrivateLockFile(d->dirFd, lockName, lockPath, &problem);
        if (d->lockFd < 0) return Fail(error, problem);
        fd = d->lockFd;
        tryLock = how;
        return true;
    };
    if (!IsPrivateFolder(folder) && !useLockFile(TryFlock)) return false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int e = tryLock(fd);
        if (e == 0) return true;
        if (e != EWOULDBLOCK && tryLock == TryFlock) {
            if (d->lockFd >= 0) {
                tryLock = TryRecordLock;
            } else if (!useLockFile(TryRecordLock)) {
                return false;
            }
            continue;
        }
        if (e != EWOULDBLOCK)
            return Fail(
                error,
                QStringLiteral("O arquivo de jogos salvos não pôde ser travado para gravar: %1.").arg(SystemText(e)));
        if (waited.elapsed() >= waitMs) return Fail(error, BusyText());
        if (pause) pause(LockPollMs);
        else QThread::msleep(LockPollMs);
    }
}

int SaveFolder::RemoveLeftovers() {
    const int listFd = ::dup(d->dirFd);
    if (listFd < 0) return 0;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return 0;
    }
    ::rewinddir(dir);
    const QString fileName = QFile::decodeName(d->name);
    const time_t now = std::time(nullptr);
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        long long pid = 0;
        if (!IsTempOf(QFile::decodeName(entry->d_name), fileName, &pid)) continue;
        struct stat st {};
        if (::fstatat(d->dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const bool old = now - st.st_mtime > LeftoverTempSeconds;
        if ((old || ProcessIsGone(pid)) && ::unlinkat(d->dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool SaveFolder::Read(QByteArray& bytes, bool* exists, bool* readOnly, QString* error) {
    bytes.clear();
    if (exists) *exists = false;
    if (readOnly) *readOnly = false;
    if (d->dirFd < 0) return true;  // the folder is missing, and so is the file

    // O_NONBLOCK: opening a pipe that no one writes to returns at once, and the check below
    // refuses it.
    const int fd = ::openat(d->dirFd, d->name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) return true;
        if (e == ELOOP || e == EMLINK) return Fail(error, ReadFailure(d->path, LinkText()));
        if (e == ENXIO || e == ENODEV) return Fail(error, ReadFailure(d->path, NotRegularText()));
        if (e == EACCES) return Fail(error, ReadFailure(d->path, QStringLiteral("sem permissão de leitura")));
        return Fail(error, ReadFailure(d->path, SystemText(e)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (exists) *exists = true;

    struct stat st {};
    if (::fstat(fd, &st) != 0) return Fail(error, ReadFailure(d->path, SystemText(errno)));
    if (!S_ISREG(st.st_mode)) return Fail(error, ReadFailure(d->path, NotRegularText()));
    if (st.st_size > MaxSavedGamesFileSize) return Fail(error, ReadFailure(d->path, TooBigText()));

    // The file may grow while it is read: never more than the limit is taken in.
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > MaxSavedGamesFileSize) {
                bytes.clear();
                return Fail(error, ReadFailure(d->path, TooBigText()));
            }
            bytes.resize(qMin<qsizetype>(bytes.size() * 2, MaxSavedGamesFileSize + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            bytes.clear();
            return Fail(error, ReadFailure(d->path, SystemText(e)));
        }
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);

    if (readOnly) {
        // A file without write permission stays as it is, even for a user (such as an
        // administrator) who could replace it.
        *readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                    (::faccessat(d->dirFd, d->name.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES);
    }
    return true;
}

QString SaveFolder::ReplaceProblem() const {
    return d->dirFd >= 0 && IsForeignFileInStickyFolder(d->dirFd, d->name) ? ForeignFileText(d->path) : QString();
}

bool SaveFolder::Replace(const QByteArray& bytes, QString* error) {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QString prefix = TempPrefix(QFile::decodeName(d->name), ::getpid());
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i) suffix += QChar(Letters[QRandomGenerator::global()->bounded(62)]);
        tempName = QFile::encodeName(prefix + suffix);
        // O_EXCL with O_CREAT never opens something that is already there, link or not.
        fd = ::openat(d->dirFd, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      PrivateFileMode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return Fail(error, WriteFailureText(errno, d->path));

    auto failed = [&](int e) {
        if (fd >= 0) ::close(fd);
        ::unlinkat(d->dirFd, tempName.constData(), 0);
        return Fail(error, WriteFailureText(e, d->path));
    };

    // Private whatever the umask says; the mode of the file being replaced is not taken over.
    ::fchmod(fd, PrivateFileMode);

    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        if (n == 0) return failed(EIO);
        done += n;
    }
    if (::fsync(fd) != 0 && errno != EINVAL) return failed(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR) return failed(errno);
    // The rename replaces whatever has the name, a symbolic link included, instead of following it.
    if (::renameat(d->dirFd, tempName.constData(), d->dirFd, d->name.constData()) != 0) {
        const int e = errno;
        ::unlinkat(d->dirFd, tempName.constData(), 0);
        return Fail(error, RenameFailureText(d->dirFd, d->name, e, d->path));
    }
    ::fsync(d->dirFd);
    return true;
}

#else  // _WIN32: Qt's own lock file and atomic save; the per-user folder is the default there.

struct SaveFolder::Impl {
    QString path;
    std::unique_ptr<QLockFile> lock;
};

SaveFolder::SaveFolder() : d(std::make_unique<Impl>()) {}
SaveFolder::~SaveFolder() = default;

bool SaveFolder::Open(const QString& filePath, QString* error, bool* missing) {
    Q_UNUSED(error);
    d->path = filePath;
    if (missing) *missing = !QFileInfo(QFileInfo(filePath).absolutePath()).isDir();
    return true;
}

bool SaveFolder::CreateFolder(const QString& filePath, QString* error) {
    const QString folder = QFileInfo(filePath).absolutePath();
    if (QDir().mkpath(folder)) return true;
    return Fail(error, QStringLiteral("A pasta %1 não pôde ser criada.").arg(Quoted(folder)));
}

bool SaveFolder::Lock(int waitMs, QString* error, const std::function<void(int)>& pause) {
    d->lock = std::make_unique<QLockFile>(d->path + QStringLiteral(".lock"));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (d->lock->tryLock(0)) return true;
        if (d->lock->error() != QLockFile::LockFailedError || waited.elapsed() >= waitMs) break;
        if (pause) pause(LockPollMs);
        else QThread::msleep(LockPollMs);
    }
    if (d->lock->error() == QLockFile::NoError) return true;
    if (d->lock->error() == QLockFile::LockFailedError) return Fail(error, BusyText());
    return Fail(error, WriteFailureText(EACCES, d->path));
}

int SaveFolder::RemoveLeftovers() { return 0; }

QString SaveFolder::ReplaceProblem() const { return QString(); }

bool SaveFolder::Read(QByteArray& bytes, bool* exists, bool* readOnly, QString* error) {
    bytes.clear();
    const QFileInfo info(d->path);
    if (exists) *exists = info.exists() || info.isSymLink();
    if (readOnly) *readOnly = info.exists() && !info.isWritable();
    if (info.isSymLink() || info.isJunction()) return Fail(error, ReadFailure(d->path, LinkText()));
    if (!info.exists()) return true;
    if (!info.isFile()) return Fail(error, ReadFailure(d->path, NotRegularText()));
    if (info.size() > MaxSavedGamesFileSize) return Fail(error, ReadFailure(d->path, TooBigText()));
    QFile file(d->path);
    if (!file.open(QIODevice::ReadOnly)) return Fail(error, ReadFailure(d->path, file.errorString()));
    bytes = file.read(MaxSavedGamesFileSize + 1);
    if (file.error() != QFileDevice::NoError) return Fail(error, ReadFailure(d->path, file.errorString()));
    if (bytes.size() > MaxSavedGamesFileSize) return Fail(error, ReadFailure(d->path, TooBigText()));
    return true;
}

bool SaveFolder::Replace(const QByteArray& bytes, QString* error) {
    QSaveFile out(d->path);
    if (!out.open(QIODevice::WriteOnly)) return Fail(error, WriteFailureText(EACCES, d->path));
    if (out.write(bytes) != bytes.size() || !out.flush() || !out.commit()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return Fail(
            error,
            QStringLiteral("Não foi possível gravar o arquivo de jogos salvos %1: %2.").arg(Quoted(d->path), why));
    }
    return true;
}

#endif

}  // namespace velmora

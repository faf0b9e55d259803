// SaveFileAccess.h - careful file access for the saved-games file: no symbolic links followed, only
// regular files of sane size read, changes under a kernel lock, replacement in one step.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace velmora {

// The largest saved-games file that is read. Twenty slots take a few kilobytes.
inline constexpr qint64 MaxSavedGamesFileSize = 16 * 1024 * 1024;

// How long a temporary copy left beside the file by a save that never finished is kept before
// the next change removes it, when its process cannot be shown to be gone.
inline constexpr int LeftoverTempSeconds = 120;

// The folder of a saved-games file, opened once so that reading, locking, writing and renaming
// all act on the same folder even when its path changes meanwhile.
//
// Reads never follow a symbolic link at the file's name and accept only a regular file below
// MaxSavedGamesFileSize; a pipe or a device is refused at once, without waiting for a writer.
// Writes go to a new temporary file created beside the file, which then replaces the file's
// name in one step: a link or any other file at that name is replaced, never written through.
//
// The lock that orders changes is a kernel lock that only the file's owner can take: on the
// folder itself when no one else may open the folder (mode 0700), else on a lock file beside
// the saved-games file that only its owner may open (mode 0600; on Windows always that lock
// file, with an access list that names its owner alone). Another user can therefore neither
// hold it nor plant something that blocks it, and it ends with the process that holds it,
// however the process ends.
//
// A folder that another user owns, or that others may change without the sticky bit (which
// keeps each user's files to their owner; on Windows, whose access list lets everyone remove
// files in it), is refused: anyone could swap the file there.
//
// Failures come back as a Portuguese sentence in *error.
class SaveFolder {
public:
    SaveFolder();
    ~SaveFolder();
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    // Creates the folder of filePath and any folder above it that is missing, each readable by
    // its owner alone.
    static bool CreateFolder(const QString& filePath, QString* error);

    // Opens the folder of filePath. *missing (when given) tells a folder that does not exist,
    // which is no error for a reader: the file is missing too.
    bool Open(const QString& filePath, QString* error, bool* missing = nullptr);

    // Takes the lock for changing the file, waiting up to waitMs for another writer; pause(ms)
    // (when given) passes each moment of waiting, so a caller on the UI thread can let events
    // run meanwhile.
    bool Lock(int waitMs, QString* error, const std::function<void(int)>& pause = {});

    // Removes the temporary copies that saves killed midway left beside the file: files named as
    // this class names them, owned by this user, whose process is gone or which are older than
    // LeftoverTempSeconds. Call it under the lock. Answers how many were removed.
    int RemoveLeftovers();

    // The whole file; a missing file is an empty one (*exists false). *readOnly (when given)
    // tells a file that has no write permission for anyone or none for this user.
    bool Read(QByteArray& bytes, bool* exists, bool* readOnly, QString* error);

    // Why this user cannot replace the file, or empty: in a folder with the sticky bit only the
    // owner of a file may replace it, so a file another user made there stays theirs.
    QString ReplaceProblem() const;

    // Replaces the file with a new one that holds bytes and that only its owner may read and
    // write (0600), whoever made the file it replaces. Call it under the lock.
    bool Replace(const QByteArray& bytes, QString* error);

    // The temporary name a save of this process would use, without the random part
    // ("velmora.sav.tmp-<pid>-"); tests use it to fake a leftover.
    static QString TempPrefix(const QString& fileName, long long pid);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The sentence for a failed write of the saved-games file at path, from the system's error
// number: a full disk says the disk is full, a missing permission says so, and so on.
QString WriteFailureText(int errorNumber, const QString& path);

}  // namespace velmora

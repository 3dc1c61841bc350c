#pragma once
/// \file
/// Files that must never be left half-written: the bytes go to a temporary name beside the
/// target, are synced to the disk, and only then renamed over the target (the directory synced
/// too). A failure at any point removes the temporary and leaves the target as it was, so a
/// medium that runs out of room never loses the copy that was there before.

#include <QByteArray>
#include <QString>

#include <functional>

namespace lumetra {

/// SHA-256 of a file's content, 64 lower-case hex digits; empty when the file cannot be read
/// (`error` then says why).
QString fileSha256(const QString& path, QString* error = nullptr);

/// The result of copyFileSafely.
struct SafeCopy
{
    bool ok = false;
    qint64 bytes = 0; ///< bytes copied
    QString sha256;   ///< of the source as read, equal to the target's after the copy
    QString error;    ///< Portuguese, names the file; empty when ok
};

/// How the rename into place is made durable.
enum class DirectorySync {
    Now,    ///< the target's directory is synced after the rename
    Caller, ///< the caller syncs the directories once after many copies (syncDirectory)
};

/// Copies `source` to `target` through a synced temporary, then reads the target back and
/// compares its SHA-256 with the source's. `progress` gets the bytes copied so far.
SafeCopy copyFileSafely(const QString& source, const QString& target,
                        const std::function<void(qint64 bytesDone)>& progress = {},
                        DirectorySync directorySync = DirectorySync::Now);

/// Writes `bytes` as the whole content of `target` the same way. False (with `error`) on failure.
bool writeFileSafely(const QString& target, const QByteArray& bytes, QString* error = nullptr);

/// Creates `dir` and its missing parents as owner-only folders (0700; the umask can only take
/// more away). Folders that exist keep their mode. False when one cannot be created.
bool makeOwnerOnlyPath(const QString& dir);

/// fsync of a directory, so that a rename inside it is on the disk. False when it cannot be opened.
bool syncDirectory(const QString& dir);

/// Renames `from` to `to` (replacing it) and syncs the directory of `to` (unless told not to).
bool renameSynced(const QString& from, const QString& to, QString* error = nullptr,
                  DirectorySync directorySync = DirectorySync::Now);

} // namespace lumetra

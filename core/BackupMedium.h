#pragma once
/// \file
/// The layout of a backup medium (written down for module vendors in sdk/lumetra_backup_medium.h,
/// whose names these are): the backup module copies the exam and report files; the host alone
/// writes the database copy, the state file, the label and the manifest, and checks the medium.
///
///     Exames/<patient>/<exam>a.txt, d.txt, m.txt
///     Laudos/<patient>/<report>l.txt
///     Banco de Dados/DATABASE.GDB       (DATABASE.FBK, a gbak backup, when a server holds it)
///     BackUp.ini                        the workstation's backup state at the last backup
///     zip.dat                           the disc label, e.g. "VK130001", no line end
///     SHA256SUMS                        "<sha256>  <path>" per line, as sha256sum -c reads it
///
/// Codes are decimal without leading zeros. Every file is written through copyFileSafely.

#include "lumetra_backup_medium.h"

#include <QMap>
#include <QString>

namespace lumetra::medium {

inline const QString kExamsDir = QStringLiteral(LUMETRA_MEDIUM_EXAMS_DIR);
inline const QString kReportsDir = QStringLiteral(LUMETRA_MEDIUM_REPORTS_DIR);
inline const QString kDatabaseDir = QStringLiteral(LUMETRA_MEDIUM_DATABASE_DIR);
inline const QString kDatabaseFile = QStringLiteral(LUMETRA_MEDIUM_DATABASE_FILE);
inline const QString kServerDatabaseFile = QStringLiteral(LUMETRA_MEDIUM_SERVER_DATABASE_FILE);
inline const QString kStateFile = QStringLiteral(LUMETRA_MEDIUM_STATE_FILE);
inline const QString kLabelFile = QStringLiteral(LUMETRA_MEDIUM_LABEL_FILE);
inline const QString kManifestFile = QStringLiteral(LUMETRA_MEDIUM_MANIFEST_FILE);

/// "VK13" + the disc number as four digits, clamped to 0..9999 (7 gives "VK130007").
QString discLabel(int discNumber);
/// Whether the text is a disc label as discLabel writes it.
bool isDiscLabel(const QString& text);

/// "<patient>/<exam>" + one of "a.txt", "d.txt", "m.txt": an exam file name relative to the
/// exams directory. Nothing else (no "..", no other directory, no leading zeros) passes.
bool isExamFileName(const QString& relative);
/// "<patient>/<report>l.txt", relative to the reports directory.
bool isReportFileName(const QString& relative);
/// The item an exam file belongs to: "<patient>/<exam>" (the name without its letter and ".txt").
QString examItemOf(const QString& examFileName);

/// Whether root/relative is a regular file reached through real directories only (no link at
/// any step, no "..").
bool isPlainFileUnder(const QString& root, const QString& relative);

/// The SHA-256 list at a medium's root.
class Manifest
{
public:
    /// Reads root/SHA256SUMS; a missing file is an empty manifest. False (with `error`) when it
    /// exists but cannot be read or has a malformed line.
    bool load(const QString& root, QString* error = nullptr);
    /// Writes it safely (temporary, sync, rename).
    bool save(const QString& root, QString* error = nullptr) const;

    /// The sum recorded for a path relative to the root; empty when none.
    QString sha256(const QString& relative) const { return m_sums.value(relative); }
    void set(const QString& relative, const QString& sha256) { m_sums.insert(relative, sha256); }
    bool contains(const QString& relative) const { return m_sums.contains(relative); }
    const QMap<QString, QString>& entries() const { return m_sums; }

    enum class Check { Ok, NotListed, Missing, NotRegular, Differs };
    /// Hashes root/relative and compares it with the recorded sum; a link (anywhere on the
    /// path) or anything but a regular file is NotRegular and never read.
    Check verify(const QString& root, const QString& relative) const;
    /// Every listed file present, a regular file, and matching, and no exam or report file
    /// (named by the layout) under Exames/ or Laudos/ that the list does not name: empty, else the Portuguese
    /// message naming the first file that is not so.
    QString verifyAll(const QString& root) const;

private:
    QMap<QString, QString> m_sums;
};

} // namespace lumetra::medium

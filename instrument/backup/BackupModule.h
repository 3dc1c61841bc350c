#pragma once
/// \file
/// The reference backup module: copies exam and report files to a medium that is a mounted
/// directory (a USB disk, a network share), restores them, and reports the medium's state.
///
/// Its settings file lies beside the module, "Backup.ini":
///
///     [BACKUP]
///     MIDIA=/media/lumetra-backup     the medium's root directory (absolute)
///     ESTADO=/.../Dados/BackUp.ini     the workstation's backup state file
///
/// LUMETRA_BACKUP_MIDIA and LUMETRA_BACKUP_ESTADO in the environment win over the file (tests,
/// lumetra-cli backup --to). Everything else comes through the entry points' arguments.

#include <QString>
#include <QStringList>

#include <functional>

namespace lumetra::backupmodule {

struct Config
{
    QString medium;    ///< cleaned absolute path, or empty when none is configured
    QString stateFile; ///< empty when none is configured
};

/// The configuration as it stands now (read at every call: the medium may change between calls).
Config currentConfig();

/// Why the medium cannot be written (Portuguese), empty when it can.
QString mediumProblem(const QString& medium, bool forWriting);

/// The summary lines for the backup window (the sixth carries the last backup date from
/// character 26, always a readable date).
QStringList summary(const Config& config);

/// Progress of one call: the file being copied, bytes done of the total. Returns false to cancel.
using Progress = std::function<bool(const QString& file, qint64 done, qint64 total)>;

struct CopyOutcome
{
    int result = -1;          ///< the entry point's result: 0, or -1 when nothing may be marked
    QStringList examLabels;   ///< one per exam item, in list order
    QStringList reportLabels; ///< one per report
    /// Per item, in list order: "p/ed.txt=<sha256>;p/em.txt=<sha256>" of its files as they lie
    /// on the medium (the program writes them into the manifest).
    QStringList examDigests, reportDigests;
    QString error;
};

/// CriarBackup: examLines holds three names per exam ("p/ea.txt", "p/ed.txt", "p/em.txt"; one or
/// more per item, consecutive), reportLines one "p/rl.txt" per report. A name outside the
/// layout, a medium that cannot be written or lacks room, or a copy that fails gives -1. Only
/// the files under Exames/ and Laudos/ are written: the manifest, the label and the state file
/// are the program's (lumetra_backup_medium.h); the label is read from the medium.
CopyOutcome createBackup(const Config& config, const QStringList& examLines, const QStringList& reportLines,
                         const QString& examsDir, const QString& reportsDir, const Progress& progress);

struct RestoreOutcome
{
    int result = -1; ///< -1 failure (nothing restored); else the number of files left alone
    int restored = 0;
    QStringList problems; ///< conflicts, refused names, damaged files (also in the log)
};

/// RestaurarBackup: the program has checked the medium against its manifest before the call;
/// each file of the medium's Exames/ and Laudos/ (regular, named by the layout) is copied where
/// no local file of that name exists. A local file with other content is kept and the conflict
/// logged.
RestoreOutcome restoreBackup(const Config& config, const QString& examsDir, const QString& reportsDir,
                             const Progress& progress);

} // namespace lumetra::backupmodule

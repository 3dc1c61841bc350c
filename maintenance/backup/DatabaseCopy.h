#pragma once
/// \file
/// The database's side of a backup and a restore: copying the configured database to the
/// medium (detached while its file is copied, or taken with gbak when a server holds it), and
/// putting a restored database in place of the live one without ever losing the live one.

#include "ConnectionSettings.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace lumetra {

class TDMPrincipal;

using CopyProgress = std::function<void(qint64 done, qint64 total)>;

/// Detaches the data module, copies the database file safely to target, and connects again
/// (on every path) when it was connected.
SafeCopy copyEmbeddedDatabase(TDMPrincipal& dm, const QString& databaseFile, const QString& target,
                              const CopyProgress& progress);

/// gbak of the server database the data module is connected to, into a local temporary, then
/// copied safely to target. The password reaches gbak through its environment, never its
/// command line.
SafeCopy backupServerDatabase(TDMPrincipal& dm, const QString& target, const CopyProgress& progress);

/// Whether the database file opens with the connection settings' user and passwords and reads
/// as a clinical database (its EXAMES table answers).
bool testAttach(const QString& databaseFile, const ConnectionSettings& settings, QString* error);

/// What a restore would take away: the patients, exams and reports of the live database whose
/// codes the restored one does not have (made after that backup).
struct RestoreLoss
{
    int patients = 0;
    int exams = 0;
    int reports = 0;
};
/// Compares the codes of the live database (through the connected data module) with the
/// codes of `restoredFile`; false (with `error`, the engine's text for the log) when either
/// cannot be read.
bool restoreLoss(TDMPrincipal& dm, const QString& restoredFile, RestoreLoss& loss, QString* error);

/// The highest code in the file names of a data directory: exams (…/<code>a.txt) or reports
/// (…/<code>l.txt), and the highest patient directory. 0 when there are none.
struct FileCodes
{
    int patient = 0;
    int exam = 0;
    int report = 0;
};
FileCodes highestFileCodes(const QString& examsDir, const QString& reportsDir);

struct DatabaseSwap
{
    bool ok = false;
    QString safetyCopy; ///< the live database's new name
};

/// Replaces the live database by the staged one: the live file is renamed to
/// live + ".antes-da-restauracao-<yyyyMMdd-HHmmss>", the staged one takes its name, and the data
/// module connects to it. When that connection fails the live database is put back and
/// connected again. Afterwards every generator is at least as high as it was before and as
/// the highest code among the files, so no new exam or report takes a code whose files exist.
DatabaseSwap swapInRestoredDatabase(TDMPrincipal& dm, const QString& live, const QString& staged,
                                    const QString& examsDir, const QString& reportsDir, const QDateTime& now,
                                    QString* detail);

} // namespace lumetra

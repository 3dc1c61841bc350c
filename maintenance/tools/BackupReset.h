#pragma once
/// \file
/// "Zerar Backup": every exam and report loses its backup mark and the backup state file starts
/// over (disc 1, counters 0, BackupZerado + 1). The database and the file change together or
/// not at all: the marks are cleared in one unit of work, the file is written before the commit,
/// and a failure of either puts the other back.

#include <QString>

namespace lumetra {

class TDMPrincipal;

struct BackupResetOutcome
{
    enum class Result {
        Done,
        DatabaseFailed, ///< a procedure or the commit failed; nothing changed
        FileFailed,     ///< the state file could not be written; nothing changed
    };
    Result result = Result::Done;
    int resetCount = 0; ///< BackupZerado after the reset
};

/// BackupZerado of the state file (0 when missing).
int backupResetCount(const QString& stateFile);

/// Runs ZeraBackupExames and ZeraBackupLaudos in one unit of work, writes the state file's reset
/// (TBBackupState::reset) and commits. Asks nothing; the window confirms first.
BackupResetOutcome resetBackupMarks(TDMPrincipal& dm, const QString& rootDir);

} // namespace lumetra

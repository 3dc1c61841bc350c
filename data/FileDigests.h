#pragma once
/// \file
/// The digests of an exam's three files and of a report's file, recorded in its row when it is
/// saved (EXAMES.RESUMOARQUIVOS, LAUDOS.RESUMOARQUIVO) and checked every time the files are
/// loaded again: a file changed since its save is named before anything is shown from it.
///
///     const FileCheck c = checkExamFiles(dm, code, prefix);
///     if (c.changed() && !userAgrees(c.message)) return;   // the caller asks or says so
///     else if (!c.message.isEmpty()) note(c.message);       // saved before digests, once
///
/// The file formats do not change; rows saved before digests existed (NULL) load as before and
/// say so once per exam and session.

#include <QString>
#include <QStringList>

namespace lumetra {

class TDMPrincipal;

/// "d.txt=<sha256>;m.txt=<sha256>;a.txt=<sha256>" of prefix + "d.txt", "m.txt", "a.txt"; a file
/// that cannot be read gives an empty digest after its "=".
QString examFilesDigest(const QString& prefix);

/// Records the digests in the exam's (report's) row, in the caller's transaction (no commit):
/// the save's insert and its digest are one unit.
void recordExamDigest(TDMPrincipal& dm, int examCode, const QString& digest);
void recordReportDigest(TDMPrincipal& dm, int reportCode, const QString& sha256);

struct FileCheck
{
    enum class State {
        Ok,          ///< every file as it was saved
        NotRecorded, ///< saved before digests: cannot be checked
        Changed,     ///< a file differs from its save (or is gone)
    };
    State state = State::Ok;
    QStringList files; ///< the changed files (full paths), when Changed
    /// What to tell the user (Portuguese, names the files); empty for Ok and for an exam whose
    /// NotRecorded was already said in this session.
    QString message;
    bool changed() const { return state == State::Changed; }
};

/// Compares the exam's files (prefix as for TBMapOperation::CarregaExame) with its recorded
/// digests. A database that cannot answer counts as NotRecorded (logged).
FileCheck checkExamFiles(TDMPrincipal& dm, int examCode, const QString& prefix);
/// The same for a report file.
FileCheck checkReportFile(TDMPrincipal& dm, int reportCode, const QString& path);

} // namespace lumetra

#pragma once
/// \file
/// Saves that a crash, a kill or a power cut interrupted. An exam or report save writes its
/// files into a staging folder inside the exams (or reports) directory, commits its rows and
/// only then moves the files into place:
///
///     <EXAMES>/.gravando-<estação>-<pid>-XXXXXX/<patient>/<exam>d.txt, m.txt, a.txt
///     <LAUDOS>/.gravando-<estação>-<pid>-XXXXXX/<patient>/<report>l.txt
///
/// recoverInterruptedSaves() finishes or undoes each staging folder of this workstation whose
/// process has ended: a file whose row was committed is moved into place, every other file is
/// removed, and the folder goes. Folders of another workstation (a clinic's shared folder) and
/// of a process still running are never touched. Run at start-up, before a backup and by every
/// lumetra-cli command that opens the database.

#include <QString>
#include <QStringList>

namespace lumetra {

class TDMPrincipal;

/// This workstation's name as staging folders carry it: the host name with every character
/// other than a letter, digit, "_" or "." replaced by "_" (so "-" separates the fields).
QString stagingWorkstation();

/// The QTemporaryDir template of a new staging folder under `root`, naming this workstation
/// and process: root + "/.gravando-<estação>-<pid>-XXXXXX".
QString stagingTemplate(const QString& root);

struct RecoveryOutcome
{
    QStringList finished; ///< items whose files were moved into place ("exame 12 do paciente 3")
    QStringList removed;  ///< items whose rows were never committed: their staged files removed
    QStringList problems; ///< what could not be done (that folder is then kept)

    bool nothingFound() const { return finished.isEmpty() && removed.isEmpty() && problems.isEmpty(); }
    /// One Portuguese text for the user: what was finished, undone and left; empty when
    /// nothing was found.
    QString message() const;
};

/// Finishes or undoes the interrupted saves of this workstation (see the file comment), and
/// removes the copy an interrupted restore left beside the open database. Each file handled goes
/// to the log too. Database errors leave the folder as it is, in `problems`.
RecoveryOutcome recoverInterruptedSaves(TDMPrincipal& dm, const QString& examsDir, const QString& reportsDir);

} // namespace lumetra

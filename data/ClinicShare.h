#pragma once
/// \file
/// One clinic, one shared folder. With a database server, every workstation keeps its exams
/// (EXAMES), reports (LAUDOS) and the clinic's backup state in the clinic's shared folder (a
/// network mount, Conexao.ini PASTACLINICA); calibration, settings and log stay on each
/// workstation. The folder carries a marker file with the identity of its database (table
/// BANCO), written once, so that a workstation never files exams into another clinic's folder
/// or into the empty mount point of a share that is not mounted.

#include <QString>

#include <stdexcept>

namespace lumetra {

class TDMPrincipal;

/// The marker file's name in the shared folder.
inline const QString kShareMarkerName = QStringLiteral("LUMETRA-BANCO.txt");

enum class ShareFault {
    None,
    Missing,      ///< the folder is absent or empty: the share is not mounted
    WrongShare,   ///< a folder without this database's marker (another clinic's, or a copy)
    OutsideShare, ///< EXAMES or LAUDOS point outside the shared folder
    NoIdentity,   ///< the database has no identity yet (made before it had one)
};

struct ShareCheck
{
    ShareFault fault = ShareFault::None;
    QString text; ///< one message: what is wrong and what to do
    bool ok() const { return fault == ShareFault::None; }
};

/// Checks the shared folder of the connection settings against the database dm is attached
/// to, and that the exams and reports directories lie inside it. Fault None when this is no
/// clinic workstation (no server or no shared folder set).
ShareCheck checkClinicShare(TDMPrincipal& dm, const QString& examsDir, const QString& reportsDir);

/// Writes the marker of identity into folder (created when missing). Refuses, with the reason
/// in *error, a folder whose marker names another database; an equal marker is left as it is.
bool writeShareMarker(const QString& folder, const QString& identity, QString* error);

/// The start-up step: true when the check passes; otherwise the database is disconnected and
/// ClinicShareError carries the one message that stops the start-up.
bool requireClinicShare(TDMPrincipal& dm, const QString& examsDir, const QString& reportsDir);

/// Empty when the exam's d, m and a files are all at prefix; else one message naming the first
/// missing file, where it was looked for and the workstation that saved the exam (its
/// EXAMES.ESTACAO, "estação desconhecida" for a row saved without it), and in a clinic a word
/// about the shared folder.
QString missingExamFileText(TDMPrincipal& dm, int examCode, const QString& prefix);

class ClinicShareError : public std::runtime_error
{
public:
    explicit ClinicShareError(const ShareCheck& check);
    const ShareCheck& check() const { return m_check; }

private:
    ShareCheck m_check;
};

} // namespace lumetra

#pragma once
/// \file
/// The diagnostics archive a support technician asks for ("Ajuda → Exportar diagnóstico",
/// lumetra-cli diagnostics): one .tar.gz of a folder "diagnostico/" with
///
///     LEIAME.txt            when, which program (version, revision, schema) and workstation
///     registros/            the support log and its rotated predecessor
///     configuracoes/        the settings file, the connection file and the modules' settings,
///                           every password removed
///     modulos.txt           every module file the settings name or the map folder holds, with
///                           its stamped version (read from the file, never loaded)
///     base-de-dados.txt     the database's status: schema version and steps, identity, counts,
///                           generators, size (looked at only, never upgraded)
///     ultimo-backup.txt     the last backup's date and the backup state file
///
/// The archive is written by the system's tar into a temporary file beside the target and then
/// renamed, so a failure leaves any earlier archive of that name as it was. No password of the
/// connection file reaches it, whatever file it would appear in.

#include <QString>
#include <QStringList>

namespace lumetra {

struct DiagnosticsResult
{
    bool ok = false;
    QString path;      ///< the archive written
    QStringList parts; ///< its entries, as listed above
    QString error;     ///< Portuguese, when !ok
};

/// Builds the archive of the workstation whose settings file is `iniFile` into `outFile`.
DiagnosticsResult writeDiagnosticsArchive(const QString& iniFile, const QString& outFile);

/// "diagnostico-<workstation>-<yyyyMMdd-HHmmss>.tar.gz": the name offered to the user.
QString defaultDiagnosticsFileName();

} // namespace lumetra

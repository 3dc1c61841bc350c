#pragma once
/// \file
/// The database connection settings: a file of their own ("Conexao.ini") beside the settings
/// file, readable only by its owner, never logged, shown or copied anywhere else.
///
///     [CONEXAO]
///     SENHA1=pwlk83        first password tried
///     SENHA2=bluefin77     second password, tried when the first is refused
///     USUARIO=SYSDBA       user name
///     SERVIDOR=            empty: the local database file; else "host:/path" or
///                          "host/port:/path" of a Firebird server, used instead of it
///     PAPEL=               the database role the login takes on (a clinic workstation:
///                          LUMETRA_CLINICA, whose rights are the clinic's tables only)
///     PASTACLINICA=        with a server: the clinic's shared folder (a network mount) that
///                          holds every workstation's exams, reports and backup state
///     USUARIOBACKUP=       with a server, on the workstations that back the clinic up: a login
///     SENHABACKUP=         with the database's own administrator role (RDB$ADMIN in that
///                          database only, which the server's copy tool requires); never
///                          the server's administrator
///     ESTACAO=             this workstation's name as stored with its exams and reports
///                          (empty: the machine's host name)
///
/// The shared folder sits here beside SERVIDOR rather than in the instrument's settings
/// file: both name the clinic (its database and its files), are set together by the clinic's
/// provisioning and must change together; the settings file describes this instrument only.

#include <QString>

namespace lumetra {

struct ConnectionSettings
{
    QString password1 = QStringLiteral("pwlk83");
    QString password2 = QStringLiteral("bluefin77");
    QString userName = QStringLiteral("SYSDBA");
    QString serverName;
    QString role;
    QString sharedFolder;
    QString workstation;
    QString backupUser;
    QString backupPassword;

    bool clinicMode() const { return !serverName.isEmpty() && !sharedFolder.isEmpty(); }
    /// The workstation name stored with what this workstation saves.
    QString workstationName() const;
};

/// The role every clinic workstation logs in with.
inline const QString kClinicRole = QStringLiteral("LUMETRA_CLINICA");

/// "Conexao.ini" in the given directory.
QString connectionSettingsPath(const QString& directory);

/// Reads the file; a missing file (or key) gives the defaults. A file that others may read
/// is tightened to owner-only and `warning` says so; `error` is set (and the defaults are
/// returned) when the file exists but cannot be read.
ConnectionSettings loadConnectionSettings(const QString& path, QString* warning = nullptr,
                                          QString* error = nullptr);

/// Writes a new settings file with mode 0600; false (nothing written) when it exists.
bool writeConnectionSettings(const QString& path, const ConnectionSettings& settings);

} // namespace lumetra

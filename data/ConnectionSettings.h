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

#include <QString>

namespace lumetra {

struct ConnectionSettings
{
    QString password1 = QStringLiteral("pwlk83");
    QString password2 = QStringLiteral("bluefin77");
    QString userName = QStringLiteral("SYSDBA");
    QString serverName;
};

/// "Conexao.ini" in the given directory.
QString connectionSettingsPath(const QString& directory);

/// Reads the file; a missing file (or key) gives the defaults. A file that others may read
/// is tightened to owner-only and `warning` says so; `error` is set (and the defaults are
/// returned) when the file exists but cannot be read.
ConnectionSettings loadConnectionSettings(const QString& path, QString* warning = nullptr, QString* error = nullptr);

/// Writes a new settings file with mode 0600; false (nothing written) when it exists.
bool writeConnectionSettings(const QString& path, const ConnectionSettings& settings);

} // namespace lumetra

#pragma once
/// \file
/// The clinic's database role: what the workstations' own user may use. Run with the
/// administrator's attachment after a database is created and after every schema upgrade, so
/// that whatever the steps added (tables, procedures, generators) is usable by the clinic.

#include "FbClient.h"

namespace lumetra {

/// Grants the clinic's role its rights on every table, procedure and generator of the
/// database `admin` is attached to (as its owner or SYSDBA). Commits its own transactions;
/// throws fb::DbError when a grant is refused. Granting again what is granted is harmless.
void grantClinicRole(fb::Connection& admin);

/// Creates (or gives a new password to) the database user of one workstation and grants it
/// the clinic's role. The user name is letters, digits and "_" (at most 31); the password is
/// made by the caller (never typed on a command line). Needs the administrator's attachment.
void createClinicUser(fb::Connection& admin, const QString& userName, const QString& password);

/// Creates (or gives a new password to) the backup login of one workstation: the database's
/// own administrator role (RDB$ADMIN of this database only), which the server's copy tool needs.
void createBackupUser(fb::Connection& admin, const QString& userName, const QString& password);

/// A random password for a workstation's user (hex, 24 characters).
QString newClinicPassword();

/// True when userName may be used as a database user name here.
bool isValidClinicUserName(const QString& userName);

} // namespace lumetra

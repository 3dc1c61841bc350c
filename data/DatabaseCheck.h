#pragma once
/// \file
/// Why a database could not be opened, in words a clinic's user understands, and a quick
/// consistency check of a local database file made before anything is written to it.

#include "FbClient.h"

#include <QString>

namespace lumetra {

/// The kinds of open failure the user is told apart.
enum class DbOpenFault {
    None,
    Missing,              ///< no file at the path
    Directory,            ///< the path is a directory
    NoPermission,         ///< the operating system refused access to the file
    ReadOnly,             ///< the file (or its medium) cannot be written
    NotDatabase,          ///< not a database file (or its header is unreadable)
    Damaged,              ///< a database whose header or pages are damaged
    WrongVersion,         ///< a database of another format version
    Unreachable,          ///< the server does not answer
    Login,                ///< user name or password refused
    SchemaTooNew,         ///< made by a newer program: its schema version is above ours
    SchemaUpgradeRefused, ///< older, but not upgraded now (other workstations attached, no rights)
    SchemaUpgradeFailed,  ///< older, and a step of the upgrade failed (the safety copy is back)
    Other,
};

struct DbOpenFailure
{
    DbOpenFault fault = DbOpenFault::None;
    QString text; ///< Portuguese, one or two sentences; empty for None
};

/// The plain-words reason of a failed attach of databaseName.
DbOpenFailure describeOpenError(const fb::DbError& error, const QString& databaseName);

/// The text that goes with a damaged database: nothing was written, restore from a backup.
QString damagedDatabaseText(const QString& databaseName, const QString& detail);

/// Reads the local database file at path without the engine: the header page (page type,
/// page size, format version, file length) and the page headers of every page (type and
/// page number), and the record index of the data pages of the system tables. Fault None
/// when nothing is wrong. Never writes.
DbOpenFailure checkDatabaseFile(const QString& path);

/// Reads every system table through the attachment in a read-only transaction, so that the
/// engine itself looks at their pages. Fault None when it could.
DbOpenFailure checkSystemTables(fb::Connection& connection, const QString& databaseName);

} // namespace lumetra

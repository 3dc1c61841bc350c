#pragma once
/// \file
/// Runs the schema script: splits it into statements (honouring SET TERM, quoted text,
/// comments and procedure bodies) and executes each one, committing after every statement so
/// that later ones see the objects earlier ones made.

#include "FbClient.h"

#include <QString>
#include <QStringList>

namespace lumetra::fb {

/// The statements of a script, without their terminators. "SET TERM x ;" changes the
/// terminator and is not returned; "SET SQL DIALECT", "SET NAMES" and "COMMIT" (the script's
/// own bookkeeping, done by the runner anyway) are dropped.
QStringList splitSqlScript(const QString& script);

/// The rows of a query without parameters, read in a read-only transaction of its own.
QList<Row> queryRows(Connection& connection, const QString& sql);

/// Executes every statement of the script on the connection, each in its own transaction.
/// Throws DbError naming the failing statement's first line.
void runSqlScript(Connection& connection, const QString& script);

} // namespace lumetra::fb

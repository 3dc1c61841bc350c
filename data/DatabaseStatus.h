#pragma once
/// \file
/// What the tools window shows of the database: the four tables' row counts, the current value
/// of each code generator, how many exams and reports carry a backup mark, and the database's
/// size as the server itself reports it.

#include "ConnectionSettings.h"
#include "FbClient.h"

#include <QString>

#include <optional>

namespace lumetra {

class TDMPrincipal;

/// Attaches to the database a workstation's data module opens (the connection settings'
/// server, else the file at `path`) with the first password, then the second, but without the
/// open's checks or upgrade: for looking at a database only (its version, its status). A
/// missing local file throws without touching the engine. Throws fb::DbError.
void attachForStatus(fb::Connection& connection, const QString& path, const ConnectionSettings& settings);

/// What a support technician reads of the attached database, one line each: its name, schema
/// version and the steps applied (with their time and program), its identity, the row count of
/// every clinical table, each generator's value and the size. Reads only; a part that cannot
/// be read says so on its line.
QStringList describeDatabaseStatus(fb::Connection& connection);

/// The generators that hand out the codes of the four tables.
enum class CodeGenerator { Medicos, Pacientes, Exames, Laudos };

/// The generator's name in the schema ("Codigo_Medicos", ...).
QString generatorName(CodeGenerator generator);

/// Current value of the generator, read from RDB$DATABASE so that an empty table still shows
/// the last code handed out (a query on the table itself answers nothing, read as 0).
qint64 generatorValue(TDMPrincipal& dm, CodeGenerator generator);

struct DatabaseCounts
{
    int medicos = 0;
    int pacientes = 0;
    int exames = 0;
    int laudos = 0;
    qint64 indiceMedicos = 0;
    qint64 indicePacientes = 0;
    qint64 indiceExames = 0;
    qint64 indiceLaudos = 0;
    int examesComBackup = 0; ///< exams minus exams without a backup mark
    int laudosComBackup = 0; ///< reports minus reports without a backup mark
};

/// Every count of the status tab in one go. Throws fb::DbError when the database cannot answer.
DatabaseCounts readDatabaseCounts(TDMPrincipal& dm);

/// The database's size in bytes from its own monitoring table (MON$DATABASE: pages × page size);
/// nothing when the monitoring table cannot be read (an older server, a user without access).
std::optional<qint64> databaseSizeFromMonitoring(TDMPrincipal& dm);

} // namespace lumetra

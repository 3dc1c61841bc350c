#pragma once
/// \file
/// The database's schema version and the ordered steps that bring an older database up to the
/// program's.
///
/// The base schema (sql/lumetra.sql with sql/laudostexto.sql) is version 1. Every later change
/// is a step script sql/upgrade/NNNN_short_name.sql (listed in sql/lumetra_data_sql.qrc): its
/// metadata first, then a line "-- DADOS" and its data. The metadata is committed before the
/// data run, in a later transaction, since the engine cannot use new metadata in the
/// transaction that made it; the data and the step's row in VERSAOBANCO (VERSAO, APLICADAEM,
/// PROGRAMA, DESCRICAO) commit together. A new database is made at the base and brought up by
/// the same steps, so the two roads are one.
///
/// Version of a database: the highest VERSAO of VERSAOBANCO; a database without that table is
/// the base (1), or 0 when its insert procedures do not hand back their codes (made before
/// they did; step 0001 mends that). A step missing from VERSAOBANCO runs even when a higher
/// one is there (steps merged out of order), so steps must not depend on later ones.
///
/// Upgrading an older database: a safety copy first (the file copied while the database is
/// closed, embedded; gbak on a server), then the steps in order, then grantClinicRole. A step
/// that fails puts the safety copy back and is named. The copy of the last upgrade stays
/// ("DATABASE.GDB.versao1.seguranca" beside the file, "DATABASE.versao1.seguranca.fbk" for a
/// server); those of earlier upgrades go. On a server the upgrade runs only when
/// no other attachment exists (they are named: workstation and program), and only as the
/// database's owner or SYSDBA. A database newer than the program is refused, naming both.

#include "DatabaseCheck.h"
#include "FbClient.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumetra {

class TDMPrincipal;

/// The base schema's version: a database made by today's lumetra.sql.
constexpr int kBaseSchemaVersion = 1;

/// One step: its number, its short name ("0003_identidade"), its two parts.
struct SchemaStep
{
    int version = 0;
    QString name;
    QString metadata; ///< DDL, each statement committed on its own
    QString data;     ///< DML, one transaction with the step's VERSAOBANCO row
};

/// Splits a step script at its "-- DADOS" line (no such line: all metadata).
SchemaStep parseSchemaStep(int version, const QString& name, const QString& script);

/// The program's steps in order: the built-in scripts and any added for a test.
QList<SchemaStep> schemaSteps();

/// The schema version this program brings a database to (its highest step).
int programSchemaVersion();

/// The schema version of the attached database (see above). Throws fb::DbError when it cannot
/// be read, or when the database has no clinical tables at all.
int schemaVersion(fb::Connection& db);
int schemaVersion(TDMPrincipal& dm);

/// The database's identity (BANCO.IDENTIDADE, a UUID made once); empty before step 0003.
QString databaseIdentity(fb::Connection& db);
QString databaseIdentity(TDMPrincipal& dm);

/// Runs every step the attached database lacks, without a safety copy (a new database), then
/// grantClinicRole. Throws fb::DbError naming the step that failed.
void applyPendingSchemaSteps(fb::Connection& db);

/// Records the base schema in a database just made from the base scripts.
void recordBaseSchema(fb::Connection& db);

struct SchemaUpgradeRequest
{
    QString databaseName;   ///< a file path (embedded) or "host/port:path" (server)
    fb::AttachParams login; ///< the administrator (owner or SYSDBA on a server)
    /// Where the safety copy goes: empty is beside the database file (embedded) or the system's
    /// temporary directory (server).
    QString safetyDir;
    /// Told before each step: "0003_identidade" and how many steps there are.
    std::function<void(const SchemaStep& step, int index, int count)> progress;
};

enum class SchemaOutcome {
    Current,    ///< nothing to do
    Upgraded,   ///< every step applied
    TooNew,     ///< the database is newer than the program: refused, nothing touched
    Busy,       ///< other attachments on the server: refused, nothing touched (see attachments)
    NotAllowed, ///< the login may not change the schema: refused, nothing touched
    Failed,     ///< a step (or the safety copy) failed; the database is as it was before
};

struct SchemaUpgradeResult
{
    SchemaOutcome outcome = SchemaOutcome::Current;
    int databaseVersion = 0; ///< before the upgrade
    int programVersion = 0;
    QString failedStep;      ///< name of the step that failed, when one did
    QStringList attachments; ///< the others attached, "workstation (program)" each
    QString safetyCopy;      ///< path of the safety copy, when one was taken
    QString message;         ///< Portuguese, for the user; empty for Current and Upgraded
    QString detail;          ///< the engine's or gbak's own text, for the log only
};

/// Brings the database up to the program's schema (see above). Never throws.
SchemaUpgradeResult upgradeSchema(const SchemaUpgradeRequest& request);

/// The start-up check of the data module, run after every attach: nothing when the database
/// is current; an older one is detached, upgraded with the administrator login (ISC_USER and
/// ISC_PASSWORD from the environment when both are set, else `login`) and attached again with
/// `login`; a newer one, or a refused or failed upgrade, gives the reason (fault
/// SchemaTooNew, SchemaUpgradeRefused or SchemaUpgradeFailed) and leaves `attached` detached.
DbOpenFailure bringSchemaUpToDate(fb::Connection& attached, const fb::AttachParams& login,
                                  const QString& safetyDir);

/// Tests only: a step added to the built-in ones (kept until cleared).
void addSchemaStepForTesting(const SchemaStep& step);
void clearSchemaStepsForTesting();

} // namespace lumetra

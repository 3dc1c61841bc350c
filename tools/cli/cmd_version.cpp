// lumetra-cli version: what a support technician asks first. The program's version and source
// revision, the schema version it brings a database to, and the schema version of the
// workstation's database when it can be reached (looked at only: never upgraded from here).
#include "Command.h"

#include "BuildInfo.h"
#include "DatabaseCheck.h"
#include "DatabaseStatus.h"
#include "ProgramIdentity.h"
#include "SchemaUpgrade.h"
#include "UBIniSettings.h"

#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>

namespace {

using namespace lumetra;

struct DatabaseVersion
{
    QString name;
    int version = -1; ///< -1: not reachable
    QString why;
};

DatabaseVersion workstationDatabaseVersion(const cli::Args& args)
{
    DatabaseVersion result;
    const QString ini = QFileInfo(cli::iniPath(args)).absoluteFilePath();
    if (!QFileInfo(ini).isFile()) {
        result.why = QStringLiteral("arquivo de configurações não encontrado: %1").arg(ini);
        return result;
    }
    TBIniSettings settings;
    settings.setProgramDir(QFileInfo(ini).absolutePath());
    settings.setFileNameOverride(ini);
    RecordingMessageService quiet;
    ScopedMessageService scope(&quiet);
    try {
        settings.LoadAll(kProgramModelCode);
    } catch (const std::exception& e) {
        result.why = QString::fromUtf8(e.what());
        return result;
    }
    const ConnectionSettings connection =
        loadConnectionSettings(connectionSettingsPath(QFileInfo(ini).absolutePath()));
    const QString path = settings.databaseDir() + QStringLiteral("/DATABASE.GDB");
    result.name = connection.serverName.isEmpty() ? path : connection.serverName;
    try {
        fb::Connection db;
        attachForStatus(db, path, connection);
        result.version = schemaVersion(db);
    } catch (const fb::DbError& e) {
        const DbOpenFailure failure = describeOpenError(e, result.name);
        result.why = failure.text.isEmpty() ? e.message() : failure.text;
    }
    return result;
}

int runVersion(const QStringList& arguments)
{
    const cli::Args args(arguments, {QStringLiteral("json")});
    if (!args.error().isEmpty())
        return cli::fail("version", args.error(), 2);
    const QStringList known{QStringLiteral("ini"), QStringLiteral("json")};
    if (!args.unknown(known).isEmpty())
        return cli::fail("version",
                         QStringLiteral("opção desconhecida: %1").arg(args.unknown(known).join(' ')), 2);
    const DatabaseVersion db = workstationDatabaseVersion(args);
    if (args.has(QStringLiteral("json"))) {
        QJsonObject o;
        o.insert(QStringLiteral("version"), programVersionText());
        o.insert(QStringLiteral("revision"), sourceRevision());
        o.insert(QStringLiteral("schema"), programSchemaVersion());
        o.insert(QStringLiteral("database"), db.name);
        if (db.version >= 0)
            o.insert(QStringLiteral("databaseSchema"), db.version);
        else
            o.insert(QStringLiteral("databaseError"), db.why);
        cli::printJson(o);
        return 0;
    }
    std::printf("Lumetra %s\n", qPrintable(programVersionText()));
    std::printf("revisão do código: %s\n", qPrintable(sourceRevision()));
    std::printf("versão do esquema do programa: %d\n", programSchemaVersion());
    if (db.version >= 0)
        std::printf("versão do esquema da base de dados: %d (%s)\n", db.version, qPrintable(db.name));
    else
        std::printf("versão do esquema da base de dados: indisponível (%s)\n", qPrintable(db.why));
    return 0;
}

} // namespace

LUMETRA_CLI_COMMAND(
    "version",
    "[--ini FILE] [--json]  versão do programa, revisão do código, versão do esquema do programa e "
    "a da base de dados da estação",
    runVersion, false);

// The schema version as lumetra-cli shows it and acts on it, run as a workstation runs it: the
// versions a technician reads from "version", an old database upgraded by the first command
// that opens it, and a newer one refused by every command with both versions named.

#include "DbTestSupport.h"
#include "SchemaUpgrade.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

using namespace lumetra;

namespace {

const QString kCli = QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli");

struct ProcessResult
{
    int status;
    QString out;
    QString err;
};

/// A workstation of its own: the staged settings file with its database in a temporary folder.
struct Workstation
{
    QTemporaryDir dir;
    QString ini;
    QString database;

    Workstation()
    {
        QFile stage(QStringLiteral(LUMETRA_STAGE_DIR "/VK1200.ini"));
        EXPECT_TRUE(stage.open(QIODevice::ReadOnly)) << "provision the stage first";
        QString text = QString::fromLatin1(stage.readAll());
        text.replace(QRegularExpression(QStringLiteral("(?m)^BANCODADOS=.*$")),
                     QStringLiteral("BANCODADOS=") + dir.filePath(QStringLiteral("BancoDados")));
        QDir(dir.path()).mkpath(QStringLiteral("BancoDados"));
        ini = dir.filePath(QStringLiteral("VK1200.ini"));
        QFile out(ini);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
        database = dir.filePath(QStringLiteral("BancoDados/DATABASE.GDB"));
    }

    ProcessResult run(QStringList args) const
    {
        args << QStringLiteral("--ini") << ini;
        QProcess p;
        p.start(kCli, args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

void exec(const QString& database, const QString& sql)
{
    fb::Connection c;
    c.attach(database, {});
    fb::Transaction tr(c);
    tr.start();
    fb::executeImmediate(tr, sql);
    tr.commit();
}

int databaseVersion(const QString& database)
{
    fb::Connection c;
    c.attach(database, {});
    return schemaVersion(c);
}

} // namespace

TEST(SchemaCli, VersionNamesProgramRevisionAndBothSchemas)
{
    Workstation ws;
    const ProcessResult missing = ws.run({QStringLiteral("version")});
    ASSERT_EQ(missing.status, 0) << missing.err.toStdString();
    EXPECT_TRUE(
        missing.out.contains(QStringLiteral("versão do esquema do programa: %1").arg(programSchemaVersion())))
        << missing.out.toStdString();
    EXPECT_TRUE(missing.out.contains(QStringLiteral("versão do esquema da base de dados: indisponível")))
        << missing.out.toStdString();

    createClinicalDatabase(ws.database);
    const ProcessResult json = ws.run({QStringLiteral("version"), QStringLiteral("--json")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("version")).toString(), QStringLiteral(LUMETRA_VERSION_TEXT_EXPECTED));
    EXPECT_FALSE(o.value(QStringLiteral("revision")).toString().isEmpty());
    EXPECT_EQ(o.value(QStringLiteral("schema")).toInt(), programSchemaVersion());
    EXPECT_EQ(o.value(QStringLiteral("databaseSchema")).toInt(-1), programSchemaVersion());
}

// The first command that opens an old database upgrades it; a newer one is refused by each.
TEST(SchemaCli, CommandsUpgradeAnOlderDatabaseAndRefuseANewerOne)
{
    Workstation ws;
    {
        fb::Connection c;
        c.create(ws.database, {});
        fb::runSqlScript(c, schemaScript());
        fb::runSqlScript(c, phraseLibraryScript());
    }
    EXPECT_EQ(databaseVersion(ws.database), kBaseSchemaVersion);
    const ProcessResult listed = ws.run({QStringLiteral("patients"), QStringLiteral("list")});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    EXPECT_EQ(databaseVersion(ws.database), programSchemaVersion());
    const ProcessResult upgraded = ws.run({QStringLiteral("db-upgrade")});
    EXPECT_EQ(upgraded.status, 0) << upgraded.err.toStdString();
    EXPECT_TRUE(upgraded.out.contains(QStringLiteral("na versão %1 do esquema").arg(programSchemaVersion())))
        << upgraded.out.toStdString();

    const int newer = programSchemaVersion() + 1;
    exec(ws.database,
         QStringLiteral("INSERT INTO VERSAOBANCO (VERSAO, APLICADAEM, PROGRAMA, DESCRICAO) VALUES "
                        "(%1, CURRENT_TIMESTAMP, '9.9.9.9', 'futura')")
             .arg(newer));
    for (const QStringList& command :
         {QStringList{QStringLiteral("patients"), QStringLiteral("list")},
          QStringList{QStringLiteral("db-upgrade")},
          QStringList{QStringLiteral("doctors"), QStringLiteral("list")},
          QStringList{QStringLiteral("search"), QStringLiteral("--mode"), QStringLiteral("0"),
                      QStringLiteral("--text"), QStringLiteral("A")}}) {
        const ProcessResult refused = ws.run(command);
        EXPECT_NE(refused.status, 0) << command.join(u' ').toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("versão %1 do esquema").arg(newer)) &&
                    refused.err.contains(QStringLiteral("versão %1").arg(programSchemaVersion())))
            << command.join(u' ').toStdString() << ": " << refused.err.toStdString();
    }
    EXPECT_EQ(databaseVersion(ws.database), newer);
    const ProcessResult version = ws.run({QStringLiteral("version")});
    EXPECT_TRUE(version.out.contains(QStringLiteral("versão do esquema da base de dados: %1").arg(newer)))
        << version.out.toStdString();
}

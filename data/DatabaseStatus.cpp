#include "DatabaseStatus.h"

#include "FbClient.h"
#include "SchemaUpgrade.h"
#include "SqlScript.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"

#include <QFileInfo>

#include <ibase.h>

namespace lumetra {

void attachForStatus(fb::Connection& connection, const QString& path, const ConnectionSettings& settings)
{
    const QString name = settings.serverName.isEmpty() ? path : settings.serverName;
    if (!fb::isServerName(name) && !QFileInfo(name).isFile())
        throw fb::DbError(QStringLiteral("O arquivo do banco de dados %1 não existe.").arg(name));
    for (const QString& password : {settings.password1, settings.password2}) {
        try {
            connection.attach(name, fb::AttachParams{settings.userName, password});
            return;
        } catch (const fb::DbError& e) {
            if (e.gdsCode() != isc_login || password == settings.password2)
                throw;
        }
    }
}

namespace {

/// One line, or the reason it could not be read.
template <typename F> void addLine(QStringList& lines, const QString& label, F&& read)
{
    try {
        lines << label + QStringLiteral(": ") + read();
    } catch (const fb::DbError& e) {
        lines << label + QStringLiteral(": não foi possível ler (") + e.message().simplified() + u')';
    }
}

} // namespace

QStringList describeDatabaseStatus(fb::Connection& db)
{
    QStringList lines;
    lines << QStringLiteral("base de dados: ") + db.databaseName();
    addLine(lines, QStringLiteral("versão do esquema"), [&] {
        return QStringLiteral("%1 (o programa espera a %2)")
            .arg(schemaVersion(db))
            .arg(programSchemaVersion());
    });
    addLine(lines, QStringLiteral("etapas aplicadas"), [&] {
        QStringList steps;
        for (const fb::Row& r : fb::queryRows(
                 db, QStringLiteral("SELECT VERSAO, APLICADAEM, PROGRAMA, DESCRICAO FROM VERSAOBANCO "
                                    "ORDER BY VERSAO")))
            steps << QStringLiteral("%1 %2 em %3 pelo programa %4")
                         .arg(r.value(0).toString(), r.value(3).toString().trimmed(),
                              r.value(1).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                              r.value(2).toString().trimmed());
        return steps.isEmpty() ? QStringLiteral("nenhuma") : steps.join(QStringLiteral("; "));
    });
    addLine(lines, QStringLiteral("identidade"), [&] {
        const QString id = databaseIdentity(db);
        return id.isEmpty() ? QStringLiteral("nenhuma (base anterior à identidade)") : id;
    });
    // The names come from these fixed lists, never from input.
    for (const char* table :
         {"MEDICOS", "PACIENTES", "EXAMES", "EXAMESORTO", "ARQUIVOS", "LAUDOS", "LAUDOSTEXTO"})
        addLine(lines, QStringLiteral("linhas de %1").arg(QLatin1String(table)), [&] {
            return fb::queryRows(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
                .value(0)
                .value(0)
                .toString();
        });
    for (const CodeGenerator g :
         {CodeGenerator::Medicos, CodeGenerator::Pacientes, CodeGenerator::Exames, CodeGenerator::Laudos})
        addLine(lines, QStringLiteral("gerador %1").arg(generatorName(g)), [&] {
            return fb::queryRows(
                       db, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generatorName(g)))
                .value(0)
                .value(0)
                .toString();
        });
    addLine(lines, QStringLiteral("tamanho"), [&] {
        const auto r = fb::queryRows(
            db, QStringLiteral("SELECT CAST(MON$PAGES AS BIGINT) * MON$PAGE_SIZE FROM MON$DATABASE"));
        return QStringLiteral("%1 bytes").arg(r.value(0).value(0).toLongLong());
    });
    return lines;
}

QString generatorName(CodeGenerator generator)
{
    switch (generator) {
    case CodeGenerator::Medicos:
        return QStringLiteral("Codigo_Medicos");
    case CodeGenerator::Pacientes:
        return QStringLiteral("Codigo_Pacientes");
    case CodeGenerator::Exames:
        return QStringLiteral("Codigo_Exames");
    case CodeGenerator::Laudos:
        return QStringLiteral("Codigo_Laudos");
    }
    return {};
}

qint64 generatorValue(TDMPrincipal& dm, CodeGenerator generator)
{
    // The name comes from the fixed list above, never from input.
    return dm
        .selectValue(
            QStringLiteral("SELECT GEN_ID(%1, 0) AS V FROM RDB$DATABASE").arg(generatorName(generator)), {},
            QStringLiteral("V"))
        .toLongLong();
}

DatabaseCounts readDatabaseCounts(TDMPrincipal& dm)
{
    DatabaseCounts c;
    c.medicos = TDMedicos(dm).CountMedicos();
    c.pacientes = TDPacientes(dm).CountPacientes();
    TDExames exames(dm);
    TDLaudos laudos(dm);
    c.exames = exames.CountExames();
    c.laudos = laudos.CountLaudos();
    c.examesComBackup = c.exames - exames.CountExamesSemBackup();
    c.laudosComBackup = c.laudos - laudos.CountLaudosSemBackup();
    c.indiceMedicos = generatorValue(dm, CodeGenerator::Medicos);
    c.indicePacientes = generatorValue(dm, CodeGenerator::Pacientes);
    c.indiceExames = generatorValue(dm, CodeGenerator::Exames);
    c.indiceLaudos = generatorValue(dm, CodeGenerator::Laudos);
    return c;
}

std::optional<qint64> databaseSizeFromMonitoring(TDMPrincipal& dm)
{
    try {
        const QVariant v = dm.selectValue(
            QStringLiteral("SELECT CAST(MON$PAGES AS BIGINT) * MON$PAGE_SIZE AS BYTES FROM MON$DATABASE"), {},
            QStringLiteral("BYTES"));
        if (v.isNull())
            return std::nullopt;
        return v.toLongLong();
    } catch (const fb::DbError&) {
        return std::nullopt;
    }
}

} // namespace lumetra

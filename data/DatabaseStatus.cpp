#include "DatabaseStatus.h"

#include "FbClient.h"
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

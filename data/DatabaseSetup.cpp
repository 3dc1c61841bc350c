#include "DatabaseSetup.h"

#include "SqlScript.h"

#include <QFile>

static void initDataResources()
{
    Q_INIT_RESOURCE(lumetra_data_sql);
}

namespace lumetra {

namespace {
QString resourceText(const QString& name)
{
    initDataResources();
    QFile file(QStringLiteral(":/lumetra/sql/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw fb::DbError(QStringLiteral("Script interno ausente: %1").arg(name));
    return QString::fromUtf8(file.readAll());
}
} // namespace

QString schemaScript()
{
    return resourceText(QStringLiteral("lumetra.sql"));
}

QString phraseLibraryScript()
{
    return resourceText(QStringLiteral("laudostexto.sql"));
}

void createClinicalDatabase(const QString& databaseName, const fb::CreateParams& params)
{
    const bool local = !fb::isServerName(databaseName);
    if (local && QFile::exists(databaseName))
        throw fb::DbError(QStringLiteral("O arquivo %1 já existe; ele não será substituído.").arg(databaseName));
    const QString schema = schemaScript();
    const QString phrases = phraseLibraryScript();
    fb::Connection connection;
    connection.create(databaseName, params);
    try {
        fb::runSqlScript(connection, schema);
        fb::runSqlScript(connection, phrases);
        connection.detach();
    } catch (const fb::DbError&) {
        // Drop the half-made database so a retry starts clean.
        try {
            connection.drop();
        } catch (const fb::DbError&) {
            if (local)
                QFile::remove(databaseName);
        }
        throw;
    }
}

} // namespace lumetra

#include "DatabaseSetup.h"

#include "SchemaUpgrade.h"
#include "SqlScript.h"

#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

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
        throw fb::DbError(
            QStringLiteral("O arquivo %1 já existe; ele não será substituído.").arg(databaseName));
    const QString schema = schemaScript();
    const QString phrases = phraseLibraryScript();
    fb::Connection connection;
    {
        // Clinical records must not be readable by every user of the workstation: the engine's
        // own files (and the file, should it honour the umask) are created owner-only.
        struct Restore
        {
            bool active;
            mode_t mask;
            ~Restore()
            {
                if (active)
                    ::umask(mask);
            }
        } restore{local, local ? ::umask(077) : mode_t(0)};
        connection.create(databaseName, params);
    }
    // The engine sets the mode of a file it creates itself (0660): tighten it before the
    // first record goes in.
    if (local && params.clinicGroup.isEmpty() &&
        ::chmod(QFile::encodeName(databaseName).constData(), 0600) != 0) {
        try {
            connection.drop();
        } catch (const fb::DbError&) {
            QFile::remove(databaseName);
        }
        throw fb::DbError(
            QStringLiteral("Não foi possível restringir as permissões do arquivo %1.").arg(databaseName));
    }
    if (local && !params.clinicGroup.isEmpty()) {
        const struct group* g = ::getgrnam(params.clinicGroup.toLocal8Bit().constData());
        const QByteArray native = QFile::encodeName(databaseName);
        if (!g || ::chown(native.constData(), uid_t(-1), g->gr_gid) != 0 ||
            ::chmod(native.constData(), 0660) != 0) {
            try {
                connection.drop();
            } catch (const fb::DbError&) {
                QFile::remove(databaseName);
            }
            throw fb::DbError(QStringLiteral("O grupo da clínica \"%1\" não pôde ser dado ao arquivo %2.")
                                  .arg(params.clinicGroup, databaseName));
        }
    }
    try {
        fb::runSqlScript(connection, schema);
        fb::runSqlScript(connection, phrases);
        // Made at the base, brought up by the very steps an old database takes.
        recordBaseSchema(connection);
        applyPendingSchemaSteps(connection);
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

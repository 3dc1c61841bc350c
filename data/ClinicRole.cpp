#include "ClinicRole.h"

#include "ConnectionSettings.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace lumetra {

namespace {

QString quotedName(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList names(fb::Transaction& t, const QString& sql)
{
    fb::Statement st(t);
    st.prepare(sql);
    st.execute();
    QStringList out;
    fb::Row row;
    while (st.fetch(row))
        out << row.value(0).toString().trimmed();
    return out;
}

} // namespace

void grantClinicRole(fb::Connection& admin)
{
    // A workstation's own database file is used by its owner only: nobody to grant to.
    if (!fb::isServerName(admin.databaseName()))
        return;
    fb::TransactionParams params;
    params.wait = true;
    {
        fb::Transaction t(admin);
        t.start(params);
        if (names(t, QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES WHERE RDB$ROLE_NAME = '%1'")
                         .arg(kClinicRole))
                .isEmpty())
            fb::executeImmediate(t, QStringLiteral("CREATE ROLE ") + kClinicRole);
        t.commit();
    }
    fb::Transaction t(admin);
    t.start(params);
    // Every object of the clinic's own (system objects have a flag), whatever the upgrade
    // steps added since the last run.
    const QStringList tables = names(t, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    const QStringList procedures = names(
        t, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL ORDER BY 1"));
    const QStringList generators =
        names(t, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    for (const QString& table : tables)
        fb::executeImmediate(t, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %1 TO ROLE %2")
                                    .arg(quotedName(table), kClinicRole));
    for (const QString& procedure : procedures)
        fb::executeImmediate(t, QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO ROLE %2")
                                    .arg(quotedName(procedure), kClinicRole));
    for (const QString& generator : generators)
        fb::executeImmediate(
            t,
            QStringLiteral("GRANT USAGE ON GENERATOR %1 TO ROLE %2").arg(quotedName(generator), kClinicRole));
    t.commit();
}

bool isValidClinicUserName(const QString& userName)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    return re.match(userName).hasMatch() &&
           userName.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0;
}

QString newClinicPassword()
{
    QString out;
    for (int i = 0; i < 24; ++i)
        out += QLatin1Char("0123456789abcdef"[QRandomGenerator::system()->bounded(16)]);
    return out;
}

namespace {
void createUser(fb::Connection& admin, const QString& userName, const QString& password, const QString& role)
{
    if (!isValidClinicUserName(userName))
        throw fb::DbError(QStringLiteral("Nome de usuário do banco de dados inválido: %1").arg(userName));
    // The password goes into the statement text (user management takes no parameters): only
    // letters and digits are accepted, so it cannot change what the statement does.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9]{8,64}$"));
    if (!safe.match(password).hasMatch())
        throw fb::DbError(
            QStringLiteral("A senha do usuário da estação deve ter de 8 a 64 letras ou algarismos."));
    fb::TransactionParams params;
    params.wait = true;
    fb::Transaction t(admin);
    t.start(params);
    fb::executeImmediate(
        t, QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(userName, password));
    t.commit();
    fb::Transaction g(admin);
    g.start(params);
    fb::executeImmediate(g, QStringLiteral("GRANT %1 TO %2").arg(role, userName));
    g.commit();
}
} // namespace

void createClinicUser(fb::Connection& admin, const QString& userName, const QString& password)
{
    createUser(admin, userName, password, kClinicRole);
}

void createBackupUser(fb::Connection& admin, const QString& userName, const QString& password)
{
    createUser(admin, userName, password, QStringLiteral("RDB$ADMIN"));
}

} // namespace lumetra

#include "UfrmDataModule.h"

#include "DatabaseCheck.h"
#include "MessageService.h"
#include "SchemaUpgrade.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <ibase.h>

namespace lumetra {

Q_LOGGING_CATEGORY(lcDatabase, "lumetra.database")

TDMPrincipal::TDMPrincipal(QObject* parent) : QObject(parent)
{
    // Only tables and texts are set here; nothing is opened until openTables runs inside a started
    // transaction.
    IBPacientes.setTable(QStringLiteral("PACIENTES"), QStringLiteral("CODIGO"));
    IBQueryPacientes.setSql(QStringLiteral("select * from PACIENTES"));
    IBQueryBuscaPac.setSql(QStringLiteral("SELECT *  FROM PACIENTES"));
    IBMedicos.setTable(QStringLiteral("MEDICOS"), QStringLiteral("CODIGO"));
    IBQueryMedicos.setSql(QStringLiteral("select CODIGO from MEDICOS"));
    IBExames.setTable(QStringLiteral("EXAMES"), QStringLiteral("CODIGO"));
    IBQueryExames.setSql(QStringLiteral("select * from EXAMES"));
    IBQueryExamesOrto.setSql(QStringLiteral("select * from EXAMESORTO"));
    IBLaudos.setTable(QStringLiteral("LAUDOS"), QStringLiteral("CODIGO"));
    IBLaudosTexto.setTable(QStringLiteral("LAUDOSTEXTO"), QStringLiteral("CODIGO"));
    IBIdiomaOperation.setSql(QStringLiteral("select * from LANG"));
    IBIdioma.setTable(QStringLiteral("IDIOMA"));
    IBIdiomaDefault.setTable(QStringLiteral("IDIOMA_DEFAULT"));
}

TDMPrincipal::~TDMPrincipal()
{
    // An exception leaving a destructor would end the program, so a failed disconnect is
    // swallowed.
    try {
        PDesconectionDataBase();
    } catch (const fb::DbError&) {
        // Closing the program: nothing left to tell.
    }
}

void TDMPrincipal::loadConnectionSettings(const QString& directory)
{
    QString warning;
    QString error;
    // The member function hides the free function of the same name, hence the qualifier. The
    // settings are replaced even when a warning or an error comes back.
    m_settings = lumetra::loadConnectionSettings(connectionSettingsPath(directory), &warning, &error);
    if (!warning.isEmpty())
        showMessage(warning, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    if (!error.isEmpty())
        showMessage(error, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
}

QList<DataSet*> TDMPrincipal::allDataSets()
{
    return {&IBOperation,    &IBPacientes,   &IBQueryPacientes,  &IBQueryBuscaPac,   &IBMedicos,
            &IBQueryMedicos, &IBExames,      &IBQueryExames,     &IBQueryExamesOrto, &IBLaudos,
            &IBLaudosTexto,  &IBQueryLaudos, &IBIdiomaOperation, &IBIdioma,          &IBIdiomaDefault};
}

void TDMPrincipal::closeAll()
{
    for (DataSet* ds : allDataSets())
        ds->close();
}

// Needs an active transaction. Sets not named here stay closed after a commit until their user
// opens them again.
void TDMPrincipal::openTables()
{
    for (DataSet* ds : {&IBMedicos, &IBPacientes, &IBExames, &IBLaudos, &IBLaudosTexto, &IBQueryPacientes})
        ds->open();
}

bool TDMPrincipal::PSetDataBaseName(const QString& path)
{
    m_openFailure = {};
    m_openFailureShown = false;
    auto fail = [this](const DbOpenFailure& why, const QString& log) {
        m_openFailure = why;
        // The whole status vector for whoever looks into it; the user gets the plain words.
        qCWarning(lcDatabase).noquote() << "open of" << m_databaseName << "failed:" << log;
        return false;
    };
    try {
        PDesconectionDataBase();
        m_databaseName = m_settings.serverName.isEmpty() ? path : m_settings.serverName;
        m_password = m_settings.password1;
        const bool local = !fb::isServerName(m_databaseName);
        if (local) {
            // Before the engine writes anything into it (an attach updates the header).
            const DbOpenFailure file = checkDatabaseFile(m_databaseName);
            if (file.fault != DbOpenFault::None)
                return fail(file, file.text);
        }
        bool refused = true;
        fb::DbError last(QString{});
        for (const QString& password : {m_settings.password1, m_settings.password2}) {
            try {
                IBDatabase.attach(m_databaseName,
                                  fb::AttachParams{m_settings.userName, password, m_settings.role});
                m_password = password;
                break;
            } catch (const fb::DbError& e) {
                refused = refused && e.gdsCode() == isc_login;
                last = e;
                // Only a refused login is worth a second try; a missing file stays missing.
                if (e.gdsCode() != isc_login)
                    break;
            }
        }
        // Only when every password was refused is it a credentials problem; a missing file or
        // an unreachable server is reported by the caller's own message.
        if (!IBDatabase.isAttached() && refused) {
            showMessage(QStringLiteral("Usuário/Senha de BD incorreto!"), QStringLiteral("ERRO"),
                        MsgButtons::OkCancel, MsgIcon::Error);
            m_openFailureShown = true;
        }
        if (!IBDatabase.isAttached())
            return fail(describeOpenError(last, m_databaseName), last.statusText() + u' ' + last.message());
        const DbOpenFailure tables = checkSystemTables(IBDatabase, m_databaseName);
        if (tables.fault != DbOpenFault::None) {
            IBDatabase.detach();
            return fail(tables, tables.text);
        }
        // An older schema is upgraded here (its safety copy beside the workstation's database
        // file), a newer one refused: every road into the database passes this point.
        const DbOpenFailure schema = bringSchemaUpToDate(
            IBDatabase, fb::AttachParams{m_settings.userName, m_password, m_settings.role},
            QFileInfo(path).absolutePath());
        if (schema.fault != DbOpenFault::None) {
            IBDatabase.detach();
            return fail(schema, schema.text);
        }
        PConnectDataBase();
        return true;
    } catch (const fb::DbError& e) {
        try {
            PDesconectionDataBase();
        } catch (const fb::DbError&) {
        }
        return fail(describeOpenError(e, m_databaseName), e.statusText() + u' ' + e.message());
    }
}

void TDMPrincipal::PConnectDataBase()
{
    if (!IBDatabase.isAttached()) {
        // A reconnect (around a backup restore) logs in as the last successful login did.
        IBDatabase.attach(m_databaseName, fb::AttachParams{m_settings.userName, m_password, m_settings.role});
    }
    if (!IBTransaction.isActive())
        startReading();
    openTables();
}

// PSetDataBaseName and the destructor call this whether or not a database is open. The order
// matters: statements first, then the transaction, then the connection they both depend on.
void TDMPrincipal::PDesconectionDataBase()
{
    // Statements belong to the connection: the next one prepares them anew.
    for (DataSet* ds : allDataSets())
        ds->unprepare();
    if (IBTransaction.isActive()) {
        try {
            IBTransaction.rollback();
        } catch (const fb::DbError&) {
            // A lost connection cannot roll back; detaching below cleans up.
        }
    }
    IBDatabase.detach();
}

void TDMPrincipal::PCommitDataBase()
{
    // With a unit open the data sets are not closed or reopened either, so the tables are not
    // refreshed until the unit ends.
    if (m_unit)
        return;
    commitNow();
}

void TDMPrincipal::startReading()
{
    fb::TransactionParams reading;
    reading.readOnly = true;
    IBTransaction.start(reading);
    m_writing = false;
}

void TDMPrincipal::beginWrite()
{
    if (m_writing || !IBDatabase.isAttached())
        return;
    closeAll();
    if (IBTransaction.isActive())
        IBTransaction.commit(); // read-only: nothing to keep
    // A row another workstation is writing is waited for a little, in the server's queue
    // (first come, first served), rather than refused at once; what still conflicts is
    // retried by the caller (SaveRetry.h).
    fb::TransactionParams writing;
    writing.wait = true;
    writing.lockTimeoutSeconds = kWriteLockTimeoutSeconds;
    IBTransaction.start(writing);
    m_writing = true;
    openTables();
}

void TDMPrincipal::commitNow()
{
    closeAll();
    try {
        IBTransaction.commit();
    } catch (const fb::DbError&) {
        try {
            IBTransaction.rollback();
        } catch (const fb::DbError&) {
        }
        startReading();
        openTables();
        throw;
    }
    startReading();
    openTables();
}

void TDMPrincipal::PRollbackDataBase()
{
    closeAll();
    if (IBTransaction.isActive()) {
        try {
            IBTransaction.rollback();
        } catch (const fb::DbError&) {
            // A lost connection has nothing left to undo: the server dropped the work with it.
        }
    }
    m_writing = false;
    if (!IBDatabase.isAttached())
        return;
    startReading();
    openTables();
}

void TDMPrincipal::prepareOperation(const QString& sql, const SqlParams& params)
{
    IBOperation.close();
    IBOperation.setSql(sql);
    // Values left from the previous statement must not carry over, as setParam below touches only
    // the names given.
    IBOperation.clearParams();
    for (const auto& p : params)
        IBOperation.setParam(p.first, p.second);
}

QVariantMap TDMPrincipal::executeProcedure(const QString& sql, const SqlParams& params, bool commit)
{
    beginWrite();
    prepareOperation(sql, params);
    IBOperation.execSql();
    const QVariantMap outputs = IBOperation.record();
    IBOperation.close();
    if (commit)
        PCommitDataBase();
    return outputs;
}

int TDMPrincipal::executeInsert(const QString& sql, const SqlParams& params)
{
    // Run without a commit so that a row whose code is missing can still be rolled back.
    const QVariantMap out = executeProcedure(sql, params, false);
    const int code = out.value(QStringLiteral("CODIGO")).toInt();
    if (code > 0) {
        PCommitDataBase();
        return code;
    }
    // Not committed: the row without a known code goes (a unit of work rolls back as a whole).
    if (!m_unit)
        PRollbackDataBase();
    // The third word of the statement is the procedure's name: "Execute Procedure InsertLaudos
    // :CodPaciente,..." gives "InsertLaudos".
    throw fb::DbError(QStringLiteral("O banco de dados não devolveu o código do novo registro (%1). "
                                     "O banco foi criado por uma versão anterior do programa?")
                          .arg(sql.section(QLatin1Char(' '), 2, 2)));
}

QVariant TDMPrincipal::selectValue(const QString& sql, const SqlParams& params, const QString& column)
{
    prepareOperation(sql, params);
    IBOperation.open();
    // Read before the close, which ends access to the row.
    const QVariant v = IBOperation.value(column);
    IBOperation.close();
    return v;
}

QVariantMap TDMPrincipal::selectRecord(const QString& sql, const SqlParams& params)
{
    prepareOperation(sql, params);
    IBOperation.open();
    const QVariantMap row = IBOperation.record();
    IBOperation.close();
    return row;
}

QList<QVariantMap> TDMPrincipal::selectRecords(const QString& sql, const SqlParams& params)
{
    prepareOperation(sql, params);
    IBOperation.open();
    QList<QVariantMap> rows;
    // An empty result skips the loop and gives an empty list. Since the rows are copied, the
    // caller may run other statements while going through them.
    for (; !IBOperation.isEmpty() && !IBOperation.eof(); IBOperation.next())
        rows << IBOperation.record();
    IBOperation.close();
    return rows;
}

QVariantList TDMPrincipal::selectColumn(const QString& sql, const SqlParams& params, const QString& column)
{
    prepareOperation(sql, params);
    IBOperation.open();
    QVariantList values;
    // Null values are kept, so the list has one entry per row.
    for (; !IBOperation.isEmpty() && !IBOperation.eof(); IBOperation.next())
        values << IBOperation.value(column);
    IBOperation.close();
    return values;
}

} // namespace lumetra

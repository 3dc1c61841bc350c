#include "SchemaUpgrade.h"

#include "BuildInfo.h"
#include "ClinicRole.h"
#include "SafeFile.h"
#include "SqlScript.h"
#include "SupportLog.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

static void initUpgradeResources()
{
    Q_INIT_RESOURCE(lumetra_data_sql);
}

namespace lumetra {

Q_LOGGING_CATEGORY(lcSchema, "lumetra.database.schema")

namespace {

const QString kStepDir = QStringLiteral(":/lumetra/sql/upgrade");

QList<SchemaStep>& testSteps()
{
    static QList<SchemaStep> steps;
    return steps;
}

QList<SchemaStep> builtInSteps()
{
    initUpgradeResources();
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})_([A-Za-z0-9_]+)\\.sql$"));
    QList<SchemaStep> steps;
    const QStringList names = QDir(kStepDir).entryList(QDir::Files, QDir::Name);
    for (const QString& file : names) {
        const auto m = pattern.match(file);
        if (!m.hasMatch())
            continue;
        QFile f(kStepDir + u'/' + file);
        if (!f.open(QIODevice::ReadOnly))
            throw fb::DbError(QStringLiteral("Script interno ausente: %1").arg(file));
        steps << parseSchemaStep(m.captured(1).toInt(), file.chopped(4), QString::fromUtf8(f.readAll()));
    }
    return steps;
}

/// One value of a read-only query without parameters.
QVariant scalar(fb::Connection& db, const QString& sql)
{
    return fb::queryRows(db, sql).value(0).value(0);
}

bool relationExists(fb::Connection& db, const char* name)
{
    // The names come from this file only.
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'")
                          .arg(QLatin1String(name)))
               .toInt() > 0;
}

struct SchemaState
{
    int version = 0;
    bool versioned = false; ///< VERSAOBANCO exists
    QSet<int> recorded;     ///< its VERSAO values
};

SchemaState readSchemaState(fb::Connection& db)
{
    SchemaState state;
    if (!relationExists(db, "PACIENTES"))
        throw fb::DbError(QStringLiteral("A base de dados não tem as tabelas do programa (PACIENTES)."));
    state.versioned = relationExists(db, "VERSAOBANCO");
    if (state.versioned) {
        for (const fb::Row& row : fb::queryRows(db, QStringLiteral("SELECT VERSAO FROM VERSAOBANCO")))
            state.recorded.insert(row.value(0).toInt());
        state.version = state.recorded.isEmpty()
                            ? kBaseSchemaVersion
                            : *std::max_element(state.recorded.begin(), state.recorded.end());
        return state;
    }
    const int outputs =
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS "
                                  "WHERE RDB$PROCEDURE_NAME = 'INSERTEXAMES' AND RDB$PARAMETER_TYPE = 1"))
            .toInt();
    state.version = outputs > 0 ? kBaseSchemaVersion : 0;
    return state;
}

QList<SchemaStep> pendingSteps(const SchemaState& state)
{
    QList<SchemaStep> pending;
    for (const SchemaStep& step : schemaSteps()) {
        const bool needed = state.versioned
                                ? step.version > kBaseSchemaVersion && !state.recorded.contains(step.version)
                                : step.version > state.version;
        if (needed)
            pending << step;
    }
    return pending;
}

void ensureVersionTable(fb::Connection& db)
{
    if (relationExists(db, "VERSAOBANCO"))
        return;
    fb::runSqlScript(db, QStringLiteral("CREATE TABLE VERSAOBANCO (\n"
                                        "    VERSAO     INTEGER NOT NULL,\n"
                                        "    APLICADAEM TIMESTAMP NOT NULL,\n"
                                        "    PROGRAMA   VARCHAR(40) NOT NULL,\n"
                                        "    DESCRICAO  VARCHAR(120),\n"
                                        "    CONSTRAINT PK_VERSAOBANCO PRIMARY KEY (VERSAO));"));
}

void recordVersion(fb::Transaction& tr, int version, const QString& description)
{
    fb::Statement st(tr);
    st.prepare(QStringLiteral("INSERT INTO VERSAOBANCO (VERSAO, APLICADAEM, PROGRAMA, DESCRICAO) "
                              "VALUES (:VERSAO, CURRENT_TIMESTAMP, :PROGRAMA, :DESCRICAO)"));
    st.bind(QStringLiteral("VERSAO"), version);
    st.bind(QStringLiteral("PROGRAMA"), programVersionText());
    st.bind(QStringLiteral("DESCRICAO"), description.left(120));
    st.execute();
}

void applyStep(fb::Connection& db, const SchemaStep& step)
{
    qCInfo(lcSchema).noquote() << "applying step" << step.name << "to" << db.databaseName();
    ensureVersionTable(db);
    if (!step.metadata.trimmed().isEmpty())
        fb::runSqlScript(db, step.metadata);
    // The data see the committed metadata; they and the step's record commit as one.
    fb::Transaction tr(db);
    tr.start(fb::TransactionParams{});
    for (const QString& statement : fb::splitSqlScript(step.data))
        fb::executeImmediate(tr, statement);
    recordVersion(tr, step.version, step.name);
    tr.commit();
}

QString tooNewText(int database, int program)
{
    return QStringLiteral(
               "A base de dados está na versão %1 do esquema, mais nova que a versão %2 que este "
               "programa conhece. Ela foi atualizada por uma versão mais nova do programa: instale "
               "essa versão nesta estação antes de usá-la. Nada foi alterado.")
        .arg(database)
        .arg(program);
}

QString busyText(const SchemaUpgradeResult& result)
{
    return QStringLiteral(
               "A base de dados precisa ser atualizada da versão %1 para a versão %2 do esquema, e isso só "
               "pode ser feito com as outras estações desconectadas. Feche o programa em: %3. Depois "
               "inicie-o de novo nesta estação.")
        .arg(result.databaseVersion)
        .arg(result.programVersion)
        .arg(result.attachments.join(QStringLiteral(", ")));
}

/// Who else is attached to the server's database: "workstation (program)", one per attachment.
QStringList otherAttachments(fb::Connection& db)
{
    QStringList others;
    const auto list = fb::queryRows(
        db, QStringLiteral("SELECT MON$REMOTE_HOST, MON$REMOTE_ADDRESS, MON$REMOTE_PROCESS, MON$USER "
                           "FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                           "AND MON$SYSTEM_FLAG = 0"));
    for (const fb::Row& row : list) {
        QString host = row.value(0).toString().trimmed();
        if (host.isEmpty())
            host = row.value(1).toString().trimmed();
        if (host.isEmpty())
            host = QStringLiteral("estação desconhecida");
        const QString process = QFileInfo(row.value(2).toString().trimmed()).fileName();
        others << (process.isEmpty() ? host : QStringLiteral("%1 (%2)").arg(host, process));
    }
    others.removeDuplicates();
    return others;
}

/// True when the login may change the schema: SYSDBA, the database's owner, or the admin role.
bool mayChangeSchema(fb::Connection& db)
{
    const auto list = fb::queryRows(
        db, QStringLiteral("SELECT CURRENT_USER, CURRENT_ROLE, (SELECT FIRST 1 RDB$OWNER_NAME FROM "
                           "RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PACIENTES') FROM RDB$DATABASE"));
    if (list.isEmpty())
        return false;
    const QString user = list.first().value(0).toString().trimmed().toUpper();
    const QString role = list.first().value(1).toString().trimmed().toUpper();
    const QString owner = list.first().value(2).toString().trimmed().toUpper();
    return user == QLatin1String("SYSDBA") || user == owner || role == QLatin1String("RDB$ADMIN");
}

QString safetyCopyPath(const SchemaUpgradeRequest& request, int fromVersion, bool server)
{
    QString dir = request.safetyDir;
    QString base = QStringLiteral("DATABASE");
    if (!server) {
        const QFileInfo file(request.databaseName);
        if (dir.isEmpty())
            dir = file.absolutePath();
        base = file.fileName();
    } else if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        dir = QDir::tempPath();
    }
    return QDir(dir).filePath(
        QStringLiteral("%1.versao%2.%3")
            .arg(base)
            .arg(fromVersion)
            .arg(server ? QStringLiteral("seguranca.fbk") : QStringLiteral("seguranca")));
}

/// gbak with the login in its environment (never on its command line, where `ps` shows it).
bool runGbak(const QStringList& arguments, const fb::AttachParams& login, QString* output)
{
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty()) {
        *output = QStringLiteral("O programa gbak (pacote firebird3.0-utils) não foi encontrado.");
        return false;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), login.userName);
    env.insert(QStringLiteral("ISC_PASSWORD"), login.password);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(gbak, arguments);
    if (!process.waitForStarted(10000)) {
        *output = QStringLiteral("Não foi possível iniciar %1.").arg(gbak);
        return false;
    }
    process.waitForFinished(-1);
    *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

/// A copy of the closed database file with the original's mode and group.
bool copyDatabaseFile(const QString& from, const QString& to, const QString& modeOf, QString* error)
{
    struct stat st
    {
    };
    const bool known = ::stat(QFile::encodeName(modeOf).constData(), &st) == 0;
    const mode_t mask = ::umask(077); // the copy is never readable by others, even for a moment
    const SafeCopy copy = copyFileSafely(from, to);
    ::umask(mask);
    if (!copy.ok) {
        *error = copy.error;
        return false;
    }
    if (known) {
        const QByteArray native = QFile::encodeName(to);
        if (::chown(native.constData(), uid_t(-1), st.st_gid) != 0) {
            // Not in the group any more: owner-only is the safe side.
        }
        ::chmod(native.constData(), st.st_mode & 0660);
    }
    return true;
}

bool takeSafetyCopy(const SchemaUpgradeRequest& request, bool server, const QString& path, QString* error)
{
    QFile::remove(path);
    if (!server)
        return copyDatabaseFile(request.databaseName, path, request.databaseName, error);
    const mode_t mask = ::umask(077);
    const bool ok = runGbak({QStringLiteral("-b"), QStringLiteral("-g"), request.databaseName, path},
                            request.login, error);
    ::umask(mask);
    if (!ok || QFileInfo(path).size() == 0) {
        QFile::remove(path);
        return false;
    }
    return true;
}

bool putSafetyCopyBack(const SchemaUpgradeRequest& request, bool server, const QString& path, QString* error)
{
    if (!server)
        return copyDatabaseFile(path, request.databaseName, request.databaseName, error);
    return runGbak({QStringLiteral("-rep"), path, request.databaseName}, request.login, error);
}

/// A database of gigabytes must not leave one copy per upgrade: the newest one stays.
void removeOlderSafetyCopies(const QString& kept)
{
    const QFileInfo file(kept);
    const QString base = file.fileName().section(QStringLiteral(".versao"), 0, 0);
    QDir dir = file.absoluteDir();
    for (const QString& name : dir.entryList({base + QStringLiteral(".versao*.seguranca*")}, QDir::Files))
        if (name != file.fileName())
            dir.remove(name);
}

fb::AttachParams administratorLogin(const fb::AttachParams& login)
{
    const QString user = qEnvironmentVariable("ISC_USER");
    const QString password = qEnvironmentVariable("ISC_PASSWORD");
    if (!user.isEmpty() && !password.isEmpty())
        return fb::AttachParams{user, password};
    return login;
}

} // namespace

SchemaStep parseSchemaStep(int version, const QString& name, const QString& script)
{
    static const QRegularExpression separator(QStringLiteral("^--\\s*DADOS\\s*$"),
                                              QRegularExpression::MultilineOption);
    SchemaStep step;
    step.version = version;
    step.name = name;
    const auto m = separator.match(script);
    step.metadata = m.hasMatch() ? script.left(m.capturedStart()) : script;
    step.data = m.hasMatch() ? script.mid(m.capturedEnd()) : QString();
    return step;
}

QList<SchemaStep> schemaSteps()
{
    QList<SchemaStep> steps = builtInSteps();
    steps += testSteps();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const SchemaStep& a, const SchemaStep& b) { return a.version < b.version; });
    return steps;
}

int programSchemaVersion()
{
    int version = kBaseSchemaVersion;
    for (const SchemaStep& step : schemaSteps())
        version = std::max(version, step.version);
    return version;
}

int schemaVersion(fb::Connection& db)
{
    return readSchemaState(db).version;
}

int schemaVersion(TDMPrincipal& dm)
{
    return schemaVersion(dm.IBDatabase);
}

QString databaseIdentity(fb::Connection& db)
{
    if (!relationExists(db, "BANCO"))
        return {};
    return scalar(db, QStringLiteral("SELECT FIRST 1 IDENTIDADE FROM BANCO")).toString().trimmed();
}

QString databaseIdentity(TDMPrincipal& dm)
{
    return databaseIdentity(dm.IBDatabase);
}

void recordBaseSchema(fb::Connection& db)
{
    ensureVersionTable(db);
    fb::Transaction tr(db);
    tr.start(fb::TransactionParams{});
    recordVersion(tr, kBaseSchemaVersion, QStringLiteral("base: lumetra.sql e laudostexto.sql"));
    tr.commit();
}

void applyPendingSchemaSteps(fb::Connection& db)
{
    for (const SchemaStep& step : pendingSteps(readSchemaState(db))) {
        try {
            applyStep(db, step);
        } catch (const fb::DbError& e) {
            throw fb::DbError(QStringLiteral("A etapa %1 da atualização da base de dados falhou: %2")
                                  .arg(step.name, e.message()),
                              e.gdsCode(), e.sqlCode());
        }
    }
    grantClinicRole(db);
}

SchemaUpgradeResult upgradeSchema(const SchemaUpgradeRequest& request)
{
    SchemaUpgradeResult result;
    const bool server = fb::isServerName(request.databaseName);
    fb::Connection db;
    QList<SchemaStep> pending;
    try {
        result.programVersion = programSchemaVersion();
        db.attach(request.databaseName, request.login);
        const SchemaState state = readSchemaState(db);
        result.databaseVersion = state.version;
        if (state.version > result.programVersion) {
            result.outcome = SchemaOutcome::TooNew;
            result.message = tooNewText(state.version, result.programVersion);
            return result;
        }
        pending = pendingSteps(state);
        if (pending.isEmpty())
            return result;
        if (server) {
            result.attachments = otherAttachments(db);
            if (!result.attachments.isEmpty()) {
                result.outcome = SchemaOutcome::Busy;
                result.message = busyText(result);
                return result;
            }
            if (!mayChangeSchema(db)) {
                result.outcome = SchemaOutcome::NotAllowed;
                result.message =
                    QStringLiteral(
                        "A base de dados precisa ser atualizada da versão %1 para a versão %2 do esquema, "
                        "o que exige o usuário administrador do Firebird (dono da base ou SYSDBA). Peça ao "
                        "responsável pelo servidor que execute \"lumetra-cli db-upgrade\" com ISC_USER e "
                        "ISC_PASSWORD do administrador. Nada foi alterado.")
                        .arg(result.databaseVersion)
                        .arg(result.programVersion);
                return result;
            }
        }
        db.detach();
    } catch (const fb::DbError& e) {
        result.outcome = SchemaOutcome::Failed;
        result.message =
            QStringLiteral("Não foi possível ler a versão do esquema da base de dados. Nada foi alterado.");
        result.detail = e.statusText() + u' ' + e.message();
        return result;
    }

    result.safetyCopy = safetyCopyPath(request, result.databaseVersion, server);
    QString copyError;
    if (!takeSafetyCopy(request, server, result.safetyCopy, &copyError)) {
        result.outcome = SchemaOutcome::Failed;
        result.message =
            QStringLiteral("A cópia de segurança da base de dados (%1) não pôde ser feita antes da "
                           "atualização; a base não foi alterada. Verifique o espaço livre no disco.")
                .arg(result.safetyCopy);
        result.detail = copyError;
        result.safetyCopy.clear();
        return result;
    }
    qCInfo(lcSchema).noquote() << "safety copy of" << request.databaseName << "in" << result.safetyCopy;

    int index = 0;
    try {
        db.attach(request.databaseName, request.login);
        // A workstation that came in while the copy was taken would keep the steps from their
        // tables and the copy from being put back: look once more before anything changes.
        if (server) {
            result.attachments = otherAttachments(db);
            if (!result.attachments.isEmpty()) {
                db.detach();
                result.outcome = SchemaOutcome::Busy;
                result.message = busyText(result);
                return result;
            }
        }
        for (const SchemaStep& step : pending) {
            result.failedStep = step.name;
            if (request.progress)
                request.progress(step, index, int(pending.size()));
            applyStep(db, step);
            ++index;
        }
        result.failedStep = QStringLiteral("permissões da função da clínica");
        grantClinicRole(db);
        result.failedStep.clear();
        db.detach();
        result.outcome = SchemaOutcome::Upgraded;
        qCInfo(lcSchema).noquote() << "upgraded" << request.databaseName << "from schema version"
                                   << result.databaseVersion << "to" << result.programVersion;
        removeOlderSafetyCopies(result.safetyCopy);
        return result;
    } catch (const fb::DbError& e) {
        result.detail = e.statusText() + u' ' + e.message();
    }

    result.outcome = SchemaOutcome::Failed;
    try {
        db.detach();
    } catch (const fb::DbError&) {
        // A broken attachment goes anyway; the copy below replaces what it left.
    }
    QString restoreError;
    if (putSafetyCopyBack(request, server, result.safetyCopy, &restoreError)) {
        result.message =
            QStringLiteral("A atualização da base de dados da versão %1 para a versão %2 do esquema "
                           "falhou na etapa %3. A base de dados foi reposta como estava antes (cópia de "
                           "segurança %4). Entre em contato com o suporte técnico.")
                .arg(result.databaseVersion)
                .arg(result.programVersion)
                .arg(result.failedStep, result.safetyCopy);
    } else {
        result.message =
            QStringLiteral("A atualização da base de dados falhou na etapa %1 e a cópia de segurança "
                           "não pôde ser reposta. Não use o programa: a cópia está em %2; entre em "
                           "contato com o suporte técnico.")
                .arg(result.failedStep, result.safetyCopy);
        result.detail += QStringLiteral(" | reposição: ") + restoreError;
    }
    return result;
}

DbOpenFailure bringSchemaUpToDate(fb::Connection& attached, const fb::AttachParams& login,
                                  const QString& safetyDir)
{
    const QString name = attached.databaseName();
    int version = 0;
    int program = 0;
    bool pending = false;
    try {
        const SchemaState state = readSchemaState(attached);
        version = state.version;
        program = programSchemaVersion();
        pending = !pendingSteps(state).isEmpty();
    } catch (const fb::DbError& e) {
        qCWarning(lcSchema).noquote()
            << "schema version of" << name << "unreadable:" << e.statusText() << e.message();
        attached.detach();
        return {DbOpenFault::Other,
                QStringLiteral("Não foi possível ler a versão do esquema da base de dados %1.").arg(name)};
    }
    if (version > program) {
        qCWarning(lcSchema).noquote()
            << name << "has schema version" << version << "above the program's" << program;
        attached.detach();
        return {DbOpenFault::SchemaTooNew, tooNewText(version, program)};
    }
    if (!pending) {
        qCInfo(lcSupport).noquote() << "base de dados" << name << "na versão" << version << "do esquema";
        return {};
    }
    attached.detach();
    SchemaUpgradeRequest request;
    request.databaseName = name;
    request.login = administratorLogin(login);
    request.safetyDir = safetyDir;
    request.progress = [](const SchemaStep& step, int index, int count) {
        qCInfo(lcSchema).noquote() << "step" << index + 1 << "of" << count << ":" << step.name;
    };
    const SchemaUpgradeResult result = upgradeSchema(request);
    switch (result.outcome) {
    case SchemaOutcome::Current:
    case SchemaOutcome::Upgraded:
        break;
    case SchemaOutcome::TooNew:
        return {DbOpenFault::SchemaTooNew, result.message};
    case SchemaOutcome::Busy:
    case SchemaOutcome::NotAllowed:
        qCWarning(lcSchema).noquote() << "upgrade of" << name << "refused:" << result.message;
        return {DbOpenFault::SchemaUpgradeRefused, result.message};
    case SchemaOutcome::Failed:
        qCWarning(lcSchema).noquote()
            << "upgrade of" << name << "failed at" << result.failedStep << ":" << result.detail;
        return {DbOpenFault::SchemaUpgradeFailed, result.message};
    }
    attached.attach(name, login);
    return {};
}

void addSchemaStepForTesting(const SchemaStep& step)
{
    testSteps() << step;
}

void clearSchemaStepsForTesting()
{
    testSteps().clear();
}

} // namespace lumetra

// db-init creates a clinical database, on this workstation's disk or on a clinic's Firebird
// server; db-estacao gives one clinic workstation its own database user; share-mark writes the
// database's identity into a clinic's shared folder once. The administrator's password comes
// from Firebird's own ISC_USER/ISC_PASSWORD environment or from the connection file, never
// from the command line (where every user of the machine could read it).
#include "Command.h"

#include "ClinicRole.h"
#include "ClinicShare.h"
#include "ConnectionSettings.h"
#include "DatabaseCheck.h"
#include "DatabaseSetup.h"
#include "SchemaUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <ibase.h>

namespace lumetra::cli {

namespace {

struct AdminLogin
{
    QString user;
    QString password;
    QString from; ///< where it came from, for the message
};

/// ISC_USER/ISC_PASSWORD first (the administrator types them into the session that provisions),
/// else the connection file beside the settings file.
AdminLogin adminLogin(const Args& args)
{
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return {qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")),
                qEnvironmentVariable("ISC_PASSWORD"), QStringLiteral("ISC_USER/ISC_PASSWORD")};
    const QString path = connectionSettingsPath(QFileInfo(iniPath(args)).absolutePath());
    const ConnectionSettings s = loadConnectionSettings(path);
    return {s.userName, s.password1, QDir::toNativeSeparators(path)};
}

bool has(const fb::DbError& e, long code)
{
    return e.gdsCode() == code || e.codes().contains(code);
}

/// The reason a server refused to create or open a database, in plain words; the engine's
/// text goes to standard error's log line only through the caller.
QString serverReason(const fb::DbError& e, const QString& name, const AdminLogin& login)
{
    const QString server = name.section(u':', 0, 0);
    const QString path = name.section(u':', 1);
    if (has(e, isc_login))
        return QStringLiteral("o servidor %1 recusou o usuário %2 ou a sua senha (de %3).")
            .arg(server, login.user, login.from);
    if (has(e, isc_network_error) || has(e, isc_net_connect_err) || has(e, isc_unavailable))
        return QStringLiteral(
                   "o servidor %1 não responde: verifique o nome, a porta, se o Firebird está ativo nele e "
                   "se a rede permite a conexão.")
            .arg(server);
    if (has(e, isc_conf_access_denied))
        return QStringLiteral(
                   "o servidor %1 não permite bancos de dados em %2 (veja DatabaseAccess no firebird.conf "
                   "do servidor).")
            .arg(server, path);
    // The server says why in its operating system's words only (no error number travels).
    if (e.osError() == EEXIST ||
        (has(e, isc_io_create_err) && e.message().contains(QLatin1String("File exists"))))
        return QStringLiteral("%1 já existe no servidor; o banco de dados existente não foi alterado.")
            .arg(path);
    if (has(e, isc_io_create_err))
        return QStringLiteral(
                   "o servidor não conseguiu criar %1: confira se a pasta existe no servidor e se o "
                   "Firebird pode gravar nela.")
            .arg(path);
    if (e.osError() == ENOENT)
        return QStringLiteral("a pasta de %1 não existe no servidor.").arg(path);
    if (e.osError() == EACCES)
        return QStringLiteral("o servidor não tem permissão para gravar em %1.").arg(path);
    return describeOpenError(e, name).text;
}

void logEngine(const fb::DbError& e)
{
    std::fprintf(stderr, "lumetra-cli: detalhe do banco de dados: %s\n",
                 qPrintable(e.statusText() + u' ' + e.message()));
}

QString plainReason(const fb::DbError& e)
{
    return e.message().section(u'\n', 0, 0);
}

bool markShare(fb::Connection& admin, const QString& folder, QString* error)
{
    const QString identity = databaseIdentity(admin);
    if (identity.isEmpty()) {
        *error =
            QStringLiteral("o banco de dados ainda não tem identidade (tabela BANCO): abra-o uma vez com o "
                           "programa desta versão, que o atualiza, e repita.");
        return false;
    }
    return writeShareMarker(folder, identity, error);
}

int runDbInit(const QStringList& arguments)
{
    const Args args(arguments);
    if (!args.error().isEmpty())
        return fail("db-init", args.error(), 2);
    const QStringList known{QStringLiteral("grupo"), QStringLiteral("pasta-clinica"), QStringLiteral("ini")};
    if (!args.unknown(known).isEmpty())
        return fail("db-init", QStringLiteral("opção desconhecida: %1").arg(args.unknown(known).join(' ')),
                    2);
    if (args.positional().size() != 1)
        return fail("db-init",
                    QStringLiteral("uso: lumetra-cli db-init CAMINHO|SERVIDOR/PORTA:CAMINHO [--grupo GRUPO] "
                                   "[--pasta-clinica PASTA]"),
                    2);
    const QString given = args.positional().first();
    if (!fb::isServerName(given)) {
        if (args.has(QStringLiteral("pasta-clinica")))
            return fail("db-init",
                        QStringLiteral("--pasta-clinica só vale para um banco de dados num servidor"), 2);
        const QString path = QFileInfo(given).absoluteFilePath();
        if (QFileInfo::exists(given))
            return fail(
                "db-init",
                QStringLiteral("%1 já existe; o banco de dados existente não foi alterado.").arg(given));
        try {
            fb::CreateParams params;
            params.clinicGroup = args.value(QStringLiteral("grupo"));
            createClinicalDatabase(path, params);
        } catch (const fb::DbError& e) {
            return fail("db-init", e.message());
        }
        std::printf("banco de dados criado: %s\n", qPrintable(path));
        return 0;
    }

    const AdminLogin login = adminLogin(args);
    if (login.password.isEmpty())
        return fail("db-init",
                    QStringLiteral("a senha do administrador do servidor não foi dada: defina ISC_USER e "
                                   "ISC_PASSWORD nesta sessão (nunca na linha de comando)"));
    fb::CreateParams params;
    params.userName = login.user;
    params.password = login.password;
    try {
        createClinicalDatabase(given, params);
    } catch (const fb::DbError& e) {
        logEngine(e);
        // 3: it is there already (provisioning of a second workstation goes on with it).
        const bool exists = e.osError() == EEXIST ||
                            (has(e, isc_io_create_err) && e.message().contains(QLatin1String("File exists")));
        return fail("db-init",
                    QStringLiteral("o banco de dados não foi criado: ") + serverReason(e, given, login),
                    exists ? 3 : 1);
    }
    fb::Connection admin;
    try {
        admin.attach(given, fb::AttachParams{login.user, login.password, {}});
        grantClinicRole(admin);
    } catch (const fb::DbError& e) {
        logEngine(e);
        return fail("db-init",
                    QStringLiteral("banco de dados criado em %1, mas o papel %2 não pôde ser preparado: %3")
                        .arg(given, kClinicRole, serverReason(e, given, login)));
    }
    const QString folder = args.value(QStringLiteral("pasta-clinica"));
    if (!folder.isEmpty()) {
        QString error;
        try {
            if (!markShare(admin, QFileInfo(folder).absoluteFilePath(), &error))
                return fail(
                    "db-init",
                    QStringLiteral("banco de dados criado em %1, mas a pasta da clínica não foi marcada: %2")
                        .arg(given, error));
        } catch (const fb::DbError& e) {
            logEngine(e);
            return fail(
                "db-init",
                QStringLiteral("banco de dados criado em %1, mas a pasta da clínica não foi marcada: %2")
                    .arg(given, plainReason(e)));
        }
    }
    std::printf("banco de dados criado: %s (papel %s)\n", qPrintable(given), qPrintable(kClinicRole));
    return 0;
}

/// Writes the connection file of a clinic workstation: its own user's password, no
/// administrator's, owner-only from the first byte.
bool writeClinicConnection(const QString& path, const ConnectionSettings& s, QString* error)
{
    const QString temp = path + QStringLiteral(".novo");
    QFile::remove(temp);
    if (!writeConnectionSettings(temp, s) ||
        ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        *error = QStringLiteral("não foi possível gravar %1").arg(path);
        return false;
    }
    return true;
}

int runDbStation(const QStringList& arguments)
{
    const Args args(arguments, {QStringLiteral("backup")});
    const QStringList known{QStringLiteral("ini"),     QStringLiteral("servidor"),
                            QStringLiteral("usuario"), QStringLiteral("pasta-clinica"),
                            QStringLiteral("estacao"), QStringLiteral("backup")};
    if (!args.error().isEmpty())
        return fail("db-estacao", args.error(), 2);
    if (!args.unknown(known).isEmpty() || !args.positional().isEmpty())
        return fail(
            "db-estacao",
            QStringLiteral("opção desconhecida: %1").arg((args.unknown(known) + args.positional()).join(' ')),
            2);
    const QString server = args.value(QStringLiteral("servidor"));
    const QString user = args.value(QStringLiteral("usuario")).toUpper();
    const QString folder = args.value(QStringLiteral("pasta-clinica"));
    if (!fb::isServerName(server) || user.isEmpty() || folder.isEmpty())
        return fail(
            "db-estacao",
            QStringLiteral("uso: lumetra-cli db-estacao --servidor SERVIDOR/PORTA:CAMINHO --usuario NOME "
                           "--pasta-clinica PASTA [--estacao NOME] [--backup] [--ini VK1200.ini]"),
            2);
    if (!isValidClinicUserName(user))
        return fail("db-estacao",
                    QStringLiteral("--usuario: letras, algarismos e \"_\", até 31, começando por letra "
                                   "(e nunca SYSDBA)"),
                    2);
    if (!qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return fail(
            "db-estacao",
            QStringLiteral("defina ISC_USER e ISC_PASSWORD (o administrador do servidor) nesta sessão"));
    const AdminLogin login = adminLogin(args);
    ConnectionSettings s;
    s.serverName = server;
    s.userName = user;
    s.password1 = newClinicPassword();
    s.password2 = s.password1;
    s.role = kClinicRole;
    s.sharedFolder = QFileInfo(folder).absoluteFilePath();
    s.workstation = args.value(QStringLiteral("estacao"));
    try {
        fb::Connection admin;
        admin.attach(server, fb::AttachParams{login.user, login.password, {}});
        grantClinicRole(admin);
        createClinicUser(admin, user, s.password1);
        if (args.has(QStringLiteral("backup"))) {
            // Its own login for the server's copy tool, so that the everyday user stays limited.
            s.backupUser = user.left(28) + QStringLiteral("_BK");
            s.backupPassword = newClinicPassword();
            createBackupUser(admin, s.backupUser, s.backupPassword);
        }
    } catch (const fb::DbError& e) {
        logEngine(e);
        return fail("db-estacao",
                    QStringLiteral("o usuário da estação não foi criado: ") + serverReason(e, server, login));
    }
    // The workstation proves it can log in as itself before its file is replaced.
    try {
        fb::Connection mine;
        mine.attach(server, fb::AttachParams{s.userName, s.password1, s.role});
    } catch (const fb::DbError& e) {
        logEngine(e);
        return fail("db-estacao", QStringLiteral("o usuário %1 foi criado, mas não consegue entrar: %2")
                                      .arg(user, serverReason(e, server, login)));
    }
    QString error;
    const QString path = connectionSettingsPath(QFileInfo(iniPath(args)).absolutePath());
    if (!writeClinicConnection(path, s, &error))
        return fail("db-estacao", error);
    std::printf("estação preparada: usuário %s, papel %s, %s\n", qPrintable(user), qPrintable(kClinicRole),
                qPrintable(path));
    return 0;
}

int runShareMark(const QStringList& arguments)
{
    const Args args(arguments);
    const QStringList known{QStringLiteral("ini")};
    if (!args.error().isEmpty() || !args.unknown(known).isEmpty() || !args.positional().isEmpty())
        return fail("share-mark", QStringLiteral("uso: lumetra-cli share-mark [--ini VK1200.ini]"), 2);
    const QString path = connectionSettingsPath(QFileInfo(iniPath(args)).absolutePath());
    const ConnectionSettings s = loadConnectionSettings(path);
    if (!s.clinicMode())
        return fail("share-mark", QStringLiteral("%1 não define SERVIDOR e PASTACLINICA").arg(path));
    const QString folder = QDir::cleanPath(s.sharedFolder);
    if (!QFileInfo(folder).isDir())
        return fail("share-mark",
                    QStringLiteral("a pasta da clínica %1 não existe (o compartilhamento está montado?)")
                        .arg(folder));
    try {
        fb::Connection c;
        c.attach(s.serverName, fb::AttachParams{s.userName, s.password1, s.role});
        QString error;
        if (!markShare(c, folder, &error))
            return fail("share-mark", error);
    } catch (const fb::DbError& e) {
        logEngine(e);
        return fail("share-mark", describeOpenError(e, s.serverName).text);
    }
    std::printf("pasta da clínica marcada: %s\n", qPrintable(QDir(folder).filePath(kShareMarkerName)));
    return 0;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND(
    "db-init",
    "CAMINHO|SERVIDOR/PORTA:CAMINHO [--grupo GRUPO] [--pasta-clinica PASTA]\n"
    "      cria um banco de dados novo (recusa um existente); num servidor com a senha de ISC_USER/"
    "ISC_PASSWORD ou do arquivo de conexão, o papel da clínica e a marca da pasta da clínica",
    lumetra::cli::runDbInit, false);
LUMETRA_CLI_COMMAND(
    "db-estacao",
    "--servidor SERVIDOR/PORTA:CAMINHO --usuario NOME --pasta-clinica PASTA [--estacao NOME] [--backup]\n"
    "      cria o usuário desta estação no servidor (ISC_USER/ISC_PASSWORD do administrador) e grava "
    "o seu arquivo de conexão (--backup: também um usuário para o backup do banco)",
    lumetra::cli::runDbStation, false);
LUMETRA_CLI_COMMAND("share-mark",
                    "[--ini VK1200.ini]  grava a identidade do banco de dados na pasta da clínica (uma vez)",
                    lumetra::cli::runShareMark, false);

#include "DiagnosticsArchive.h"

#include "BuildInfo.h"
#include "ConnectionSettings.h"
#include "DatabaseStatus.h"
#include "IniFile.h"
#include "SafeFile.h"
#include "SchemaUpgrade.h"
#include "SupportLog.h"
#include "UBVersionInfo.h"
#include "backup/BackupState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace lumetra {

namespace {

const QString kRoot = QStringLiteral("diagnostico");
const QString kRemoved = QStringLiteral("(removida)");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Every value of a key that names a password, in any settings file, is removed.
QByteArray withoutPasswordKeys(const QByteArray& text)
{
    static const QRegularExpression secretKey(
        QStringLiteral("^(\\s*[^=;\\[\\r\\n]*(SENHA|PASSWORD|PASSWD|PWD|SECRET|SEGREDO)[^=\\r\\n]*=).*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QString latin = QString::fromLatin1(text);
    latin.replace(secretKey, QStringLiteral("\\1") + kRemoved);
    return latin.toLatin1();
}

class Staging
{
public:
    explicit Staging(QStringList secrets) : m_secrets(std::move(secrets))
    {
        QDir(m_dir.path()).mkpath(kRoot);
    }
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.filePath(kRoot); }
    QString base() const { return m_dir.path(); }

    /// Writes a part; any password of the clinic that a file would carry is cut out of it.
    void add(const QString& name, QByteArray bytes)
    {
        for (const QString& secret : m_secrets) {
            for (const QByteArray& form : {secret.toUtf8(), secret.toLatin1()})
                bytes.replace(form, kRemoved.toUtf8());
        }
        const QString path = QDir(root()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        m_parts << kRoot + u'/' + name;
    }
    void addText(const QString& name, const QStringList& lines)
    {
        add(name, (lines.join(u'\n') + u'\n').toUtf8());
    }
    const QStringList& parts() const { return m_parts; }

private:
    QTemporaryDir m_dir;
    QStringList m_secrets;
    QStringList m_parts;
};

QString moduleLine(const QString& role, const QString& path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("%1: não configurado").arg(role);
    const QFileInfo file(path);
    if (!file.isFile())
        return QStringLiteral("%1: %2 (ausente)").arg(role, path);
    const QString version = TBVersionInfo::FileVersionNumbers(path);
    return QStringLiteral("%1: %2 versão %3, %4 bytes")
        .arg(role, path, version.isEmpty() ? QStringLiteral("desconhecida") : version)
        .arg(file.size());
}

} // namespace

QString defaultDiagnosticsFileName()
{
    return QStringLiteral("diagnostico-%1-%2.tar.gz")
        .arg(support::workstationName(),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

DiagnosticsResult writeDiagnosticsArchive(const QString& iniFile, const QString& outFile)
{
    DiagnosticsResult result;
    const QFileInfo ini(iniFile);
    if (!ini.isFile()) {
        result.error = QStringLiteral("O arquivo de configurações %1 não foi encontrado.").arg(iniFile);
        return result;
    }
    const QString workstation = ini.absolutePath();
    const QString connectionFile = connectionSettingsPath(workstation);
    const ConnectionSettings connection = loadConnectionSettings(connectionFile);
    QStringList secrets;
    for (const QString& s :
         {connection.password1, connection.password2, qEnvironmentVariable("ISC_PASSWORD")})
        if (s.size() >= 4) // shorter ones would cut ordinary text; their keys are removed anyway
            secrets << s;
    Staging staging(secrets);
    if (!staging.isValid()) {
        result.error = QStringLiteral("Não foi possível criar uma pasta temporária para o diagnóstico.");
        return result;
    }
    const IniFile settings(iniFile);

    // The support log and its predecessor.
    const QDir logs(support::logDirFor(workstation));
    for (const QString& name : logs.entryList({QStringLiteral("lumetra.log*")}, QDir::Files, QDir::Name))
        staging.add(QStringLiteral("registros/") + name, readAll(logs.filePath(name)));

    // The settings, passwords removed (the connection file's never leave in any form).
    staging.add(QStringLiteral("configuracoes/") + ini.fileName(), withoutPasswordKeys(readAll(iniFile)));
    if (QFileInfo(connectionFile).isFile()) {
        staging.addText(QStringLiteral("configuracoes/Conexao.ini"),
                        {QStringLiteral("[CONEXAO]"), QStringLiteral("SENHA1=") + kRemoved,
                         QStringLiteral("SENHA2=") + kRemoved,
                         QStringLiteral("USUARIO=") + connection.userName,
                         QStringLiteral("SERVIDOR=") + connection.serverName});
    }
    const QString section = QStringLiteral("MODULOS");
    const QList<QPair<QString, QString>> modules = {
        {QStringLiteral("captura"), settings.readString(section, QStringLiteral("DIGITALIZACAO"))},
        {QStringLiteral("captura de ortoceratologia"),
         settings.readString(section, QStringLiteral("DIGITALIZACAO_ORTO"))},
        {QStringLiteral("processamento"), settings.readString(section, QStringLiteral("PROCESSAMENTO"))},
        {QStringLiteral("processamento de ortoceratologia"),
         settings.readString(section, QStringLiteral("PROCESSAMENTO_ORTO"))},
        {QStringLiteral("backup"), settings.readString(QStringLiteral("BACKUP"), QStringLiteral("MODULO"))},
        {QStringLiteral("dados do cone"), QDir(workstation).filePath(QStringLiteral("ViruZere.so"))},
    };
    // The modules' own settings lie beside them (the workstation's own files are taken above).
    QStringList moduleDirs;
    for (const auto& m : modules)
        if (!m.second.isEmpty() && QFileInfo(m.second).absolutePath() != QDir(workstation).absolutePath())
            moduleDirs << QFileInfo(m.second).absolutePath();
    moduleDirs.removeDuplicates();
    for (const QString& dir : moduleDirs)
        for (const QString& name : QDir(dir).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
            staging.add(QStringLiteral("configuracoes/modulos/") + name,
                        withoutPasswordKeys(readAll(QDir(dir).filePath(name))));

    // The modules with their versions, as stamped into each file.
    QStringList moduleLines{QStringLiteral("Módulos da estação %1").arg(support::workstationName()),
                            QString()};
    for (const auto& m : modules)
        moduleLines << moduleLine(m.first, m.second);
    const QString mapDir = settings.readString(section, QStringLiteral("DIRMAPAS"));
    const QStringList maps = QDir(mapDir).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    moduleLines << QString() << QStringLiteral("mapas em %1: %2").arg(mapDir).arg(maps.size());
    for (const QString& name : maps)
        moduleLines << moduleLine(QStringLiteral("mapa"), QDir(mapDir).filePath(name));
    staging.addText(QStringLiteral("modulos.txt"), moduleLines);

    // The database, looked at only.
    const QString databaseDir =
        settings.readString(QStringLiteral("DIRETORIOS"), QStringLiteral("BANCODADOS"));
    QStringList databaseLines;
    try {
        fb::Connection db;
        attachForStatus(db, QDir(databaseDir).filePath(QStringLiteral("DATABASE.GDB")), connection);
        databaseLines = describeDatabaseStatus(db);
    } catch (const fb::DbError& e) {
        databaseLines << QStringLiteral("a base de dados não pôde ser aberta: ") + e.message().simplified();
    }
    staging.addText(QStringLiteral("base-de-dados.txt"), databaseLines);

    // The last backup.
    const QString stateFile = QDir(settings.readString(QStringLiteral("DIRETORIOS"), QStringLiteral("DIRCT")))
                                  .filePath(QStringLiteral("BackUp.ini"));
    const QDateTime last = TBBackupState::lastBackupOf(stateFile);
    QStringList backupLines{QStringLiteral("último backup: ") +
                                (last.isValid() ? last.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                                : QStringLiteral("nenhum registrado")),
                            QStringLiteral("arquivo de estado: ") + stateFile, QString()};
    backupLines << QString::fromLatin1(withoutPasswordKeys(readAll(stateFile)))
                       .split(QRegularExpression(QStringLiteral("\r?\n")));
    staging.addText(QStringLiteral("ultimo-backup.txt"), backupLines);

    QStringList readme{
        QStringLiteral("Diagnóstico do Lumetra"),
        QStringLiteral("gerado em: ") +
            QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
        QStringLiteral("programa: Lumetra %1 (revisão %2)").arg(programVersionText(), sourceRevision()),
        QStringLiteral("versão do esquema do programa: %1").arg(programSchemaVersion()),
        QStringLiteral("estação: ") + support::workstationName(),
        QStringLiteral("pasta da estação: ") + workstation,
        QString(),
        QStringLiteral("As senhas foram removidas das configurações."),
        QString(),
        QStringLiteral("Conteúdo:")};
    readme << staging.parts();
    staging.addText(QStringLiteral("LEIAME.txt"), readme);

    // tar writes a temporary beside the target; only a whole archive takes the target's name.
    const QString tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
    if (tar.isEmpty()) {
        result.error = QStringLiteral("O programa tar não foi encontrado nesta estação.");
        return result;
    }
    const QFileInfo out(outFile);
    if (!out.absoluteDir().exists()) {
        result.error = QStringLiteral("A pasta %1 não existe.").arg(out.absolutePath());
        return result;
    }
    QTemporaryFile temporary(
        out.absoluteDir().filePath(QStringLiteral(".") + out.fileName() + QStringLiteral(".XXXXXX")));
    if (!temporary.open()) {
        result.error = QStringLiteral("Não foi possível gravar na pasta %1.").arg(out.absolutePath());
        return result;
    }
    temporary.close();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(
        tar, {QStringLiteral("-czf"), temporary.fileName(), QStringLiteral("-C"), staging.base(), kRoot});
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.error = QStringLiteral("O arquivo de diagnóstico não pôde ser gravado em %1: %2")
                           .arg(outFile, QString::fromLocal8Bit(process.readAll()).trimmed());
        return result;
    }
    QString renameError;
    if (!renameSynced(temporary.fileName(), out.absoluteFilePath(), &renameError)) {
        result.error = renameError;
        return result;
    }
    temporary.setAutoRemove(false);
    result.ok = true;
    result.path = out.absoluteFilePath();
    result.parts = staging.parts();
    return result;
}

} // namespace lumetra

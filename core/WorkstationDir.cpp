#include "WorkstationDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#ifndef LUMETRA_SYSTEM_CONF
#define LUMETRA_SYSTEM_CONF "/etc/lumetra/lumetra.conf"
#endif
#ifndef LUMETRA_SOURCE_TREE
#define LUMETRA_SOURCE_TREE ""
#endif

namespace lumetra {

namespace {

bool testMarker()
{
    return qEnvironmentVariable("LUMETRA_TEST_MARKER") == QStringLiteral("1");
}

QString expandHome(QString path)
{
    const QString home = QDir::homePath();
    if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/")))
        path.replace(0, 1, home);
    else if (path.startsWith(QStringLiteral("$HOME")))
        path.replace(0, 5, home);
    return path;
}

// The key is read by hand: the file is a plain "KEY=value" list that a package maintainer or a
// technician edits, with "#" comments, not a settings file of the program's own.
QString configuredWorkstation()
{
    const QString path = systemConfigPath();
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed().compare(QStringLiteral("ESTACAO"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        value = expandHome(value);
        // A relative directory would depend on where the program happens to be started.
        if (value.isEmpty() || QDir::isRelativePath(value))
            return {};
        return QDir::cleanPath(value);
    }
    return {};
}

QString provisionScript(const QString& programDir)
{
    const QString installed = QDir(programDir).filePath(QStringLiteral("provision/tools/provision.sh"));
    if (QFileInfo::exists(installed))
        return installed;
    const QString source = QString::fromUtf8(LUMETRA_SOURCE_TREE);
    if (!source.isEmpty()) {
        const QString dev = QDir(source).filePath(QStringLiteral("tools/provision.sh"));
        if (QFileInfo::exists(dev))
            return dev;
    }
    return {};
}

} // namespace

QString systemConfigPath()
{
    // A test never reads the machine's own configuration: only the one it names.
    if (testMarker())
        return qEnvironmentVariable("LUMETRA_SYSTEM_CONF");
    return QString::fromUtf8(LUMETRA_SYSTEM_CONF);
}

bool isWorkstation(const QString& dir)
{
    return !dir.isEmpty() && QFileInfo(QDir(dir).filePath(QStringLiteral("VK1200.ini"))).isFile();
}

QString resolveWorkstationDir(const QString& programDir)
{
    if (isWorkstation(programDir))
        return programDir;
    const QString configured = configuredWorkstation();
    return configured.isEmpty() ? programDir : configured;
}

QString provisionWorkstation(const QString& programDir, const QString& dir, const QStringList& extraArguments)
{
    const QString script = provisionScript(programDir);
    if (script.isEmpty())
        return QStringLiteral("os passos de preparação da estação não foram encontrados junto de %1; "
                              "reinstale o programa")
            .arg(programDir);
    if (!QDir().mkpath(dir))
        return QStringLiteral("não foi possível criar a pasta da estação %1: verifique as permissões")
            .arg(dir);
    QProcess steps;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The steps link the executables, modules and examples from here instead of copying them.
    env.insert(QStringLiteral("LUMETRA_PREFIX"), QDir(programDir).absolutePath());
    steps.setProcessEnvironment(env);
    steps.setProcessChannelMode(QProcess::MergedChannels);
    steps.start(QStringLiteral("bash"), QStringList{script, QDir(dir).absolutePath()} + extraArguments);
    if (!steps.waitForStarted(10000))
        return QStringLiteral("não foi possível executar bash para preparar a estação");
    steps.waitForFinished(-1);
    const QString output = QString::fromUtf8(steps.readAll()).trimmed();
    if (steps.exitStatus() != QProcess::NormalExit || steps.exitCode() != 0)
        return QStringLiteral("a preparação da estação %1 falhou:\n%2").arg(dir, output);
    if (!isWorkstation(dir))
        return QStringLiteral("a preparação da estação %1 terminou sem o arquivo de configurações:\n%2")
            .arg(dir, output);
    return {};
}

} // namespace lumetra

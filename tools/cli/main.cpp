// lumetra-cli: the workstation's command-line tool (provisioning, diagnostics, batch work).
#include "Command.h"
#include "WorkstationDir.h"

#include "SchemaUpgrade.h"
#include "SupportLog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <csignal>
#include <cstdio>
#include <memory>

namespace lumetra::cli {

namespace {
QList<CommandInfo>& registry()
{
    static QList<CommandInfo> list;
    return list;
}
} // namespace

CommandRegistration::CommandRegistration(const CommandInfo& info)
{
    registry().append(info);
}

const QList<CommandInfo>& commands()
{
    return registry();
}

Args::Args(const QStringList& arguments, const QStringList& switches)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.startsWith(QLatin1String("--"))) {
            const QString name = a.mid(2);
            const int eq = name.indexOf(u'=');
            if (eq >= 0) {
                m_options.insert(name.left(eq), name.mid(eq + 1));
            } else if (switches.contains(name)) {
                m_options.insert(name, QString());
            } else if (i + 1 < arguments.size()) {
                m_options.insert(name, arguments[++i]);
            } else if (m_error.isEmpty()) {
                m_error = QStringLiteral("--%1 precisa de um valor").arg(name);
            }
        } else {
            m_positional.append(a);
        }
    }
}

QString Args::value(const QString& name, const QString& fallback) const
{
    return m_options.value(name, fallback);
}

QStringList Args::unknown(const QStringList& known) const
{
    QStringList out;
    for (auto it = m_options.cbegin(); it != m_options.cend(); ++it)
        if (!known.contains(it.key()))
            out.append(QStringLiteral("--") + it.key());
    return out;
}

QString programDir()
{
    return lumetra::resolveWorkstationDir(QCoreApplication::applicationDirPath());
}

QString iniPath(const Args& args)
{
    return args.has(QStringLiteral("ini")) ? args.value(QStringLiteral("ini"))
                                           : programDir() + QStringLiteral("/VK1200.ini");
}

void printJson(const QJsonObject& object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const char* command, const QString& text, int status)
{
    std::fprintf(stderr, "lumetra-cli %s: %s\n", command, qUtf8Printable(text));
    return status;
}

} // namespace lumetra::cli

static void usage()
{
    std::fprintf(stderr, "uso: lumetra-cli COMANDO [opções]\n");
    for (const auto& c : lumetra::cli::commands())
        std::fprintf(stderr, "  %s %s\n", c.name, c.usage);
}

int main(int argc, char** argv)
{
    // Past the file-size limit a write fails (EFBIG) and the command says so and cleans up.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        usage();
        return 2;
    }
    const QByteArray name = argv[1];
    const lumetra::cli::CommandInfo* found = nullptr;
    for (const auto& c : lumetra::cli::commands())
        if (name == c.name)
            found = &c;
    if (!found) {
        usage();
        return 2;
    }
    std::unique_ptr<QCoreApplication> app;
    if (found->needsGui) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList arguments = QCoreApplication::arguments().mid(2);
    // An installed tool's first run on this account lays out the workstation first, as the
    // program's first start does.
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString workstation = lumetra::resolveWorkstationDir(exeDir);
    if (name != "provision" && name != "version" && workstation != exeDir &&
        !lumetra::isWorkstation(workstation)) {
        std::fprintf(stderr, "lumetra-cli: preparando a estação em %s\n", qUtf8Printable(workstation));
        const QString failure = lumetra::provisionWorkstation(exeDir, workstation);
        if (!failure.isEmpty())
            return lumetra::cli::fail(found->name, failure);
    }
    // The workstation's log: the one of the settings file the command works on. The arguments
    // stay out of it (they may carry a patient's data).
    const lumetra::cli::Args parsed(arguments);
    const QString logWorkstation = QFileInfo(lumetra::cli::iniPath(parsed)).absolutePath();
    if (QFileInfo(logWorkstation).isDir())
        lumetra::support::install(lumetra::support::logDirFor(logWorkstation),
                                  QStringLiteral("lumetra-cli ") + QString::fromUtf8(name));
    lumetra::support::logStart(lumetra::programSchemaVersion());
    const int status = found->handler(arguments);
    lumetra::support::logEnd(status);
    return status;
}

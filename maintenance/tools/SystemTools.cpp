#include "SystemTools.h"

#include "IniFile.h"

#include <QProcess>

namespace lumetra {

const QList<SystemTool>& systemTools()
{
    // Defaults are the desktop's own tools; a workstation without them sets its commands
    // (or an empty one) in APLICATIVOS.
    static const QList<SystemTool> tools = {
        {"Sistema", "SISTEMA", "gnome-control-center info-overview"},
        {"Gerenciador de arquivos", "EXPLORER", "xdg-open {DIRCT}"},
        {"Configurações do sistema", "PAINEL", "gnome-control-center"},
        {"Impressoras", "IMPRESSORAS", "xdg-open http://localhost:631/printers/"},
        {"Modem", "MODEM", ""},
        {"Data e Hora", "DATAHORA", "gnome-control-center datetime"},
        {"DirectCD", "DIRECTCD", ""},
        {"Configurações Regionais", "REGIONAIS", "gnome-control-center region"},
        {"Configuração das câmeras", "CAMERAS", "", true},
    };
    return tools;
}

QString systemToolCommand(const SystemTool& tool, const QString& settingsFile, const QString& backupStateFile)
{
    const IniFile settings(settingsFile);
    QString command = settings.hasKey(kSystemToolsSection, tool.key)
                          ? settings.readString(kSystemToolsSection, tool.key)
                          : tool.defaultCommand;
    if (command.trimmed().isEmpty() && tool.key == QLatin1String("DIRECTCD") &&
        !settings.hasKey(kSystemToolsSection, tool.key))
        command = IniFile(backupStateFile).readString(QStringLiteral("BACKUP"), QStringLiteral("DIRECTCD"));
    return command.trimmed();
}

QStringList splitToolCommand(const QString& commandLine, const QString& rootDir)
{
    QStringList parts = QProcess::splitCommand(commandLine);
    for (QString& part : parts)
        part.replace(QStringLiteral("{DIRCT}"), rootDir);
    return parts;
}

ProgramStarter defaultProgramStarter()
{
    return [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

} // namespace lumetra

#pragma once
/// \file
/// The entries of the tools window's "Aplicativos do sistema" tab: each starts a program of this
/// workstation whose command line is a key of the settings file's section APLICATIVOS, with a
/// default for this platform. A key present and empty switches the entry off (shown disabled).
///
/// Commands are split into program and arguments and started without a shell, so nothing in a
/// setting is read as shell syntax; "{DIRCT}" in an argument stands for the data root.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumetra {

struct SystemTool
{
    QString caption;         ///< "Impressoras"
    QString key;             ///< APLICATIVOS key: "IMPRESSORAS"
    QString defaultCommand;  ///< used when the key is missing; empty: no such program here
    bool cameraTool = false; ///< "Configuração das câmeras": warning, lock and connector re-read
};

inline const QString kSystemToolsSection = QStringLiteral("APLICATIVOS");

/// The entries in the tab's order.
const QList<SystemTool>& systemTools();

/// The command line of an entry: the settings key, its default when the key is missing; for
/// "DirectCD" without a command of its own, DIRECTCD of section BACKUP of the backup state file.
QString systemToolCommand(const SystemTool& tool, const QString& settingsFile,
                          const QString& backupStateFile);

/// Program and arguments of a command line, "{DIRCT}" replaced by rootDir in each argument after
/// the split (a root with blanks stays one argument). Empty for an empty command.
QStringList splitToolCommand(const QString& commandLine, const QString& rootDir);

/// Starts a split command detached. The default starts a real process; tests replace it.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
ProgramStarter defaultProgramStarter();

} // namespace lumetra

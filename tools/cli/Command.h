#pragma once
/// \file
/// The subcommands of lumetra-cli. Each lives in its own cmd_*.cpp and registers itself with
/// LUMETRA_CLI_COMMAND; main() only dispatches.

#include "MessageService.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace lumetra::cli {

/// Parsed command line of one subcommand: "--name value" options, "--flag" switches
/// (value empty) and positional arguments.
class Args
{
public:
    Args(const QStringList& arguments, const QStringList& switches = {});
    bool has(const QString& name) const { return m_options.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const;
    const QStringList& positional() const { return m_positional; }
    /// Options that were given but are not in the list (so a command can refuse typos).
    QStringList unknown(const QStringList& known) const;
    /// Text of the first parse error ("--zone needs a value"), empty when none.
    QString error() const { return m_error; }

private:
    QMap<QString, QString> m_options;
    QStringList m_positional;
    QString m_error;
};

using Handler = int (*)(const QStringList& arguments);

struct CommandInfo
{
    const char* name;
    const char* usage;
    Handler handler;
    bool needsGui; ///< creates a QApplication (offscreen when there is no display)
};

class CommandRegistration
{
public:
    explicit CommandRegistration(const CommandInfo& info);
};

const QList<CommandInfo>& commands();

/// The directory of the running executable (the workstation directory when staged).
QString programDir();
/// --ini FILE, or the settings file beside the executable.
QString iniPath(const Args& args);
/// Prints the object as one line of JSON to standard output.
void printJson(const QJsonObject& object);
/// Prints "lumetra-cli NAME: TEXT" to standard error; returns 2 for usage errors.
int fail(const char* command, const QString& text, int status = 1);

} // namespace lumetra::cli

#define LUMETRA_CLI_CONCAT2(a, b) a##b
#define LUMETRA_CLI_CONCAT(a, b) LUMETRA_CLI_CONCAT2(a, b)
#define LUMETRA_CLI_COMMAND(name, usage, handler, needsGui)                                                  \
    static const lumetra::cli::CommandRegistration LUMETRA_CLI_CONCAT(lumetraCliCommand_, __LINE__)(         \
        lumetra::cli::CommandInfo{name, usage, handler, needsGui})

// lumetra-cli backup: the backup window's "Iniciar" without the window, with the backup module
// of the settings writing to the directory given.
#include "BackupCli.h"

#include <QJsonArray>

namespace {

using namespace lumetra;

int runBackup(const QStringList& arguments)
{
    const cli::Args args(arguments);
    if (!args.error().isEmpty())
        return cli::fail("backup", args.error(), 2);
    const QStringList unknown = args.unknown({QStringLiteral("to"), QStringLiteral("ini")});
    if (!unknown.isEmpty() || !args.positional().isEmpty() || args.value(QStringLiteral("to")).isEmpty())
        return cli::fail("backup", QStringLiteral("uso: backup --to PASTA [--ini ARQUIVO]"), 2);

    cli::CliMessages messages(false);
    ScopedMessageService scope(&messages);
    cli::Workstation ws(args);
    if (!ws.error.isEmpty())
        return cli::fail("backup", ws.error);
    ws.pointModuleAt(args.value(QStringLiteral("to")));

    BackupSession session(*ws.dm, ws.paths);
    BackupResult r;
    try {
        r = session.runBackup();
    } catch (const std::exception& e) {
        // A database error in the middle of the run: the window would show it the same way.
        return cli::fail("backup", QString::fromLocal8Bit(e.what()));
    }
    if (!r.ok)
        return cli::fail("backup", r.message);

    QJsonArray skipped;
    for (const SkippedItem& s : r.skipped)
        skipped.append(QJsonObject{
            {"kind", s.kind}, {"codigo", s.codigo}, {"codPaciente", s.codPaciente}, {"reason", s.reason}});
    cli::printJson(QJsonObject{
        {"exams", r.exams},
        {"reports", r.reports},
        {"skipped", skipped},
        {"database", QJsonObject{{"bytes", double(r.databaseBytes)}, {"sha256", r.databaseSha256}}},
        {"medium", r.mediumRoot}});
    return 0;
}

} // namespace

LUMETRA_CLI_COMMAND(
    "backup",
    "--to PASTA [--ini ARQUIVO]  copia os exames e laudos sem backup e a base de dados para a pasta",
    runBackup, false);

// lumetra-cli restore: the backup window's "Restaurar" without the window. Without --yes every
// confirmation is answered "no", so nothing is restored.
#include "BackupCli.h"

namespace {

using namespace lumetra;

int runRestore(const QStringList& arguments)
{
    const cli::Args args(arguments, {QStringLiteral("yes")});
    if (!args.error().isEmpty())
        return cli::fail("restore", args.error(), 2);
    const QStringList unknown =
        args.unknown({QStringLiteral("from"), QStringLiteral("yes"), QStringLiteral("ini")});
    if (!unknown.isEmpty() || !args.positional().isEmpty() || args.value(QStringLiteral("from")).isEmpty())
        return cli::fail("restore", QStringLiteral("uso: restore --from PASTA [--yes] [--ini ARQUIVO]"), 2);

    cli::CliMessages messages(args.has(QStringLiteral("yes")));
    ScopedMessageService scope(&messages);
    cli::Workstation ws(args);
    if (!ws.error.isEmpty())
        return cli::fail("restore", ws.error);
    ws.pointModuleAt(args.value(QStringLiteral("from")));

    BackupSession session(*ws.dm, ws.paths);
    RestoreResult r;
    try {
        r = session.runRestore();
    } catch (const std::exception& e) {
        // A database error in the middle of the run: the window would show it the same way.
        return cli::fail("restore", QString::fromLocal8Bit(e.what()));
    }
    if (!r.ok)
        return cli::fail("restore", r.message);
    cli::printJson(QJsonObject{
        {"database", QJsonObject{{"bytes", double(r.databaseBytes)}, {"sha256", r.databaseSha256}}},
        {"safetyCopy", r.safetyCopy},
        {"filesLeftAlone", r.filesLeftAlone}});
    return 0;
}

} // namespace

LUMETRA_CLI_COMMAND(
    "restore", "--from PASTA [--yes] [--ini ARQUIVO]  restaura os exames, laudos e a base de dados da pasta",
    runRestore, false);

// lumetra-cli diagnostics: the archive a support technician asks for, the same one as the main
// window's "Ajuda → Exportar diagnóstico".
#include "Command.h"

#include "diagnostics/DiagnosticsArchive.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace lumetra;

int runDiagnostics(const QStringList& arguments)
{
    const cli::Args args(arguments);
    if (!args.error().isEmpty())
        return cli::fail("diagnostics", args.error(), 2);
    const QStringList known{QStringLiteral("out"), QStringLiteral("ini")};
    if (!args.unknown(known).isEmpty() || !args.positional().isEmpty())
        return cli::fail("diagnostics",
                         QStringLiteral("opção desconhecida: %1")
                             .arg((args.unknown(known) + args.positional()).join(u' ')),
                         2);
    if (!args.has(QStringLiteral("out")))
        return cli::fail("diagnostics",
                         QStringLiteral("uso: lumetra-cli diagnostics --out ARQUIVO [--ini ARQUIVO]"), 2);
    const DiagnosticsResult result = writeDiagnosticsArchive(QFileInfo(cli::iniPath(args)).absoluteFilePath(),
                                                             args.value(QStringLiteral("out")));
    if (!result.ok)
        return cli::fail("diagnostics", result.error);
    QJsonObject o;
    o.insert(QStringLiteral("archive"), result.path);
    o.insert(QStringLiteral("parts"), QJsonArray::fromStringList(result.parts));
    cli::printJson(o);
    return 0;
}

} // namespace

LUMETRA_CLI_COMMAND(
    "diagnostics",
    "--out ARQUIVO [--ini ARQUIVO]  grava o arquivo de diagnóstico (registros, configurações sem "
    "senhas, módulos, estado da base de dados, último backup) em .tar.gz",
    runDiagnostics, false);

// lumetra-cli db-upgrade: brings the workstation's database up to the program's schema now, as
// the start-up would (safety copy, steps, the clinic role). On a clinic's server the
// administrator runs it once with ISC_USER and ISC_PASSWORD set, after every workstation has
// closed the program; the workstations' own user need not have the rights.
#include "Command.h"

#include "SchemaUpgrade.h"
#include "WorkstationDatabase.h"

#include <cstdio>

namespace {

using namespace lumetra;

int runDbUpgrade(const QStringList& arguments)
{
    const cli::Args args(arguments);
    if (!args.error().isEmpty())
        return cli::fail("db-upgrade", args.error(), 2);
    const QStringList known{QStringLiteral("ini")};
    if (!args.unknown(known).isEmpty() || !args.positional().isEmpty())
        return cli::fail("db-upgrade",
                         QStringLiteral("opção desconhecida: %1")
                             .arg((args.unknown(known) + args.positional()).join(u' ')),
                         2);
    TBIniSettings settings;
    TDMPrincipal dm;
    if (!cli::openWorkstationDatabase(args, settings, dm))
        return 1;
    std::printf("base de dados %s na versão %d do esquema\n", qPrintable(dm.databaseName()),
                schemaVersion(dm));
    return 0;
}

} // namespace

LUMETRA_CLI_COMMAND(
    "db-upgrade",
    "[--ini ARQUIVO]  atualiza agora a base de dados da estação para a versão do esquema deste "
    "programa (no servidor: com ISC_USER e ISC_PASSWORD do administrador)",
    runDbUpgrade, false);

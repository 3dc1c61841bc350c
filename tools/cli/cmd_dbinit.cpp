#include "Command.h"

#include "DatabaseSetup.h"

#include <QFileInfo>

#include <cstdio>

namespace {

// Creates a new clinical database from the built-in schema and phrase library. An existing
// file is never touched: a workstation's database is created once and then only backed up.
int runDbInit(const QStringList& arguments)
{
    const lumetra::cli::Args args(arguments);
    if (!args.error().isEmpty())
        return lumetra::cli::fail("db-init", args.error(), 2);
    const QStringList known{QStringLiteral("grupo")};
    if (!args.unknown(known).isEmpty())
        return lumetra::cli::fail("db-init", QStringLiteral("opção desconhecida: %1").arg(args.unknown(known).join(' ')), 2);
    if (args.positional().size() != 1)
        return lumetra::cli::fail("db-init", QStringLiteral("uso: lumetra-cli db-init CAMINHO [--grupo GRUPO]"), 2);
    const QString path = args.positional().first();
    if (QFileInfo::exists(path))
        return lumetra::cli::fail("db-init", QStringLiteral("%1 já existe; o banco de dados existente não foi alterado.").arg(path));
    try {
        lumetra::fb::CreateParams params;
        params.clinicGroup = args.value(QStringLiteral("grupo"));
        lumetra::createClinicalDatabase(QFileInfo(path).absoluteFilePath(), params);
    } catch (const lumetra::fb::DbError& e) {
        return lumetra::cli::fail("db-init", e.message());
    }
    std::printf("banco de dados criado: %s\n", qPrintable(QFileInfo(path).absoluteFilePath()));
    return 0;
}

} // namespace

LUMETRA_CLI_COMMAND("db-init",
                    "CAMINHO [--grupo GRUPO]  cria um banco de dados novo (recusa um arquivo existente), legível só "
                    "pelo dono ou também pelo grupo da clínica",
                    runDbInit, false);

// lumetra-cli indices: the keratoconus screening indices of one stored exam.
#include "Command.h"

#include "KeratoconusIndices.h"
#include "MapParameters.h"
#include "UBMapOperation.h"

namespace lumetra::cli {

// Settings, overrides, cone library and exam, as the keratometry command reads them (cmd_keratometry.cpp).
int openMapSession(const char* command, const Args& args, MapParameters& params, TBMapOperation& exam);

namespace {

int runIndices(const QStringList& arguments)
{
    const char* name = "indices";
    const Args args(arguments);
    if (!args.error().isEmpty())
        return fail(name, args.error(), 2);
    const QStringList unknown =
        args.unknown({QStringLiteral("prefix"), QStringLiteral("ini"), QStringLiteral("factor"),
                      QStringLiteral("z0"), QStringLiteral("cone"), QStringLiteral("rings")});
    if (!unknown.isEmpty())
        return fail(name, QStringLiteral("opção desconhecida: %1").arg(unknown.join(u' ')), 2);

    MapParameters params;
    TBMapOperation exam;
    if (const int status = openMapSession(name, args, params, exam))
        return status;
    const KeratoconusIndices k =
        examKeratoconusIndices(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), params);
    if (!k.valid)
        return fail(name, k.message);
    printJson(QJsonObject{{QStringLiteral("CentralK"), k.centralK_D},
                          {QStringLiteral("K1"), k.K1_D},
                          {QStringLiteral("K2"), k.K2_D},
                          {QStringLiteral("DeltaK"), k.deltaK_D},
                          {QStringLiteral("SimKAsymmetry"), k.simKAsymmetry_D},
                          {QStringLiteral("IS"), k.IS_D},
                          {QStringLiteral("SRAX"), k.SRAX_deg},
                          {QStringLiteral("KISA"), k.KISA_pct},
                          {QStringLiteral("Class"), keratoconusClassName(k.overall)},
                          {QStringLiteral("SteepestX"), k.steepestX_mm},
                          {QStringLiteral("SteepestY"), k.steepestY_mm},
                          {QStringLiteral("SteepestDistance"), k.steepestDistance_mm},
                          {QStringLiteral("SteepestPower"), k.steepestPower_D}});
    return 0;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND("indices",
                    "--prefix PREFIXO [--ini ARQUIVO] [--factor F] [--z0 Z0] [--cone TIPO] [--rings N]\n"
                    "      índices de triagem de ceratocone de um exame (JSON; auxílio, não diagnóstico)",
                    lumetra::cli::runIndices, false);

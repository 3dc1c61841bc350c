// lumetra-cli grid: the 360 x 301 polar grid of one map type of a stored exam, as CSV.
#include "Command.h"

#include "grid/GridCsv.h"

#include "MapParameters.h"
#include "UBFuncoesMapas.h"
#include "UBMapOperation.h"

#include <QSaveFile>

namespace lumetra::cli {

// Settings, overrides, cone library and exam, as the keratometry command reads them (cmd_keratometry.cpp).
int openMapSession(const char* command, const Args& args, MapParameters& params, TBMapOperation& exam);

namespace {

int runGrid(const QStringList& arguments)
{
    const char* name = "grid";
    const Args args(arguments);
    if (!args.error().isEmpty())
        return fail(name, args.error(), 2);
    const QStringList unknown = args.unknown(
        {QStringLiteral("prefix"), QStringLiteral("ini"), QStringLiteral("factor"), QStringLiteral("z0"),
         QStringLiteral("cone"), QStringLiteral("rings"), QStringLiteral("map"), QStringLiteral("slot"),
         QStringLiteral("out"), QStringLiteral("formato")});
    if (!unknown.isEmpty())
        return fail(name, QStringLiteral("opção desconhecida: %1").arg(unknown.join(u' ')), 2);

    bool ok = false;
    const int type = args.value(QStringLiteral("map")).toInt(&ok);
    if (!ok || type < 0 || type > 6)
        return fail(name, QStringLiteral("--map deve ser um número de 0 a 6"), 2);
    const QString slot = args.value(QStringLiteral("slot"), QStringLiteral("diff"));
    if (slot != QLatin1String("diff") && slot != QLatin1String("bfs") && slot != QLatin1String("cornea"))
        return fail(name, QStringLiteral("--slot deve ser diff, bfs ou cornea"), 2);
    const QString out = args.value(QStringLiteral("out"));
    if (out.isEmpty())
        return fail(name, QStringLiteral("--out é obrigatório"), 2);

    // Scripts rely on the plain layout; the spreadsheet layouts only when asked.
    const QString form = args.value(QStringLiteral("formato"), QStringLiteral("simples"));
    if (form != QLatin1String("simples") && form != QLatin1String("planilha") && form != QLatin1String("br"))
        return fail(name, QStringLiteral("--formato deve ser simples, planilha ou br"), 2);

    MapParameters params;
    TBMapOperation exam;
    if (const int status = openMapSession(name, args, params, exam))
        return status;
    TBFuncoesMapas maps(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(),
                        params.correctionFactor, params.z0, params.coneType, params.ringCount);
    maps.DefineTipoMapa(type);
    for (const QString& problem : maps.mensagens())
        showMessage(problem, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);

    const ElevationSlot which = slot == QLatin1String("diff")  ? ElevationSlot::Diff
                                : slot == QLatin1String("bfs") ? ElevationSlot::Bfs
                                                               : ElevationSlot::Cornea;
    const GridCsvFormat format =
        form == QLatin1String("simples")
            ? GridCsvFormat::script()
            : GridCsvFormat::forSpreadsheet(params.correctionFactor, form == QLatin1String("br"));
    if (!writeGridCsv(maps, out, which, format))
        return fail(name, QStringLiteral("não foi possível gravar %1").arg(out));
    // The grid is written (the meridians that could be computed are in it), but a map with
    // an error is not a success.
    if (!maps.mensagens().isEmpty())
        return fail(name,
                    QStringLiteral("o cálculo do mapa informou um erro; a grade gravada está incompleta."));
    return 0;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND(
    "grid",
    "--prefix PREFIXO --map 0..6 [--slot diff|bfs|cornea] --out ARQUIVO.csv [--ini ARQUIVO] "
    "[--factor F] [--z0 Z0] [--cone TIPO] [--rings N] [--formato simples|planilha|br]\n"
    "      grade polar 360 x 301 de um mapa (CSV; planilha: com cabeçalho e campo vazio sem valor;\n"
    "      br: o mesmo com \";\" e vírgula decimal)",
    lumetra::cli::runGrid, false);

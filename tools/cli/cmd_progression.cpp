// lumetra-cli progression: the exams of one eye of a patient over time, judged against the
// instrument's repeatability, as the "Evolução" window shows them (JSON).
#include "Command.h"
#include "WorkstationDatabase.h"

#include "progression/ProgressionOpener.h"

#include "ConeLibrary.h"
#include "FbClient.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

namespace {

using namespace lumetra;

int runProgression(const QStringList& arguments)
{
    const char* name = "progression";
    const cli::Args args(arguments, {QStringLiteral("csv")});
    if (!args.error().isEmpty())
        return cli::fail(name, args.error(), 2);
    const QStringList known = {QStringLiteral("patient"), QStringLiteral("eye"), QStringLiteral("ini"),
                               QStringLiteral("csv")};
    if (!args.unknown(known).isEmpty())
        return cli::fail(name, QStringLiteral("opção desconhecida: %1").arg(args.unknown(known).join(u' ')),
                         2);
    bool ok = false;
    const int patient = args.value(QStringLiteral("patient")).toInt(&ok);
    if (!args.has(QStringLiteral("patient")))
        return cli::fail(name, QStringLiteral("--patient é obrigatório"), 2);
    if (!ok || patient <= 0)
        return cli::fail(name,
                         QStringLiteral("--patient deve ser o código do paciente (um número), não \"%1\"")
                             .arg(args.value(QStringLiteral("patient"))),
                         2);
    const QString eye = args.value(QStringLiteral("eye")).toUpper();
    if (eye != QLatin1String("OD") && eye != QLatin1String("OS"))
        return cli::fail(name, QStringLiteral("--eye deve ser OD ou OS"), 2);

    TBIniSettings settings;
    TDMPrincipal dm;
    if (!cli::openWorkstationDatabase(args, settings, dm))
        return 1;
    ConeLibrary& cone = coneLibrary();
    if (!cone.loaded() && !cone.bind(cli::programDir() + QStringLiteral("/ViruZere.so")))
        return cli::fail(name, cone.errorText());
    const ProgressionSettings in = progressionSettings(settings);
    for (const QString& p : in.problems)
        std::fprintf(stderr, "lumetra-cli progression: %s\n", qUtf8Printable(p));
    ProgressionSeries s;
    try {
        s = in.load(dm, patient, eye);
    } catch (const fb::DbError& error) {
        qWarning("progression of patient %d %s: %s", patient, qPrintable(eye), qPrintable(error.message()));
        return cli::fail(name, ProgressionSettings::unreadableText());
    }
    if (args.has(QStringLiteral("csv"))) {
        const QByteArray csv = progressionCsv(s);
        std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
        return 0;
    }
    cli::printJson(progressionJson(s));
    return 0;
}

} // namespace

LUMETRA_CLI_COMMAND(
    "progression",
    "--patient CÓDIGO --eye OD|OS [--csv] [--ini ARQUIVO]\n"
    "      evolução dos exames de um olho contra a repetibilidade do instrumento (JSON; --csv: a "
    "tabela; auxílio à decisão, não diagnóstico)",
    runProgression, false);

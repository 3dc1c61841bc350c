// lumetra-cli keratometry: the report's simulated keratometry of one stored exam.
#include "Command.h"
#include "MessageService.h"
#include "WorkstationSettings.h"

#include "ConeLibrary.h"
#include "ConvertError.h"
#include "ExamErrors.h"
#include "ExamKeratometry.h"
#include "MapParameters.h"
#include "UBFuncoesMapas.h"
#include "UBIniSettings.h"
#include "UBMapOperation.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace lumetra::cli {

/// Reads --ini (or the settings file beside the executable) and the overrides --factor, --z0,
/// --cone, --rings, binds ViruZere.so beside the executable and loads --prefix. Returns 0, or
/// the exit status after printing the reason (the exam messages went to standard error).
namespace {

/// 16 or 32 from the values on the first line of the exam's ring position file; 0 when it
/// cannot tell.
int ringCountOfExamFiles(const QString& prefix)
{
    QFile file(prefix + QStringLiteral("m.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const int values = int(file.readLine().simplified().split(' ').size());
    return values == 17 ? 16 : values == 33 ? 32 : 0;
}

} // namespace

int openMapSession(const char* command, const Args& args, MapParameters& params, TBMapOperation& exam)
{
    const QString prefix = args.value(QStringLiteral("prefix"));
    if (prefix.isEmpty())
        return fail(command, QStringLiteral("--prefix é obrigatório"), 2);
    try {
        TBIniSettings settings;
        {
            // The program's start-up checks: a value it would refuse is not computed with here.
            RecordingMessageService quiet;
            ScopedMessageService scope(&quiet);
            if (const QString bad = loadWorkstationSettings(iniPath(args), settings); !bad.isEmpty())
                return fail(command, bad);
        }
        params.coneType =
            args.has(QStringLiteral("cone")) ? args.value(QStringLiteral("cone")) : settings.coneType();
        params.correctionFactor = args.has(QStringLiteral("factor"))
                                      ? strToFloat(args.value(QStringLiteral("factor")))
                                      : settings.correctionFactor();
        params.z0 =
            args.has(QStringLiteral("z0")) ? strToFloat(args.value(QStringLiteral("z0"))) : settings.z0();
        // The exam's own ring count, as its files carry it (a 16-ring exam has 17 values per
        // line), not the workstation's; a 16-ring exam measured with a 32-ring cone's data would
        // read a plausible wrong K.
        const int examRings = ringCountOfExamFiles(prefix);
        params.ringCount = args.has(QStringLiteral("rings")) ? strToInt(args.value(QStringLiteral("rings")))
                                                             : (examRings ? examRings : 32);
        if (!args.has(QStringLiteral("cone")) && params.ringCount == 16 && params.coneType.toInt() > 2)
            params.coneType = QStringLiteral("2"); // the 16-ring cone the examples were taken with
        if (params.ringCount != 16 && params.ringCount != 32)
            return fail(command, QStringLiteral("--rings deve ser 16 ou 32"), 2);
        if (!(params.correctionFactor > 0))
            return fail(command, QStringLiteral("fator de correção deve ser positivo"), 2);

        ConeLibrary& cone = coneLibrary();
        if (!cone.loaded() && !cone.bind(programDir() + QStringLiteral("/ViruZere.so")))
            return fail(command, cone.errorText());

        if (!exam.CarregaExame(prefix))
            return fail(command, QStringLiteral("exame não carregado: %1").arg(prefix));
    } catch (const EConvertError& e) {
        return fail(command, e.text());
    }
    return 0;
}

namespace {

const QStringList kCommonOptions = {QStringLiteral("prefix"), QStringLiteral("ini"),
                                    QStringLiteral("factor"), QStringLiteral("z0"),
                                    QStringLiteral("cone"),   QStringLiteral("rings")};

int runKeratometry(const QStringList& arguments)
{
    const char* name = "keratometry";
    const Args args(arguments);
    if (!args.error().isEmpty())
        return fail(name, args.error(), 2);
    const QStringList unknown =
        args.unknown(kCommonOptions + QStringList{QStringLiteral("map"), QStringLiteral("zone")});
    if (!unknown.isEmpty())
        return fail(name, QStringLiteral("opção desconhecida: %1").arg(unknown.join(u' ')), 2);

    const QString map = args.value(QStringLiteral("map"), QStringLiteral("axial"));
    if (map != QLatin1String("axial") && map != QLatin1String("tangential"))
        return fail(name, QStringLiteral("--map deve ser axial ou tangential"), 2);
    double zone = 1.5;
    try {
        if (args.has(QStringLiteral("zone")))
            zone = strToFloat(args.value(QStringLiteral("zone")));
    } catch (const EConvertError& e) {
        return fail(name, e.text(), 2);
    }
    if (!(zone > 0))
        return fail(name, QStringLiteral("--zone deve ser positivo"), 2);

    MapParameters params;
    TBMapOperation exam;
    if (const int status = openMapSession(name, args, params, exam))
        return status;
    // The exam's keratometry (axial, central 3 mm) and steepest point, as the map windows, the
    // report and the DICOM object give them; another map or zone is that reading's own.
    const int type = map == QLatin1String("axial") ? 0 : 1;
    const ExamKeratometry examK =
        examKeratometry(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), params);
    QStringList problems = examK.mapMessages;
    try {
        TDadosCeratometria k = examK.simK;
        if (type != 0 || zone != kSimKZone_mm)
            k = mapKeratometry(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), params,
                               type, zone, nullptr, &problems);
        else if (!examK.valid)
            throw EMathError(examK.message);
        problems.removeDuplicates();
        for (const QString& problem : problems)
            showMessage(problem, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        printJson(QJsonObject{{QStringLiteral("SteepAxis"), k.eixoCurvo},
                              {QStringLiteral("FlatAxis"), k.eixoPlano},
                              {QStringLiteral("K1"), k.K1},
                              {QStringLiteral("K2"), k.K2},
                              {QStringLiteral("DeltaK"), k.deltaK},
                              {QStringLiteral("R1"), k.R1},
                              {QStringLiteral("R2"), k.R2},
                              {QStringLiteral("DeltaR"), k.deltaR},
                              {QStringLiteral("Reading"), keratometryTitle(type, zone)},
                              {QStringLiteral("MaxCurvature"), examK.maxCurvature_D}});
    } catch (const EMathError& e) {
        return fail(name, e.text());
    }
    return 0;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND(
    "keratometry",
    "--prefix PREFIXO [--map axial|tangential] [--zone 1.5] [--ini ARQUIVO] [--factor F] [--z0 Z0] "
    "[--cone TIPO] [--rings N]\n      ceratometria simulada de um exame (JSON)",
    lumetra::cli::runKeratometry, false);

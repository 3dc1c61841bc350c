// lumetra-cli calibrate: the calibration window's work without the window. The four spheres
// are captured through the configured capture module (headless: the reference module renders
// each sphere) and measured by "ProcessaEsfera"; the fit, its checks and the saving are the
// window's own.
#include "Command.h"
#include "ProgramIdentity.h"
#include "WorkstationSettings.h"

#include "ConvertError.h"
#include "Globals.h"
#include "MessageService.h"
#include "UBIniSettings.h"
#include "calibration/CalibrationRun.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>

#include <array>

namespace lumetra::cli {

namespace {

int runCalibrate(const QStringList& arguments)
{
    const Args args(arguments);
    const QStringList known = {QStringLiteral("ini")};
    if (!args.error().isEmpty())
        return fail("calibrate", args.error(), 2);
    if (!args.unknown(known).isEmpty() || !args.positional().isEmpty())
        return fail("calibrate",
                    QStringLiteral("opção desconhecida: %1")
                        .arg((args.unknown(known) + args.positional()).join(u' ')),
                    2);
    TBIniSettings settings;
    {
        // The load's own messages (fallbacks) would only repeat on the console.
        RecordingMessageService quiet;
        ScopedMessageService scope(&quiet);
        if (const QString bad = loadWorkstationSettings(iniPath(args), settings); !bad.isEmpty())
            return fail("calibrate", bad);
        try {
            setProgramIdentity();
            PublishSettings(settings);
        } catch (const EConvertError& e) {
            return fail("calibrate", e.text());
        }
    }
    const CalibrationPlace place{settings.captureModule(), settings.processingModule(),
                                 settings.calibrationDir()};
    std::array<SphereMeasurement, kCalibrationSphereCount> spheres;
    for (int s = 1; s <= kCalibrationSphereCount; ++s) {
        const SphereResult r = measureSphere(nullptr, s, place, DeviceInfo);
        if (r.outcome != SphereOutcome::Measured)
            return fail("calibrate",
                        r.message.isEmpty() ? QStringLiteral("Esfera %1 não capturada.").arg(s) : r.message);
        spheres[size_t(s - 1)] = r.measurement;
    }
    const CalibrationFit fit = fitCalibration(spheres, DeviceInfo.RingCount);
    QString error = fit.error;
    if (!fit.ok ||
        !saveCalibration(place.calibrationDir, fit, settings, QDateTime::currentDateTime(), &error))
        return fail("calibrate", kCalibrationFailed + QStringLiteral("\r\n") + error);

    QJsonArray rings;
    for (const RingFit& r : fit.rings)
        rings.append(QJsonObject{{"a", r.a}, {"b", r.b}, {"residual", r.residual_mm}});
    printJson(QJsonObject{{"rings", rings}});
    return 0;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND(
    "calibrate",
    "[--ini ARQUIVO]\n"
    "      calibração pelas quatro esferas (módulos de captura e de processamento configurados);\n"
    "      grava Coef.txt e MODULOS/ULTIMACALIB; imprime {\"rings\": [{\"a\", \"b\", \"residual\"}]}",
    lumetra::cli::runCalibrate, false);

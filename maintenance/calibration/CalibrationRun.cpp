/*
 * Takes one calibration sphere from capture to its file on disk, and later stores a finished fit.
 * measureSphere passes the capture module's image to the processing module, parses the text that
 * comes back and writes it out; every stop on the way ends in a SphereResult that carries the
 * outcome and, unless the capture was cancelled, a message for the operator. saveCalibration
 * writes the coefficients first and the date second, and puts the old coefficients back if the
 * date cannot be written. No message is shown here: the caller decides how to report.
 */
#include "calibration/CalibrationRun.h"

#include "calibration/CalibrationDate.h"

#include "ModuleFailure.h"
#include "ModuleStream.h"
#include "UBCapturaDLL.h"
#include "UBIniSettings.h"
#include "UBProcDLL.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace lumetra {

namespace {
// A capture of 9 bytes counts as cancelled, one of 10 goes on to processing.
constexpr qint64 kMinimumCapture_bytes = 10;
} // namespace

QString fatalModuleMessage(int code)
{
    return QStringLiteral(
               "Ocorreu um erro fatal no sistema.\r\nEntre em contato com o nosso suporte técnico.\r\r\n"
               "Código do Erro: %1")
        .arg(code);
}

// Reads action, modulePath and errorCode from the result, so these must be filled in before the
// call.
QString missingModuleMessage(const SphereResult& result)
{
    return moduleFailureText(QString(), result.action, result.modulePath,
                             fatalModuleMessage(result.errorCode));
}

SphereResult measureSphere(void* window, int sphere, const CalibrationPlace& place, const TInfosVK& info)
{
    SphereResult r;
    const QString radius = calibrationSphereText(sphere);
    // Fills in path, action and code before asking for the message, because missingModuleMessage
    // builds its text from those fields of r.
    const auto missing = [&r](SphereOutcome outcome, const QString& path, const QString& action, int code) {
        r.outcome = outcome;
        r.modulePath = path;
        r.action = action;
        r.errorCode = code;
        r.message = missingModuleMessage(r);
        return r;
    };
    // Both bindings release their library when they go out of scope, whatever the path.
    UBCapturaDLL capture;
    if (!capture.bind(place.captureModule))
        return missing(SphereOutcome::CaptureModuleMissing, place.captureModule,
                       QStringLiteral("capturar a esfera"), 300);
    UBProcDLL processing;
    // Bound before the capture starts, so a missing processing module is reported before the
    // operator has gone through a capture for nothing.
    if (!processing.bind(place.processingModule))
        return missing(SphereOutcome::ProcessingModuleMissing, place.processingModule,
                       QStringLiteral("medir a esfera"), 301);
    ModuleStream image, auxiliary, result;
    capture.Digitalizar(window, image, auxiliary, LUMETRA_CALIBRATION_SPHERE, info,
                        QStringLiteral("Digitalizando Esfera (%1)").arg(radius));
    if (image.size() < kMinimumCapture_bytes) {
        r.outcome = SphereOutcome::Cancelled;
        return r;
    }
    // A call that yields no value becomes 0, which the test for 1 below turns into Refused.
    r.moduleResult = processing.ProcessaEsfera(window, image, radius, result, info).value_or(0);
    capture.release();
    processing.release();
    if (r.moduleResult != 1 || result.isEmpty()) {
        r.outcome = SphereOutcome::Refused;
        r.message = QStringLiteral("Esfera não processada (código %1)").arg(r.moduleResult);
        return r;
    }
    const QString name = sphereFileName(sphere);
    QString error;
    // Parsed before anything is written, so a text that is not a sphere file cannot replace an
    // existing one.
    if (!parseSphereFile(result.bytes(), name, r.measurement, &error)) {
        r.outcome = SphereOutcome::BadResult;
        r.message =
            QStringLiteral(
                "Esfera não processada: o módulo de processamento devolveu um resultado inválido.\r\n") +
            error;
        return r;
    }
    const QString path = QDir(place.calibrationDir).filePath(name);
    // QSaveFile writes to a temporary file and swaps it in at commit; a failed or short write
    // leaves the earlier sphere file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(result.bytes()) != result.size() || !file.commit()) {
        r.outcome = SphereOutcome::FileNotWritten;
        r.message = QStringLiteral("Não foi possível criar o arquivo %1.\r\n%2")
                        .arg(QDir::toNativeSeparators(path), file.errorString());
        // The parse has already filled the measurement; it is emptied so that a sphere without a
        // file does not hand one on.
        r.measurement = SphereMeasurement{};
        return r;
    }
    r.outcome = SphereOutcome::Measured;
    return r;
}

bool saveCalibration(const QString& calibrationDir, const CalibrationFit& fit, TBIniSettings& settings,
                     const QDateTime& now, QString* error)
{
    if (!fit.ok) {
        if (error)
            *error = fit.error;
        return false;
    }
    // Asked before saving, since afterwards the coefficient file exists in either case and the
    // rollback could not tell a first calibration from a later one.
    const bool hadPrevious = QFile::exists(QDir(calibrationDir).filePath(kCoefficientFileName));
    if (!saveCoefficients(calibrationDir, fit.rings, error))
        return false;
    // The date follows the coefficients: a calibration is recorded only once both are on disk.
    if (!settings.WriteValue(QStringLiteral("Str"), QStringLiteral("MODULOS"), QStringLiteral("ULTIMACALIB"),
                             formatCalibrationDate(now))) {
        // The result is false even when the rollback works: the new calibration is not in force,
        // and the text tells which of the two states is on disk.
        const bool restored = restorePreviousCoefficients(calibrationDir, hadPrevious);
        if (error)
            *error =
                restored
                    ? QStringLiteral("A data da calibração não pôde ser gravada no arquivo de configurações; "
                                     "a calibração anterior foi mantida.")
                    : QStringLiteral("A data da calibração não pôde ser gravada no arquivo de configurações, "
                                     "e a calibração anterior não pôde ser restaurada (%1).")
                          .arg(kPreviousCoefficientFileName);
        return false;
    }
    try {
        settings.LoadCameraCalibration();
    } catch (const std::exception&) {
        // A camera key that does not convert is the settings' own fault and is reported where
        // it is used; the calibration itself is recorded.
    }
    return true;
}

} // namespace lumetra

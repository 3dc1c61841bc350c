#pragma once
/// \file
/// The work behind the calibration window's buttons, without widgets, shared with
/// lumetra-cli calibrate: one sphere through the capture and processing modules, and the
/// saving of a fitted calibration (Coef.txt, then the date in the settings).

#include "CalibrationFit.h"

#include <lumetra_module.h>

#include <QDateTime>
#include <QString>

namespace lumetra {

class TBIniSettings;

struct SphereResult;

inline const QString kCalibrationSucceeded = QStringLiteral("A Calibração foi realizada com sucesso.");
inline const QString kCalibrationFailed = QStringLiteral("A Calibração não foi realizada com sucesso.");
/// Error 300 (capture module) and 301 (processing module).
QString fatalModuleMessage(int code);
/// The message of a module that cannot be bound: the module's file and what could not be done,
/// then the coded error text.
QString missingModuleMessage(const SphereResult& result);

/// Where a sphere goes: the module files and the calibration directory (ends with "/").
struct CalibrationPlace
{
    QString captureModule;
    QString processingModule;
    QString calibrationDir;
};

enum class SphereOutcome {
    Measured,                ///< the sphere file is written and read back
    Cancelled,               ///< the capture returned fewer than 10 bytes: nothing is said
    CaptureModuleMissing,    ///< error 300
    ProcessingModuleMissing, ///< error 301
    Refused,                 ///< "ProcessaEsfera" did not return 1, or returned nothing
    BadResult,               ///< the module's text is not a sphere file
    FileNotWritten,          ///< the sphere file could not be created
};

struct SphereResult
{
    SphereOutcome outcome = SphereOutcome::Cancelled;
    int32_t moduleResult = 0; ///< what "ProcessaEsfera" returned
    SphereMeasurement measurement;
    /// What the operator is told (empty for a cancelled capture).
    QString message;
    /// For a module that cannot be bound: its file and what could not be done, for
    /// reportModuleFailure (message then holds the same text).
    QString modulePath, action;
    int errorCode = 0; ///< 300 or 301
};

/// Captures sphere 1..4 (selector 2, caption "Digitalizando Esfera (7.73)"), has the
/// processing module measure it (radius text "7.73") and writes its result byte for byte as
/// <sphere>.txt in the calibration directory. window: the calling window, or null (headless:
/// the reference capture module then captures at once). Both modules are released on every path.
SphereResult measureSphere(void* window, int sphere, const CalibrationPlace& place, const TInfosVK& info);

/// Writes Coef.txt (the previous one kept as Coef.anterior.txt), then ULTIMACALIB := now, then
/// re-reads the calibration keys (LoadCameraCalibration). When the date cannot be written the
/// previous Coef.txt is put back. False with the reason; nothing is shown here.
bool saveCalibration(const QString& calibrationDir, const CalibrationFit& fit, TBIniSettings& settings,
                     const QDateTime& now, QString* error);

} // namespace lumetra

// lumetra-cli settings: loads the settings file as the program's start-up does and prints the
// published records, the messages the load showed and the conversion error that stopped it.
#include "Command.h"
#include "ProgramIdentity.h"

#include "ConvertError.h"
#include "Globals.h"
#include "MessageService.h"
#include "TextCodec.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

using namespace lumetra;

QJsonValue text(const char* bytes)
{
    return fromWin1252(bytes);
}

QJsonValue flag(std::uint8_t value)
{
    return value != 0;
}

QJsonObject deviceInfoJson(const TInfosVK& d)
{
    QJsonObject o;
    o.insert("ModelType", d.ModelType);
    o.insert("ConeType", text(d.ConeType));
    o.insert("CorrectionFactor", d.CorrectionFactor);
    o.insert("Z0", d.Z0);
    o.insert("MapIncrement", d.MapIncrement);
    o.insert("ConfidenceIndex", d.ConfidenceIndex);
    o.insert("AutoRings", flag(d.AutoRings));
    o.insert("AutoMapIncrement", flag(d.AutoMapIncrement));
    o.insert("AutoMiniMap", flag(d.AutoMiniMap));
    o.insert("AutoExam", flag(d.AutoExam));
    o.insert("PrintClinicData", flag(d.PrintClinicData));
    o.insert("PrintDoctorName", flag(d.PrintDoctorName));
    o.insert("PrintClinicLogo", flag(d.PrintClinicLogo));
    o.insert("BackupMode", d.BackupMode);
    o.insert("BackupInterval", d.BackupInterval);
    o.insert("BackupIntervalUnit", d.BackupIntervalUnit);
    o.insert("BackupPendingLimit", d.BackupPendingLimit);
    o.insert("CentralCamera", d.CentralCamera);
    o.insert("LateralCamera", d.LateralCamera);
    o.insert("Brightness", d.Brightness);
    o.insert("Contrast", d.Contrast);
    o.insert("ActiveDoctor", text(d.ActiveDoctor));
    o.insert("ActivePatient", text(d.ActivePatient));
    o.insert("ClinicName", text(d.ClinicName));
    o.insert("ClinicAddress", text(d.ClinicAddress));
    o.insert("ClinicCityState", text(d.ClinicCityState));
    o.insert("ClinicPhone", text(d.ClinicPhone));
    o.insert("CentralConnector", text(d.CentralConnector));
    o.insert("LeftConnector", text(d.LeftConnector));
    o.insert("RightConnector", text(d.RightConnector));
    o.insert("SerialPort", text(d.SerialPort));
    o.insert("RingCount", d.RingCount);
    o.insert("SaveCaptureImage", flag(d.SaveCaptureImage));
    o.insert("DefaultNewExamMap", text(d.DefaultNewExamMap));
    o.insert("KeratometryType", text(d.KeratometryType));
    o.insert("SaveCentralImage", flag(d.SaveCentralImage));
    o.insert("SaveLateralImage", flag(d.SaveLateralImage));
    o.insert("ImageQuality", d.ImageQuality);
    o.insert("Language", text(d.Language));
    o.insert("ScanToleranceCentral", d.ScanToleranceCentral);
    o.insert("ScanToleranceStep", d.ScanToleranceStep);
    o.insert("AutoCapture", flag(d.AutoCapture));
    o.insert("AutoCaptureDelay", d.AutoCaptureDelay);
    o.insert("MotorStepX", text(d.MotorStepX));
    o.insert("MotorStepY", text(d.MotorStepY));
    o.insert("CalibratorType", d.CalibratorType);
    o.insert("ShowGrid", flag(d.ShowGrid));
    o.insert("ShowPointKeratometry", flag(d.ShowPointKeratometry));
    o.insert("ShiftedElevation", flag(d.ShiftedElevation));
    o.insert("PointKeratometryColour", text(d.PointKeratometryColour));
    return o;
}

QJsonObject pathsJson(const TPathsVK& p)
{
    QJsonObject o;
    o.insert("RootDir", text(p.RootDir));
    o.insert("DatabaseDir", text(p.DatabaseDir));
    o.insert("ExamsDir", text(p.ExamsDir));
    o.insert("ExamplesDir", text(p.ExamplesDir));
    o.insert("ReportsDir", text(p.ReportsDir));
    o.insert("CaptureModule", text(p.CaptureModule));
    o.insert("ProcessingModule", text(p.ProcessingModule));
    o.insert("BackupModule", text(p.BackupModule));
    o.insert("MapModulesDir", text(p.MapModulesDir));
    o.insert("OrthoCaptureModule", text(p.OrthoCaptureModule));
    o.insert("OrthoProcessingModule", text(p.OrthoProcessingModule));
    o.insert("CalibrationDir", text(p.CalibrationDir));
    return o;
}

int runSettings(const QStringList& arguments)
{
    const cli::Args args(arguments);
    if (!args.error().isEmpty())
        return cli::fail("settings", args.error(), 2);
    const QStringList unknown = args.unknown({QStringLiteral("ini")});
    if (!unknown.isEmpty() || !args.positional().isEmpty())
        return cli::fail(
            "settings",
            QStringLiteral("opção desconhecida: %1").arg((unknown + args.positional()).join(u' ')), 2);

    TBIniSettings settings;
    settings.setProgramDir(cli::programDir());
    if (args.has(QStringLiteral("ini")))
        settings.setFileNameOverride(args.value(QStringLiteral("ini")));

    RecordingMessageService recorder;
    QJsonValue error = QJsonValue::Null;
    // A file that cannot be settings at all (empty, a folder, not text) is named as such, not
    // blamed on the first key that then fails; the records are still shown.
    if (const QString bad = settings.CheckFile(); !bad.isEmpty())
        error = bad;
    {
        ScopedMessageService scope(&recorder);
        try {
            settings.LoadAll(kProgramModelCode);
        } catch (const EConvertError& e) {
            if (error.isNull())
                error = e.text();
        }
    }
    // The start-up's own value checks, with the same message naming the key.
    if (error.isNull())
        if (const QString bad = settings.CheckValues(); !bad.isEmpty())
            error = bad;

    setProgramIdentity();
    // A value that only fails on conversion would stop the program's start-up at its publish as
    // well, so it counts as an error here too; the records then show every field that converts.
    const QStringList publishErrors = PublishSettingsBestEffort(settings);
    if (error.isNull() && !publishErrors.isEmpty())
        error = publishErrors.first();

    QJsonObject out;
    out.insert("file", settings.FileName());
    out.insert("DeviceInfo", deviceInfoJson(DeviceInfo));
    out.insert("Paths", pathsJson(Paths));
    out.insert("messages", QJsonArray::fromStringList(recorder.texts()));
    out.insert("error", error);
    cli::printJson(out);
    return error.isNull() ? 0 : 1;
}

} // namespace

LUMETRA_CLI_COMMAND("settings",
                    "[--ini ARQUIVO]  carrega o arquivo de configurações e imprime DeviceInfo e Paths",
                    runSettings, false);
